#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "spektrel_readers.hpp"

namespace spektrel::cli {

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

// The readers' replacement, so that a name is made safe one way whichever door it came in by.
std::string ValidUtf8Text(std::string_view text, bool* changed) {
    std::string result(text);
    const bool replaced = readers::ReplaceInvalidText(result);
    if (changed != nullptr) *changed = replaced;
    return result;
}

// Markup characters escaped; bytes that are not UTF-8 and control characters are
// U+FFFD (ValidUtf8Text), and so are U+FFFE and U+FFFF, which XML 1.0 does not
// allow either, since an XML parser rejects the whole file for any of them.
std::string XmlEscape(const std::string& input) {
    const std::string text = ValidUtf8Text(input);
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (text.compare(at, 3, "\xEF\xBF\xBE") == 0 || text.compare(at, 3, "\xEF\xBF\xBF") == 0) {
                    out += kReplacementCharacter;
                    at += 2;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace spektrel::cli
