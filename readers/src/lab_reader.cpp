// Files of CIELAB colours, as QC software exports its standards: CGATS
// (LAB_L, LAB_A, LAB_B per sample), read with the CGATS reader's tokenizer,
// the first table with those fields only, keywords skipped; and CSV, one
// colour per row under a header naming L*, a* and b*, split as the CSV
// reader of spectra splits its lines.
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgats_tokens.h"
#include "csv_fields.h"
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

// The coordinates as messages of CSV files name them.
constexpr const char* kLabCoordinates[3] = {"L*", "a*", "b*"};

// Which of L*, a*, b* a CSV heading names (0, 1, 2), in any letter case:
// LAB_L, L*, CIE L* or CIELAB L*, each also with a qualifier in brackets
// after it ("L* (D65/10)", "L*[D50/2]"). The single letters L, a and b set
// `bare`: they name CIELAB only when all three stand in the header.
std::optional<std::size_t> LabCoordinateOfHeading(std::string_view heading, bool& bare) {
    std::string name = ToUpper(TrimView(heading));
    if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
        const std::size_t open = name.rfind(name.back() == ')' ? '(' : '[');
        if (open == std::string::npos || open == 0) return std::nullopt;
        name = Trim(std::string_view(name).substr(0, open));
    }
    for (const char* prefix : {"CIELAB ", "CIE "}) {
        if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
            name = Trim(std::string_view(name).substr(std::char_traits<char>::length(prefix)));
            break;
        }
    }
    constexpr const char* kStarred[3] = {"L*", "A*", "B*"};
    constexpr const char* kBare[3] = {"L", "A", "B"};
    for (std::size_t k = 0; k < 3; ++k) {
        if (name == kStarred[k] || name == kLabFields[k]) {
            bare = false;
            return k;
        }
        if (name == kBare[k]) {
            bare = true;
            return k;
        }
    }
    return std::nullopt;
}

// What the header of a CSV file of CIELAB colours says: the columns of id,
// name and L*, a*, b*, or why it names no CIELAB colours.
struct CsvLabColumns {
    std::optional<std::size_t> id, name;
    std::array<std::optional<std::size_t>, 3> lab;
    std::string fault;  // empty when the header is one of CIELAB colours
};

