// Text helpers of the readers: blanks, letter case, numbers without the C
// locale, quoting for messages, UTF-8 checking of names and XML escapes. Part of the C++
// interface of the static library: the command-line tool reads its options
// and writes its messages with the same helpers.
#ifndef SPEKTREL_READERS_TEXT_HPP
#define SPEKTREL_READERS_TEXT_HPP

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spektrel_readers.hpp"  // ReplaceInvalidText

namespace spektrel::readers {

// The text without leading and trailing blanks (spaces, tabs, CR, LF).
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
// The text in upper case (ASCII letters only; field names and keywords are ASCII).
std::string ToUpper(std::string_view text);
// Whether two texts are equal ignoring ASCII case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Whether the text starts with the prefix, ignoring ASCII case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// A whole text read as a finite decimal number with std::from_chars: an
// optional sign, digits with at most one '.', an optional exponent. Nothing
// for anything else ("nan", "inf", "0x1p3", "12abc", "1e999").
std::optional<double> ParseDecimal(std::string_view text);
// A whole text read as a count: decimal digits only, at most `largest`.
std::optional<unsigned long long> ParseCount(std::string_view text, unsigned long long largest);

// A number for messages with a fixed count of decimals ("-0.00" written "0.00").
std::string FixedDecimals(double value, int decimals);
// A number for messages with up to `digits` significant digits ("104.28", "1e+69").
std::string ShortNumber(double value, int digits = 6);
// A wavelength for messages: "380" or "382.5".
std::string Nanometres(double wavelength);
// The text quoted for a message: control characters and bytes that are not
// UTF-8 as \xNN, long texts cut (never inside a UTF-8 sequence).
std::string Quoted(std::string_view text);
// Joins the parts with the separator.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
// The text for XML character data and attribute values (the CxF3 export of
// the standards library, the tool's SVG and HTML): & < > " ' as the five
// entities XML predefines, every other byte as it is.
std::string XmlEscaped(std::string_view text);
// Any text as XML 1.0 allows it, escaped as XmlEscaped does: bytes that are
// not UTF-8 and control characters as U+FFFD (ReplaceInvalidText), and so
// U+FFFE and U+FFFF. For names and descriptions from files and users.
std::string XmlText(std::string_view text);

}  // namespace spektrel::readers

#endif
