/*
 * Turns the text of a CSV file into a table of spectra, with wavelengths in ascending order
 * whatever order the file has. The text is first cut into numbered data lines; the first of them
 * is the header, which settles the separator and then which of two layouts is read. Both layouts
 * pair each wavelength with its position in the file, sort the pairs and refuse near-equal
 * neighbours, so values are stored in step with the table's wavelengths. Faults end the read with
 * a DataError that starts with the path, so a caller gets a complete table or none.
 */
#include "csv_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/errors.h"
#include "common/text.h"

namespace spektrel::cli {
namespace {

struct NumberedLine {
    // Counts skipped lines too, so that messages give the line an editor shows.
    std::size_t number;  // 1-based line in the file
    std::string text;
};

// The lines that carry data: blank lines and '#' comments are skipped.
std::vector<NumberedLine> ContentLines(const std::string& content) {
    std::vector<NumberedLine> lines;
    std::size_t start = 0;
    // A UTF-8 byte-order mark, as spreadsheet programs write it.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    std::size_t number = 1;
    // The <= lets the last line through when no newline ends it. After a final newline start
    // equals the size, which yields one empty line that is dropped; empty content goes the same
    // way.
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::string trimmed = Trim(text);
        // Trimming serves only the test, which also catches an indented '#'. The untrimmed text is
        // kept because a tab at either end may be a separator, and losing it would shift the
        // columns or change their count.
        if (!trimmed.empty() && trimmed[0] != '#') lines.push_back({number, text});
        ++number;
        start = end + 1;
    }
    return lines;
}

// The separator that occurs most often outside quotes in the header line.
char DetectDelimiter(const std::string& header) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : header) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
        if (c == '\t') ++tabs;
    }
    // Ties matter here: tab must beat comma but only equal semicolon, and semicolon must beat
    // comma. Two tabs, two semicolons and one comma give tab; a header with no separator at all
    // gives comma.
    if (tabs > commas && tabs >= semicolons) return '\t';
    if (semicolons > commas) return ';';
    return ',';
}

// A number of a CSV cell; with ';' or tab as separator a decimal comma is accepted too.
std::optional<double> ParseCell(const std::string& text, char delimiter) {
    // The comma is taken as decimal only when there is no point: with ';' as separator "0,53"
    // becomes "0.53", while "1.234,5" is passed on unchanged.
    if (delimiter != ',' && text.find(',') != std::string::npos && text.find('.') == std::string::npos) {
        std::string withPoint = text;
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        return ParseFiniteNumber(withPoint);
    }
    return ParseFiniteNumber(text);
}

// Whether a header names the wavelength column of a one-spectrum-per-column file.
bool IsWavelengthHeading(const std::string& heading) {
    const std::string name = ToUpper(Trim(heading));
    // The last test compares just the first ten characters, so "Wavelength (nm)" matches too; the
    // short names must match whole.
    return name == "NM" || name == "WL" || name == "LAMBDA" || name.compare(0, 10, "WAVELENGTH") == 0;
}

// Splits a line and checks its field count against the header's.
std::vector<std::string> FieldsOfLine(const std::string& path, const NumberedLine& line, char delimiter,
                                      std::size_t expected) {
    std::vector<std::string> fields;
    if (!SplitCsvLine(line.text, delimiter, fields)) {
        throw DataError(path + ": line " + std::to_string(line.number) + ": unterminated quote");
    }
    // A trailing separator adds empty fields; they carry nothing.
    while (fields.size() > expected && Trim(fields.back()).empty()) fields.pop_back();
    if (fields.size() != expected) {
        throw DataError(path + ": line " + std::to_string(line.number) + ": " +
                        std::to_string(fields.size()) + " fields where the header has " +
                        std::to_string(expected));
    }
    return fields;
}

