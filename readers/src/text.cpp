#include "spektrel_readers_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace spektrel::readers {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the text has the shape of a decimal number; `magnitude` is a rough
// base-10 exponent of its value, for telling overflow from underflow.
bool IsDecimalShape(std::string_view text, long& magnitude) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    long integerDigits = 0;
    long leadingFractionZeros = 0;
    bool anyDigit = false;
    bool nonZeroSeen = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        anyDigit = true;
        if (text[at] != '0') nonZeroSeen = true;
        if (nonZeroSeen) ++integerDigits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            anyDigit = true;
            if (!nonZeroSeen) {
                if (text[at] == '0') {
                    ++leadingFractionZeros;
                } else {
                    nonZeroSeen = true;
                }
            }
        }
    }
    if (!anyDigit) return false;
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
        if (at >= text.size()) return false;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            if (exponent < 100000) exponent = exponent * 10 + (text[at] - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (at != text.size()) return false;
    magnitude = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
    return true;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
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

// Strips blanks at both ends without copying.
std::string_view TrimView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Strips blanks at both ends.
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// Upper-cases ASCII letters.
std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

// Case-blind comparison of two ASCII texts.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

// Case-blind prefix test.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Shape check first (from_chars alone would take "inf", "nan" and hex
// digits), then from_chars, which does not depend on the C locale.
std::optional<double> ParseDecimal(std::string_view text) {
    text = TrimView(text);
    // The common case in one step: a text that from_chars takes whole as a
    // finite number has a decimal number's shape (its other forms, "inf"
    // and "nan", are not finite). A leading '+', a range fault or any rest
    // goes the long way below.
    if (!text.empty() && text[0] != '+') {
        double value = 0.0;
        const std::from_chars_result result =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value)) return value;
    }
    long magnitude = 0;
    if (!IsDecimalShape(text, magnitude)) return std::nullopt;
    std::string_view digits = text;
    if (digits[0] == '+') digits.remove_prefix(1);
    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to be told from zero is zero; too large is refused.
        if (magnitude <= 0) return 0.0;
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Digits only, compared against the bound while they are read.
std::optional<unsigned long long> ParseCount(std::string_view text, unsigned long long largest) {
    text = TrimView(text);
    if (text.empty() || text.size() > 20) return std::nullopt;
    unsigned long long value = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > largest) {
        return std::nullopt;
    }
    return value;
}

// printf-style fixed-point formatting.
std::string FixedDecimals(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// %g with the given significant digits.
std::string ShortNumber(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

// Whole nanometres without decimals, others with one.
std::string Nanometres(double wavelength) {
    return std::fabs(wavelength - std::round(wavelength)) < 1e-6 ? FixedDecimals(wavelength, 0)
                                                                 : FixedDecimals(wavelength, 1);
}

// Quotes text for a message so that odd bytes cannot garble a terminal:
// control characters and bytes that are not UTF-8 are shown as \xNN.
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

// Concatenates parts with a separator between them.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) result += separator;
        result += parts[i];
    }
    return result;
}

// Byte by byte: the markup characters are ASCII, so no UTF-8 sequence holds one.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// ReplaceInvalidText first, then U+FFFE and U+FFFF, which XML 1.0 does not
// allow either (a parser rejects the whole document for one of them).
std::string XmlText(std::string_view text) {
    std::string valid(text);
    ReplaceInvalidText(valid);
    // In valid UTF-8 the byte EF only ever begins a sequence, so each find is one
    // character: EF BF BE and EF BF BF become EF BF BD in place.
    for (std::size_t at = valid.find("\xEF\xBF"); at != std::string::npos; at = valid.find("\xEF\xBF", at + 3)) {
        if (at + 2 < valid.size() && (valid[at + 2] == '\xBE' || valid[at + 2] == '\xBF')) valid[at + 2] = '\xBD';
    }
    return XmlEscaped(valid);
}

// Walks the text sequence by sequence: well-formed UTF-8 is kept unless it is
// a control character (C0 and DEL in one byte, C1 as U+0080 to U+009F in two:
// lead byte C2, second byte up to 9F); each byte of anything else becomes U+FFFD.
bool ReplaceInvalidText(std::string& text) {
    // Most ids and names are printable ASCII: nothing to replace, no copy to make.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (plain) return false;
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string result;
    bool replaced = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = WellFormedSequenceLength(text, at);
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const bool control = (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F);
        if (length == 0 || control) {
            result += kReplacement;
            replaced = true;
            at += length == 0 ? 1 : length;
        } else {
            result.append(text, at, length);
            at += length;
        }
    }
    if (replaced) text = std::move(result);
    return replaced;
}

}  // namespace spektrel::readers
