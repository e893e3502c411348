// Spectra from CSV files: one spectrum per row under a header of wavelength
// columns (read row by row), or one spectrum per column beside a wavelength
// column (held whole: every row holds a value of every sample).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// The separator that occurs most often outside quotes in the header line.
char DetectDelimiter(std::string_view header) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
        if (c == '\t') ++tabs;
    }
    if (tabs > commas && tabs >= semicolons) return '\t';
    if (semicolons > commas) return ';';
    return ',';
}

// RFC 4180 quoting within one line: "a, b" is one field and "" inside quotes
// is a quote. False for an unterminated quote; fields beyond `most` are not kept.
bool SplitCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields, std::size_t most) {
    fields.clear();
    std::string field;
    bool quoted = false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            if (++count <= most) fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (++count <= most) fields.push_back(std::move(field));
    return !quoted;
}

// A number of a CSV cell; with ';' or tab as separator a decimal comma is accepted too.
std::optional<double> ParseCell(const std::string& text, char delimiter) {
    if (delimiter != ',' && text.find(',') != std::string::npos && text.find('.') == std::string::npos) {
        std::string withPoint = text;
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        return ParseDecimal(withPoint);
    }
    return ParseDecimal(text);
}

// Whether a header names the wavelength column of a one-spectrum-per-column file.
bool IsWavelengthHeading(const std::string& heading) {
    const std::string name = ToUpper(TrimView(heading));
    return name == "NM" || name == "WL" || name == "LAMBDA" || name.compare(0, 10, "WAVELENGTH") == 0;
}

// Whether a line carries data: blank lines and '#' comments do not.
bool IsContent(std::string_view line) {
    const std::string_view trimmed = TrimView(line);
    return !trimmed.empty() && trimmed[0] != '#';
}

class CsvSource final : public SampleSource {
public:
    CsvSource(Input& input, ReadContext& context) : input_(input), context_(context) {
        std::string_view line;
        bool found = false;
        while (input_.NextLine(line)) {
            if (IsContent(line)) {
                found = true;
                break;
            }
        }
        if (!found) Fail(0, "the file is empty");
        headerLine_ = input_.LineNumber();
        delimiter_ = DetectDelimiter(line);
        if (!SplitCsvLine(line, delimiter_, header_, Limits::kMostFields + 1)) Fail(headerLine_, "unterminated quote");
        if (header_.size() > Limits::kMostFields) {
            Fail(headerLine_, "more than " + std::to_string(Limits::kMostFields) + " fields in the header");
        }
        bool anyWavelengthColumn = false;
        for (const std::string& heading : header_) anyWavelengthColumn |= WavelengthOfFieldName(heading).has_value();
        // A wavelength column first means one spectrum per column, whatever the
        // sample columns are called (a sample named "450" is still a sample).
        if (header_.size() >= 2 && IsWavelengthHeading(header_[0])) {
            ReadColumns();
        } else if (anyWavelengthColumn) {
            StartRows();
        } else {
            Fail(headerLine_,
                 "the header names no wavelength columns (such as 380, nm380 or SPECTRAL_NM380), "
                 "and its first column is not 'nm' or 'wavelength'; is this a CSV file of spectra?");
        }
        context_.info.wavelengths = wavelengths_;
        if (context_.options.format == Format::Automatic) context_.info.format = Format::Csv;
    }

    bool Next(Sample& sample) override {
        if (byColumn_) {
            if (nextColumn_ >= columnSamples_.size()) return false;
            sample = std::move(columnSamples_[nextColumn_++]);
            return true;
        }
        std::string_view line;
        while (input_.NextLine(line)) {
            if (!IsContent(line)) continue;
            ReadRow(line, sample);
            return true;
        }
        if (rows_ == 0) Fail(0, "no spectra below the header");
        return false;
    }

private:
    [[noreturn]] void Fail(std::size_t line, const std::string& message) const { context_.Fail(line, "", message); }

    // Splits a line and checks its field count against the header's.
    void FieldsOfLine(std::string_view line, std::size_t number) {
        if (!SplitCsvLine(line, delimiter_, fields_, Limits::kMostFields + 1)) Fail(number, "unterminated quote");
        // A trailing separator adds empty fields; they carry nothing.
        while (fields_.size() > header_.size() && TrimView(fields_.back()).empty()) fields_.pop_back();
        if (fields_.size() != header_.size()) {
            Fail(number, (fields_.size() > Limits::kMostFields ? "more than " + std::to_string(Limits::kMostFields)
                                                               : std::to_string(fields_.size())) +
                             " fields where the header has " + std::to_string(header_.size()));
        }
    }

    // Checks that no wavelength occurs twice among the spectral columns.
    void RefuseDuplicateWavelengths(const std::vector<std::pair<double, std::size_t>>& sorted) const {
        if (const std::size_t i = FirstDuplicateWavelength(sorted); i > 0) {
            Fail(headerLine_, "two columns for " + Nanometres(sorted[i].first) + " nm");
        }
        if (sorted.size() > Limits::kMostWavelengths) {
            Fail(headerLine_, "more than " + std::to_string(Limits::kMostWavelengths) + " wavelengths");
        }
    }

