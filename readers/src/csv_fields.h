// The fields of CSV lines, shared by the reader of spectra and the reader of
// CIELAB colours: the separator, RFC 4180 quoting, numbers with a decimal
// comma, and the headings both readers know.
#ifndef SPEKTREL_READERS_CSV_FIELDS_H
#define SPEKTREL_READERS_CSV_FIELDS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spektrel::readers {

// The separator that occurs most often outside quotes in the header line:
// ',', ';' or tab (',' when none does).
char DetectDelimiter(std::string_view header);

// RFC 4180 quoting within one line: "a, b" is one field and "" inside quotes
// is a quote. False for an unterminated quote; fields beyond `most` are not kept.
bool SplitCsvLine(std::string_view line, char delimiter, std::vector<std::string>& fields, std::size_t most);

// A number of a CSV cell; with ';' or tab as separator a decimal comma is accepted too.
std::optional<double> ParseCell(std::string_view text, char delimiter);

// Whether a line carries data: blank lines and '#' comments do not.
bool IsContent(std::string_view line);

// Whether a heading names the wavelength column of a one-spectrum-per-column file:
// nm, wl, lambda, wavelength...
bool IsWavelengthHeading(const std::string& heading);

// Whether a heading (trimmed, any letter case) names the samples' ids:
// SAMPLE_ID, SAMPLEID, "SAMPLE ID" or ID.
bool IsIdHeading(std::string_view heading);
// Whether a heading names the samples' names: SAMPLE_NAME, "SAMPLE NAME" or NAME.
bool IsNameHeading(std::string_view heading);

// The message of a row whose field count is not the header's: "3 fields
// where the header has 5", "more than 4096 fields ..." beyond Limits::kMostFields.
std::string FieldCountMessage(std::size_t fields, std::size_t headerFields);

// The message of a header with two columns for one role (0-based columns):
// "two columns for the same role: 'ID' (column 1) and 'SAMPLE_ID' (column 3)".
std::string SameRoleMessage(const std::vector<std::string>& header, std::size_t first, std::size_t second);

}  // namespace spektrel::readers

#endif
