#include "text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "spektrel_readers.hpp"

namespace spektrel::cli {

// Strips blanks at both ends.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Upper-cases ASCII letters.
std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Case-blind comparison of two ASCII texts.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// std::from_chars over the whole text after trimming blanks: independent of
// the C locale, refusing partial parses, hexadecimal, "inf" and "nan" (which
// measurement files and command lines never mean), overflow and non-finite
// values. An underflowing value is zero.
std::optional<double> ParseFiniteNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    if (begin == end) return std::nullopt;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars takes no leading '+'; a number may carry one.
    if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
    for (const char* c = first; c != last; ++c) {
        if (!((*c >= '0' && *c <= '9') || *c == '-' || *c == '.' || *c == 'e' || *c == 'E' || *c == '+')) {
            return std::nullopt;
        }
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr != last) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is refused. from_chars leaves the value unchanged then.
        const std::string_view digits(first, static_cast<std::size_t>(last - first));
        const std::size_t exponent = digits.find_first_of("eE");
        if (exponent != std::string_view::npos && exponent + 1 < digits.size() &&
            digits[exponent + 1] == '-') {
            return 0.0;
        }
        return std::nullopt;
    }
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Splits into parts at a separator character.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Concatenates parts with a separator between them.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) result += separator;
        result += parts[i];
    }
    return result;
}

// The library's results are single precision: the shortest text that reads
// back as the very float, with at least 6 significant digits, written as
// printf's %g writes it (so 0.0001 stays 0.0001). std::to_chars finds the
// shortest digits and writes them without the C locale, far faster than a
// printf loop; it runs for every value of a large file.
std::string ShortestFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char shortest[32];
    const std::to_chars_result scientific =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    int digits = 0;
    for (const char* c = shortest; c != scientific.ptr && *c != 'e'; ++c) digits += (*c >= '0' && *c <= '9');
    char buffer[48];
    const std::to_chars_result general =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, std::max(digits, 6));
    return std::string(buffer, general.ptr);
}

// printf-style fixed-point formatting.
std::string FixedDecimals(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // "-0.00" reads as a sign where there is none.
    std::string text = buffer;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629), or 0.
std::size_t WellFormedSequenceLength(std::string_view text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

// The readers' replacement, so that a name is made safe one way whichever door it came in by.
std::string ValidUtf8Text(std::string_view text, bool* changed) {
    std::string result(text);
    const bool replaced = readers::ReplaceInvalidText(result);
    if (changed != nullptr) *changed = replaced;
    return result;
}

// Printable ASCII is checked byte by byte; anything else goes the long way.
bool IsValidUtf8Text(std::string_view text) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            bool changed = false;
            ValidUtf8Text(text, &changed);
            return !changed;
        }
    }
    return true;
}

// Quotes text for an error message so that odd bytes cannot garble the
// terminal: control characters and bytes that are not UTF-8 are shown as \xNN.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kLongest = 60;
    std::string result = "'";
    std::size_t at = 0;
    while (at < text.size() && at < kLongest) {
        const std::size_t length = WellFormedSequenceLength(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            result += escape;
            ++at;
        } else {
            result.append(text.substr(at, length));
            at += length;
        }
    }
    if (at < text.size()) result += "...";
    return result + "'";
}

}  // namespace spektrel::cli