    // One spectrum per row: the header names the wavelength of each spectral column.
    void StartRows() {
        for (std::size_t column = 0; column < header_.size(); ++column) {
            const std::string name = ToUpper(TrimView(header_[column]));
            const bool isId = name == "SAMPLE_ID" || name == "SAMPLEID" || name == "SAMPLE ID" || name == "ID";
            const bool isName = name == "SAMPLE_NAME" || name == "SAMPLE NAME" || name == "NAME";
            // A second id or name column leaves it open which one names the samples.
            const long first = isId ? idColumn_ : isName ? nameColumn_ : -1;
            if (first >= 0) {
                Fail(headerLine_, "two columns for the same role: " + Quoted(Trim(header_[static_cast<std::size_t>(first)])) + " (column " +
                                      std::to_string(first + 1) + ") and " + Quoted(Trim(header_[column])) +
                                      " (column " + std::to_string(column + 1) + ")");
            }
            if (isId) {
                idColumn_ = static_cast<long>(column);
            } else if (isName) {
                nameColumn_ = static_cast<long>(column);
            } else if (const std::optional<double> wavelength = WavelengthOfFieldName(header_[column])) {
                spectral_.emplace_back(*wavelength, column);
            }
        }
        std::sort(spectral_.begin(), spectral_.end());
        RefuseDuplicateWavelengths(spectral_);
        for (const auto& entry : spectral_) wavelengths_.push_back(entry.first);
    }

    // One data row as a sample.
    void ReadRow(std::string_view line, Sample& sample) {
        const std::size_t number = input_.LineNumber();
        FieldsOfLine(line, number);
        ++rows_;
        sample = Sample{};
        sample.position = rows_;
        sample.line = number;
        sample.id = idColumn_ >= 0 ? Trim(fields_[static_cast<std::size_t>(idColumn_)]) : std::to_string(rows_);
        if (sample.id.empty()) sample.id = std::to_string(rows_);
        if (nameColumn_ >= 0) sample.name = Trim(fields_[static_cast<std::size_t>(nameColumn_)]);
        sample.values.reserve(spectral_.size());
        for (const auto& [wavelength, column] : spectral_) {
            sample.values.push_back(Cell(fields_[column], number, sample.id, wavelength, 0));
        }
    }

    // A cell's value; ReadError naming line, sample and place otherwise.
    // The place is " at 380 nm" for a wavelength, " (column 3)" for a column;
    // it and the sample are written only for a message.
    double Cell(const std::string& field, std::size_t number, const std::string& sampleId, double wavelength,
                std::size_t column) const {
        const auto at = [&] {
            return column != 0 ? " (column " + std::to_string(column) + ")" : " at " + Nanometres(wavelength) + " nm";
        };
        const std::string cell = Trim(field);
        if (cell.empty()) context_.Fail(number, Quoted(sampleId), "no value" + at());
        const std::optional<double> value = ParseCell(cell, delimiter_);
        if (const char* fault = ValueFault(value)) {
            context_.Fail(number, Quoted(sampleId), "value " + Quoted(cell) + at() + " " + fault);
        }
        return *value;
    }

    // One spectrum per column; the first column holds the wavelengths.
    void ReadColumns() {
        byColumn_ = true;
        const std::size_t sampleCount = header_.size() - 1;
        columnSamples_.resize(sampleCount);
        for (std::size_t s = 0; s < sampleCount; ++s) {
            // The heading of a sample column is its name; its position is its id.
            Sample& sample = columnSamples_[s];
            sample.id = std::to_string(s + 1);
            sample.name = Trim(header_[s + 1]);
            sample.position = s + 1;
            sample.line = headerLine_;
            sample.column = s + 2;
        }
        std::vector<std::pair<double, std::size_t>> rows;  // wavelength, index into `values`
        std::vector<std::vector<double>> values;           // per row, one per sample
        std::string_view line;
        while (input_.NextLine(line)) {
            if (!IsContent(line)) continue;
            const std::size_t number = input_.LineNumber();
            if (rows.size() >= Limits::kMostWavelengths) {
                Fail(number, "more than " + std::to_string(Limits::kMostWavelengths) + " wavelengths");
            }
            FieldsOfLine(line, number);
            const std::optional<double> wavelength = ParseCell(Trim(fields_[0]), delimiter_);
            if (!wavelength || !IsOpticalWavelength(*wavelength)) {
                Fail(number, Quoted(Trim(fields_[0])) + " is not a wavelength in nm");
            }
            std::vector<double> row(sampleCount);
            for (std::size_t s = 0; s < sampleCount; ++s) {
                row[s] = Cell(fields_[s + 1], number, columnSamples_[s].id, 0.0, s + 2);
            }
            // Rows may run either way, but one way: a wavelength out of turn is a fault of the file.
            if (rows.size() >= 2) {
                const double before = rows[rows.size() - 1].first;
                const bool ascending = rows[1].first > rows[0].first;
                if (ascending ? *wavelength < before : *wavelength > before) {
                    Fail(number, "the wavelength " + Nanometres(*wavelength) + " nm follows " + Nanometres(before) +
                                     " nm, but the rows before run " + (ascending ? "ascending" : "descending") +
                                     "; the wavelengths are out of order");
                }
            }
            rows.emplace_back(*wavelength, values.size());
            values.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end());
        RefuseDuplicateWavelengths(rows);
        for (const auto& [wavelength, index] : rows) {
            wavelengths_.push_back(wavelength);
            for (std::size_t s = 0; s < sampleCount; ++s) columnSamples_[s].values.push_back(values[index][s]);
        }
        if (rows.empty()) Fail(0, "no spectra below the header");
    }

    Input& input_;
    ReadContext& context_;
    char delimiter_ = ',';
    std::size_t headerLine_ = 0;
    std::vector<std::string> header_;
    std::vector<std::string> fields_;
    std::vector<double> wavelengths_;
    // Rows
    long idColumn_ = -1;
    long nameColumn_ = -1;
    std::vector<std::pair<double, std::size_t>> spectral_;  // wavelength, column; ascending
    std::size_t rows_ = 0;
    // Columns
    bool byColumn_ = false;
    std::vector<Sample> columnSamples_;
    std::size_t nextColumn_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> OpenCsv(Input& input, ReadContext& context) {
    return std::make_unique<CsvSource>(input, context);
}

}  // namespace spektrel::readers
