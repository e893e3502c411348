// Small text helpers shared by the readers and writers.
#ifndef SPEKTREL_CLI_TEXT_H
#define SPEKTREL_CLI_TEXT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spektrel::cli {

// The text without leading and trailing blanks (spaces, tabs, CR, LF).
std::string Trim(std::string_view text);
// The text in upper case (ASCII only; field names are ASCII).
std::string ToUpper(std::string_view text);
// Whether two texts are equal ignoring ASCII case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Parses a whole text as a finite number; nothing for anything else ("nan", "1e999", "12abc").
std::optional<double> ParseFiniteNumber(std::string_view text);
// Splits at every occurrence of the separator.
std::vector<std::string> Split(std::string_view text, char separator);
// Joins the parts with the separator.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
// A number written with the fewest digits that read back as the same float.
std::string ShortestFloat(float value);
// A number written with a fixed count of decimals.
std::string FixedDecimals(double value, int decimals);
// The text as valid UTF-8 without control characters: every byte that does
// not begin a well-formed sequence (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a cut sequence) and every
// C0 or C1 control character or DEL becomes U+FFFD, so that the replacement
// shows where something was. `changed` (when given) tells whether anything was.
std::string ValidUtf8Text(std::string_view text, bool* changed = nullptr);
// Whether ValidUtf8Text would leave the text as it is.
bool IsValidUtf8Text(std::string_view text);
// The replacement character U+FFFD in UTF-8.
inline constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";
// A text quoted for a message, with control characters made visible and long texts cut.
std::string Quoted(std::string_view text);

}  // namespace spektrel::cli

#endif