// Checks that no wavelength occurs twice among the spectral columns.
void RefuseDuplicateWavelengths(const std::string& path,
                                const std::vector<std::pair<double, std::size_t>>& sorted) {
    // Compares neighbours only, so the list must already be sorted. The tolerance makes 550 and
    // 550.005 duplicates, while 550 and 550.02 are two wavelengths.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (std::fabs(sorted[i].first - sorted[i - 1].first) < 0.01) {
            throw DataError(path + ": two columns for " + FixedDecimals(sorted[i].first, 0) + " nm");
        }
    }
}

// One spectrum per row; the header names the wavelength of each spectral column.
SpectralTable ReadRows(const std::string& path, const std::vector<NumberedLine>& lines,
                       const std::vector<std::string>& header, char delimiter) {
    SpectralTable table;
    table.path = path;
    // -1 means that no such column was found. The first match wins, and a heading that is neither
    // id, name nor wavelength is ignored.
    int idColumn = -1;
    int nameColumn = -1;
    std::vector<std::pair<double, std::size_t>> spectral;
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = ToUpper(Trim(header[column]));
        if (idColumn < 0 &&
            (name == "SAMPLE_ID" || name == "SAMPLEID" || name == "SAMPLE ID" || name == "ID")) {
            idColumn = static_cast<int>(column);
        } else if (nameColumn < 0 && (name == "SAMPLE_NAME" || name == "SAMPLE NAME" || name == "NAME")) {
            nameColumn = static_cast<int>(column);
        } else if (const std::optional<double> wavelength = WavelengthOfFieldName(header[column])) {
            spectral.emplace_back(*wavelength, column);
        }
    }
    // Pairs sort by wavelength and carry their column along: the header "ID,500,400" gives (400,
    // 2), (500, 1), so each row's cells are later picked in ascending wavelength.
    std::sort(spectral.begin(), spectral.end());
    RefuseDuplicateWavelengths(path, spectral);
    for (const auto& entry : spectral) table.wavelengths.push_back(entry.first);

    // Starts after the header at index 0. With no further lines the samples stay empty, which
    // ReadCsv refuses.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const NumberedLine& line = lines[index];
        const std::vector<std::string> fields = FieldsOfLine(path, line, delimiter, header.size());
        SpectralSample sample;
        sample.location = "line " + std::to_string(line.number);
        // Without an id column the id is the row's position among the data lines, so blank and
        // comment lines do not change it; the location keeps the line number in the file.
        sample.id = idColumn >= 0 ? Trim(fields[static_cast<std::size_t>(idColumn)]) : std::to_string(index);
        if (nameColumn >= 0) sample.name = Trim(fields[static_cast<std::size_t>(nameColumn)]);
        for (const auto& [wavelength, column] : spectral) {
            const std::string cell = Trim(fields[column]);
            const std::string at = " at " + FixedDecimals(wavelength, 0) + " nm";
            if (cell.empty())
                throw DataError(path + ": line " + std::to_string(line.number) + ": no value" + at);
            const std::optional<double> value = ParseCell(cell, delimiter);
            if (!value) {
                throw DataError(path + ": line " + std::to_string(line.number) + ": value " + Quoted(cell) +
                                at + " is not a finite number");
            }
            sample.values.push_back(*value);
        }
        table.samples.push_back(std::move(sample));
    }
    return table;
}

