// CGATS files of CIELAB colours (LAB_L, LAB_A, LAB_B per sample), as QC
// software exports its standards: read with the CGATS reader's tokenizer,
// the first table with those fields only, keywords skipped.
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgats_tokens.h"
#include "input.h"
#include "source.h"
#include "spektrel_readers.hpp"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

enum class LabSection { Header, Format, Data, Ended };

// What the data format of a table says: the columns of id, name and L*, a*, b*.
struct LabColumns {
    std::optional<std::size_t> id, name, location;
    std::array<std::optional<std::size_t>, 3> lab;
    bool spectral = false;

    bool Complete() const { return lab[0] && lab[1] && lab[2] && !spectral; }
};

constexpr const char* kLabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

LabColumns FindLabColumns(const std::vector<std::string>& fields) {
    LabColumns columns;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        const std::string& field = fields[c];
        if (!columns.id && (EqualsIgnoreCase(field, "SAMPLE_ID") || EqualsIgnoreCase(field, "SAMPLEID"))) columns.id = c;
        else if (!columns.name && EqualsIgnoreCase(field, "SAMPLE_NAME")) columns.name = c;
        else if (!columns.location && EqualsIgnoreCase(field, "SAMPLE_LOC")) columns.location = c;
        else if (WavelengthOfFieldName(field)) columns.spectral = true;
        for (std::size_t k = 0; k < 3; ++k) {
            if (!columns.lab[k] && EqualsIgnoreCase(field, kLabFields[k])) columns.lab[k] = c;
        }
    }
    return columns;
}

}  // namespace

struct LabReader::State {
    ReadContext context;
    std::unique_ptr<Input> input;
    LabSection section = LabSection::Header;
    std::vector<std::string> fields;
    LabColumns columns;
    std::vector<Token> tokens;
    std::size_t tokenAt = 0;
    std::vector<std::string> set;  // the values of the set being read
    std::size_t setLine = 0;
    std::size_t position = 0;

    // The next token of the file, from the next line when this one is done; false at the end.
    bool NextToken(Token& token) {
        while (tokenAt >= tokens.size()) {
            std::string_view line;
            if (!input->NextLine(line)) return false;
            TokenizeLine(context, line, input->LineNumber(), false, tokens);
            tokenAt = 0;
        }
        token = tokens[tokenAt++];
        return true;
    }

    // Reads up to the data of the first table with a data format; whether it holds CIELAB.
    bool OpenTable() {
        Token token;
        while (NextToken(token)) {
            if (section == LabSection::Header && Is(token, "BEGIN_DATA_FORMAT")) {
                section = LabSection::Format;
                fields.clear();
            } else if (section == LabSection::Format) {
                if (Is(token, "END_DATA_FORMAT")) {
                    section = LabSection::Header;
                    columns = FindLabColumns(fields);
                    if (!columns.Complete()) return false;
                } else if (fields.size() >= Limits::kMostFields) {
                    context.Fail(input->LineNumber(), "", "more than " + std::to_string(Limits::kMostFields) + " fields");
                } else {
                    fields.emplace_back(token.text);
                }
            } else if (section == LabSection::Header && Is(token, "BEGIN_DATA")) {
                if (fields.empty() || !columns.Complete()) return false;
                section = LabSection::Data;
                return true;
            }
        }
        return false;
    }

    // A value of L*, a* or b* as written, or the fault that refuses it.
    double LabValue(std::size_t k, const LabSample& sample) const {
        const std::string& text = set[*columns.lab[k]];
        const std::optional<double> value = ParseDecimal(TrimView(text));
        if (const char* fault = ValueFault(value)) {
            context.Fail(setLine, Quoted(sample.id), std::string(kLabFields[k]) + " " + Quoted(text) + " " + fault);
        }
        return *value;
    }
};

LabReader::LabReader(const std::string& path, const Options& options) : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.context.options = options;
    state.context.info.path = !options.displayName.empty() ? options.displayName
                              : path == "-"                ? std::string("standard input")
                                                           : path;
    state.context.info.format = Format::Cgats;
    state.input = std::make_unique<Input>(OpenPath(path, state.context.info.path), state.context.info.path);
    if (!state.OpenTable()) {
        state.context.Fail(0, "", "no CIELAB fields (LAB_L, LAB_A and LAB_B, without spectral fields) in the data format");
    }
}

LabReader::~LabReader() = default;
LabReader::LabReader(LabReader&&) noexcept = default;
LabReader& LabReader::operator=(LabReader&&) noexcept = default;

const std::string& LabReader::Name() const { return state_->context.info.path; }
const std::vector<std::string>& LabReader::Warnings() const { return state_->context.warnings; }

bool LabReader::Next(LabSample& sample) {
    State& state = *state_;
    if (state.section != LabSection::Data) return false;
    state.set.clear();
    Token token;
    while (state.set.size() < state.fields.size()) {
        if (!state.NextToken(token)) {
            state.context.Fail(state.input->LineNumber(), "", "the data section has no END_DATA");
        }
        if (Is(token, "END_DATA")) {
            if (!state.set.empty()) {
                state.context.Fail(state.input->LineNumber(), "set " + std::to_string(state.position + 1),
                                   "the set has " + std::to_string(state.set.size()) + " values, the data format " +
                                       std::to_string(state.fields.size()) + " fields");
            }
            state.section = LabSection::Ended;
            return false;
        }
        if (state.set.empty()) state.setLine = state.input->LineNumber();
        state.set.emplace_back(token.text);
    }
    const LabColumns& columns = state.columns;
    sample = LabSample{};
    sample.position = ++state.position;
    sample.line = state.setLine;
    sample.id = columns.id ? state.set[*columns.id] : std::to_string(sample.position);
    if (columns.name) sample.name = state.set[*columns.name];
    else if (columns.location) sample.name = state.set[*columns.location];
    const bool idReplaced = ReplaceInvalidText(sample.id);
    if (ReplaceInvalidText(sample.name) || idReplaced) {
        state.context.Warn(sample.line, Quoted(sample.id), "invalid UTF-8 or control characters in the id or name, replaced by U+FFFD");
    }
    for (std::size_t k = 0; k < 3; ++k) sample.lab[k] = state.LabValue(k, sample);
    return true;
}

bool LabReader::Holds(const std::string& path) {
    if (path == "-") return false;
    try {
        State state;
        state.context.info.path = path;
        state.input = std::make_unique<Input>(OpenPath(path, path), path);
        return state.OpenTable();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace spektrel::readers
