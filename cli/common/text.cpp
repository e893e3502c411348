#include "text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// strtod over the whole text, refusing partial parses, overflow, NaN and
// infinities. Works on a stack copy: it runs for every cell of a file.
std::optional<double> ParseFiniteNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    const std::size_t length = end - begin;
    char buffer[64];
    if (length == 0 || length >= sizeof buffer) return std::nullopt;
    // strtod also reads hexadecimal and "inf"/"nan"; measurement files hold
    // plain decimal numbers, so anything else is refused before it is read.
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[begin + i];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
        buffer[i] = c;
    }
    buffer[length] = '\0';
    errno = 0;
    char* parsedEnd = nullptr;
    const double value = std::strtod(buffer, &parsedEnd);
    if (parsedEnd != buffer + length || !std::isfinite(value)) return std::nullopt;
    // ERANGE also flags harmless underflow; a value that small is zero.
    if (errno == ERANGE) return std::fabs(value) < 1.0 ? std::optional<double>(0.0) : std::nullopt;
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

// The library's results are single precision: 6 to 9 significant digits
// always suffice to give the very float back.
std::string ShortestFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[48];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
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

// Copies well-formed, printable sequences and replaces everything else one byte (or one control) at a time.
std::string ValidUtf8Text(std::string_view text, bool* changed) {
    std::string result;
    result.reserve(text.size());
    bool replaced = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = WellFormedSequenceLength(text, at);
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const bool control = (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        if (length == 0 || control) {
            result += kReplacementCharacter;
            replaced = true;
            at += length == 0 ? 1 : length;
        } else {
            result.append(text.substr(at, length));
            at += length;
        }
    }
    if (changed != nullptr) *changed = replaced;
    return result;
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