// One spectrum per column; the first column holds the wavelengths.
SpectralTable ReadColumns(const std::string& path, const std::vector<NumberedLine>& lines,
                          const std::vector<std::string>& header, char delimiter) {
    SpectralTable table;
    table.path = path;
    // Relies on ReadCsv calling this only for a header of two or more fields; with an empty header
    // the unsigned subtraction would wrap around.
    const std::size_t sampleCount = header.size() - 1;
    table.samples.resize(sampleCount);
    for (std::size_t s = 0; s < sampleCount; ++s) {
        // The heading of a sample column is its name; its position is its id.
        table.samples[s].id = std::to_string(s + 1);
        table.samples[s].name = Trim(header[s + 1]);
        // Columns count from 1 and the first holds the wavelengths, so sample 0 has id "1" and
        // location "column 2".
        table.samples[s].location = "column " + std::to_string(s + 2);
    }
    std::vector<std::pair<double, std::size_t>> rows;  // wavelength, index into lines
    // A first pass checks the field count and wavelength of every line before any value is parsed,
    // since the values can be appended in order only once the rows are sorted.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const NumberedLine& line = lines[index];
        const std::vector<std::string> fields = FieldsOfLine(path, line, delimiter, header.size());
        const std::optional<double> wavelength = ParseCell(Trim(fields[0]), delimiter);
        // Both limits are accepted. The test for a missing number comes first because the
        // comparisons dereference it.
        if (!wavelength || *wavelength < 100.0 || *wavelength > 3000.0) {
            throw DataError(path + ": line " + std::to_string(line.number) + ": " + Quoted(Trim(fields[0])) +
                            " is not a wavelength in nm");
        }
        rows.emplace_back(*wavelength, index);
    }
    std::sort(rows.begin(), rows.end());
    RefuseDuplicateWavelengths(path, rows);
    for (const auto& [wavelength, index] : rows) {
        const NumberedLine& line = lines[index];
        std::vector<std::string> fields;
        // The result can be ignored because FieldsOfLine has already accepted this same line.
        // Surplus empty fields may be back at the end, but there are never fewer fields than
        // headings, so s + 1 stays in range.
        SplitCsvLine(line.text, delimiter, fields);
        table.wavelengths.push_back(wavelength);
        for (std::size_t s = 0; s < sampleCount; ++s) {
            const std::string cell = Trim(fields[s + 1]);
            const std::string at = " (" + table.samples[s].location + ")";
            if (cell.empty())
                throw DataError(path + ": line " + std::to_string(line.number) + ": no value" + at);
            const std::optional<double> value = ParseCell(cell, delimiter);
            if (!value) {
                throw DataError(path + ": line " + std::to_string(line.number) + ": value " + Quoted(cell) +
                                at + " is not a finite number");
            }
            table.samples[s].values.push_back(*value);
        }
    }
    return table;
}

}  // namespace

// RFC 4180 quoting within one line: "a, b" is one field and "" inside quotes is a quote.
bool SplitCsvLine(const std::string& line, char delimiter, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Must be tested before the closing quote, and the extra ++i steps over the second
            // quote of the pair: "say ""hi""" becomes say "hi".
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote opens a quoted stretch even in mid-field, so ab"c,d"e is the single field
            // abc,de.
            quoted = true;
        } else if (c == delimiter) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it. Pushing it here makes n unquoted separators give n
    // + 1 fields: "a," gives two, and an empty line gives one empty field.
    fields.push_back(field);
    return !quoted;
}

// Detects separator and layout from the header, then reads all data lines.
SpectralTable ReadCsv(const std::string& path, const std::string& content) {
    const std::vector<NumberedLine> lines = ContentLines(content);
    // Also reached when the file holds nothing but blank lines and comments.
    if (lines.empty()) throw DataError(path + ": the file is empty");
    const char delimiter = DetectDelimiter(lines[0].text);
    std::vector<std::string> header;
    if (!SplitCsvLine(lines[0].text, delimiter, header)) {
        throw DataError(path + ": line " + std::to_string(lines[0].number) + ": unterminated quote");
    }
    bool anyWavelengthColumn = false;
    for (const std::string& heading : header)
        anyWavelengthColumn |= WavelengthOfFieldName(heading).has_value();
    SpectralTable table;
    // A wavelength column first means one spectrum per column, whatever the
    // sample columns are called (a sample named "450" is still a sample).
    if (header.size() >= 2 && IsWavelengthHeading(header[0])) {
        table = ReadColumns(path, lines, header, delimiter);
    } else if (anyWavelengthColumn) {
        table = ReadRows(path, lines, header, delimiter);
    } else {
        throw DataError(path + ": line " + std::to_string(lines[0].number) +
                        ": the header names no wavelength columns (such as 380, nm380 or SPECTRAL_NM380), "
                        "and its first column is not 'nm' or 'wavelength'; is this a CSV file of spectra?");
    }
    if (table.samples.empty()) throw DataError(path + ": no spectra below the header");
    return table;
}

}  // namespace spektrel::cli