// The columns of a CSV header. A file with a spectral column is a file of
// spectra; two columns for one role leave it open which one is meant.
CsvLabColumns FindCsvLabColumns(const std::vector<std::string>& header) {
    CsvLabColumns columns;
    std::array<std::optional<std::size_t>, 3> starred, bare;
    bool spectral = header.size() >= 2 && IsWavelengthHeading(header[0]);
    const auto take = [&](std::optional<std::size_t>& slot, std::size_t column) {
        if (slot && columns.fault.empty()) columns.fault = SameRoleMessage(header, *slot, column);
        slot = column;
    };
    for (std::size_t c = 0; c < header.size(); ++c) {
        bool isBare = false;
        if (IsIdHeading(header[c])) take(columns.id, c);
        else if (IsNameHeading(header[c])) take(columns.name, c);
        else if (const std::optional<std::size_t> k = LabCoordinateOfHeading(header[c], isBare)) take((isBare ? bare : starred)[*k], c);
        else if (WavelengthOfFieldName(header[c])) spectral = true;
    }
    const bool allBare = bare[0] && bare[1] && bare[2];
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < 3; ++k) {
        columns.lab[k] = starred[k] ? starred[k] : allBare ? bare[k] : std::nullopt;
        if (!columns.lab[k]) missing.emplace_back(kLabCoordinates[k]);
    }
    if (spectral) {
        columns.fault = "the header names spectral columns: this is a file of spectra, not of CIELAB colours";
    } else if (!missing.empty()) {
        columns.fault = "the header has no column for " + Join(missing, ", ") +
                        "; CIELAB columns are headed L*, a*, b* (or LAB_L, LAB_A, LAB_B, or L, a, b all three)";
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
    // CSV
    bool csv = false;
    char delimiter = ',';
    std::size_t headerLine = 0;
    std::vector<std::string> header;
    CsvLabColumns csvColumns;

    void Open(std::unique_ptr<ByteSource> bytes, const std::string& extensionOf);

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

    // Whether the file is read as CSV: by the format asked for, else by its
    // first bytes and name, as the reader of spectra decides (UTF-16 text is
    // decoded before). Text the readers do not take is refused here for CSV;
    // CGATS is read as it comes.
    bool IsCsv(const std::string& extensionOf) {
        if (context.options.format != Format::Automatic) return context.options.format == Format::Csv;
        const std::string_view first = input->Peek(kSniffedBytes);
        if (DetectFormat(first, extensionOf) != Format::Csv) return false;
        if (TrimView(first).empty()) context.Fail(0, "", "the file is empty");
        if (const std::optional<std::string> fault = FindEncodingFault(first, Format::Csv)) context.Fail(0, "", *fault);
        return true;
    }

    // Reads the header of a CSV file, its first line with content; its columns' fault, empty for CIELAB.
    const std::string& OpenCsvHeader() {
        csv = true;
        std::string_view line;
        do {
            if (!input->NextLine(line)) context.Fail(0, "", "the file is empty");
        } while (!IsContent(line));
        headerLine = input->LineNumber();
        delimiter = DetectDelimiter(line);
        if (!SplitCsvLine(line, delimiter, header, Limits::kMostFields + 1)) context.Fail(headerLine, "", "unterminated quote");
        if (header.size() > Limits::kMostFields) {
            context.Fail(headerLine, "", "more than " + std::to_string(Limits::kMostFields) + " fields in the header");
        }
        csvColumns = FindCsvLabColumns(header);
        if (csvColumns.fault.empty()) section = LabSection::Data;
        return csvColumns.fault;
    }

    // The next row of a CSV file into `sample`; false at the end.
    bool NextCsvRow(LabSample& sample) {
        std::string_view line;
        do {
            if (!input->NextLine(line)) {
                section = LabSection::Ended;
                return false;
            }
        } while (!IsContent(line));
        const std::size_t number = input->LineNumber();
        const std::string row = "row " + std::to_string(position + 1);
        if (!SplitCsvLine(line, delimiter, set, Limits::kMostFields + 1)) context.Fail(number, row, "unterminated quote");
        // A trailing separator adds empty fields; they carry nothing. Past the
        // most fields kept the rest is unseen, and may hold a value.
        while (set.size() > header.size() && set.size() <= Limits::kMostFields && TrimView(set.back()).empty()) set.pop_back();
        if (set.size() != header.size()) context.Fail(number, row, FieldCountMessage(set.size(), header.size()));
        sample = LabSample{};
        sample.position = ++position;
        sample.line = number;
        if (csvColumns.id) sample.id = Trim(set[*csvColumns.id]);
        if (sample.id.empty()) sample.id = std::to_string(sample.position);
        if (csvColumns.name) sample.name = Trim(set[*csvColumns.name]);
        WarnOfInvalidText(sample);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t column = *csvColumns.lab[k];
            const std::string_view cell = TrimView(set[column]);
            const std::string place = " (column " + std::to_string(column + 1) + ")";
            if (cell.empty()) context.Fail(number, Quoted(sample.id), std::string("no value of ") + kLabCoordinates[k] + place);
            const std::optional<double> value = ParseCell(cell, delimiter);
            if (const char* fault = ValueFault(value)) {
                context.Fail(number, Quoted(sample.id), std::string(kLabCoordinates[k]) + " " + Quoted(cell) + place + " " + fault);
            }
            sample.lab[k] = *value;
        }
        return true;
    }

    // Replaces what is no text in the sample's id and name, with a warning.
    void WarnOfInvalidText(LabSample& sample) {
        const bool idReplaced = ReplaceInvalidText(sample.id);
        if (ReplaceInvalidText(sample.name) || idReplaced) {
            context.Warn(sample.line, Quoted(sample.id), "invalid UTF-8 or control characters in the id or name, replaced by U+FFFD");
        }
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

// The header, then the first table of CIELAB colours (CGATS) or the CSV
// header; `extensionOf` is the name whose extension may tell the format.
void LabReader::State::Open(std::unique_ptr<ByteSource> bytes, const std::string& extensionOf) {
    context.info.format = Format::Cgats;
    input = std::make_unique<Input>(std::move(bytes), context.info.path);
    ReadUtf16AsUtf8(input, context.options.format, extensionOf, context.info.path);
    if (IsCsv(extensionOf)) {
        context.info.format = Format::Csv;
        const std::string fault = OpenCsvHeader();
        if (!fault.empty()) context.Fail(headerLine, "", fault);
    } else if (!OpenTable()) {
        context.Fail(0, "", "no CIELAB fields (LAB_L, LAB_A and LAB_B, without spectral fields) in the data format");
    }
}

LabReader::LabReader(const std::string& path, const Options& options) : state_(std::make_unique<State>()) {
    state_->context.options = options;
    state_->context.info.path = !options.displayName.empty() ? options.displayName
                                : path == "-"                ? std::string("standard input")
                                                             : path;
    state_->Open(OpenPath(path, state_->context.info.path), path == "-" ? std::string() : path);
}

LabReader::LabReader(const char* data, std::size_t size, const Options& options)
    : state_(std::make_unique<State>()) {
    state_->context.options = options;
    state_->context.info.path = !options.displayName.empty() ? options.displayName : "memory";
    state_->Open(MemoryBytes(data, size), options.displayName);
}

LabReader::~LabReader() = default;
LabReader::LabReader(LabReader&&) noexcept = default;
LabReader& LabReader::operator=(LabReader&&) noexcept = default;

const std::string& LabReader::Name() const { return state_->context.info.path; }
const std::vector<std::string>& LabReader::Warnings() const { return state_->context.warnings; }

bool LabReader::Next(LabSample& sample) {
    State& state = *state_;
    if (state.section != LabSection::Data) return false;
    if (state.csv) return state.NextCsvRow(sample);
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
    state.WarnOfInvalidText(sample);
    for (std::size_t k = 0; k < 3; ++k) sample.lab[k] = state.LabValue(k, sample);
    return true;
}

bool LabReader::Holds(const std::string& path) {
    if (path == "-") return false;
    try {
        State state;
        state.context.info.path = path;
        state.input = std::make_unique<Input>(OpenPath(path, path), path);
        ReadUtf16AsUtf8(state.input, Format::Automatic, path, path);
        if (state.IsCsv(path)) return state.OpenCsvHeader().empty();
        return state.OpenTable();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace spektrel::readers
