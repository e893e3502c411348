// Text helpers of the tool's commands, readers and writers.
#ifndef SPEKTREL_CLI_TEXT_H
#define SPEKTREL_CLI_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "spektrel_readers_text.hpp"

namespace spektrel::cli {

// Blanks, letter case, numbers read without the C locale, fixed decimals,
// joining and quoting for messages: the readers' helpers, so that the tool
// treats the texts of its options and of its files alike.
using readers::EqualsIgnoreCase;
using readers::FixedDecimals;
using readers::Join;
using readers::ParseDecimal;
using readers::Quoted;
using readers::ToUpper;
using readers::Trim;

// Splits at every occurrence of the separator.
std::vector<std::string> Split(std::string_view text, char separator);
// A number written with the fewest digits that read back as the same float.
std::string ShortestFloat(float value);
// The same appended to `out`, without a string of its own.
void AppendShortestFloat(std::string& out, float value);
// The text as valid UTF-8 without control characters: every byte that does
// not begin a well-formed sequence (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a cut sequence) and every
// C0 or C1 control character or DEL becomes U+FFFD, so that the replacement
// shows where something was. `changed` (when given) tells whether anything was.
std::string ValidUtf8Text(std::string_view text, bool* changed = nullptr);
// Text made safe for XML and HTML character data and attribute values (SVG
// reports, the QC report): & < > " ' escaped, and the text valid UTF-8 as
// ValidUtf8Text makes it, U+FFFE and U+FFFF replaced too (XML 1.0 allows neither).
std::string XmlEscape(const std::string& input);
// The replacement character U+FFFD in UTF-8.
inline constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace spektrel::cli

#endif
