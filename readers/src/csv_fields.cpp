// The fields of CSV lines, shared by the readers of spectra and of CIELAB colours.
#include "csv_fields.h"

#include <algorithm>
#include <string>
#include <utility>

#include "spektrel_readers.hpp"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {

// Chooses the separator from the header, and that choice then steers both how lines are split and
// whether a cell's comma may be a decimal one. The header must therefore be examined before any
// line is split or cell read. The heading tests trim and upper-case their text first, so callers
// can pass raw fields. No state is kept between calls.
char DetectDelimiter(std::string_view header) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : header) {
        // A doubled quote flips the flag twice and so leaves it unchanged.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
        if (c == '\t') ++tabs;
    }
    // On a tie the comma wins over both others and the tab over the semicolon: 2 tabs, 2
    // semicolons and 1 comma give a tab.
    if (tabs > commas && tabs >= semicolons) return '\t';
    if (semicolons > commas) return ';';
    return ',';
}

bool SplitCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields, std::size_t most) {
    fields.clear();
    std::string field;
    bool quoted = false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The pair must be tested before the single quote, or "a""b" would close after a
            // instead of giving a"b.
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
            // Counting goes on past `most` while storing stops, so a caller that passes its limit
            // plus one can detect an excess.
            if (++count <= most) fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no delimiter after it; an empty line thus gives one empty field.
    if (++count <= most) fields.push_back(std::move(field));
    return !quoted;
}

std::optional<double> ParseCell(std::string_view text, char delimiter) {
    // With ';' as separator, 1,5 reads as 1.5, but 1,234.5 holds a point too and is passed on
    // unchanged.
    if (delimiter != ',' && text.find(',') != std::string_view::npos && text.find('.') == std::string_view::npos) {
        std::string withPoint(text);
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        return ParseDecimal(withPoint);
    }
    return ParseDecimal(text);
}

bool IsContent(std::string_view line) {
    const std::string_view trimmed = TrimView(line);
    return !trimmed.empty() && trimmed[0] != '#';
}

bool IsWavelengthHeading(const std::string& heading) {
    const std::string name = ToUpper(TrimView(heading));
    // A prefix match, so "Wavelength (nm)" counts; a shorter heading simply compares unequal.
    return name == "NM" || name == "WL" || name == "LAMBDA" || name.compare(0, 10, "WAVELENGTH") == 0;
}

bool IsIdHeading(std::string_view heading) {
    const std::string name = ToUpper(TrimView(heading));
    return name == "SAMPLE_ID" || name == "SAMPLEID" || name == "SAMPLE ID" || name == "ID";
}

bool IsNameHeading(std::string_view heading) {
    const std::string name = ToUpper(TrimView(heading));
    return name == "SAMPLE_NAME" || name == "SAMPLE NAME" || name == "NAME";
}

std::string FieldCountMessage(std::size_t fields, std::size_t headerFields) {
    // Splitting keeps at most one field past the limit, so a count above it is not exact.
    return (fields > Limits::kMostFields ? "more than " + std::to_string(Limits::kMostFields) : std::to_string(fields)) +
           " fields where the header has " + std::to_string(headerFields);
}

std::string SameRoleMessage(const std::vector<std::string>& header, std::size_t first, std::size_t second) {
    return "two columns for the same role: " + Quoted(Trim(header[first])) + " (column " + std::to_string(first + 1) +
           ") and " + Quoted(Trim(header[second])) + " (column " + std::to_string(second + 1) + ")";
}

}  // namespace spektrel::readers
