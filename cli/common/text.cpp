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

// Quotes text for an error message so that odd bytes cannot garble the terminal.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kLongest = 60;
    std::string result = "'";
    for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            result += escape;
        } else {
            result += static_cast<char>(c);
        }
    }
    if (text.size() > kLongest) result += "...";
    return result + "'";
}

}  // namespace spektrel::cli
