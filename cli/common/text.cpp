#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
// The shortest digits are the float's value rounded to that many digits,
// (but see below), and rounding it to 6 digits when fewer suffice gives them again padded
// with zeros (a normal float's half step is far below half a unit of the
// sixth digit), so %g's text is laid out from the one shortest conversion.
void AppendShortestFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char shortest[32];
    const std::to_chars_result scientific =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if ((value != 0.0f && std::fabs(value) < std::numeric_limits<float>::min()) || (bits & 0x7FFFFFu) == 0) {
        // Subnormal floats have fewer digits than that, and at a power of two
        // the step below is half the step above, so the shortest digits need
        // not be the nearest: both printed again with the precision.
        int count = 0;
        for (const char* c = shortest; c != scientific.ptr && *c != 'e'; ++c) count += (*c >= '0' && *c <= '9');
        char buffer[48];
        const std::to_chars_result general =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, std::max(count, 6));
        out.append(buffer, general.ptr);
        return;
    }
    const char* at = shortest;
    char text[48];
    char* put = text;
    if (*at == '-') *put++ = *at++;
    char digits[16];
    int count = 0;
    for (; at != scientific.ptr && *at != 'e'; ++at) {
        if (*at >= '0' && *at <= '9') digits[count++] = *at;
    }
    // The exponent: "e+05", "e-12".
    const bool negativeExponent = at + 1 < scientific.ptr && at[1] == '-';
    int exponent = 0;
    for (const char* e = at + 2; e < scientific.ptr; ++e) exponent = exponent * 10 + (*e - '0');
    if (negativeExponent) exponent = -exponent;
    const int precision = std::max(count, 6);
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            *put++ = '0';
            *put++ = '.';
            for (int i = -1; i > exponent; --i) *put++ = '0';
            for (int i = 0; i < count; ++i) *put++ = digits[i];
        } else {
            for (int i = 0; i <= exponent; ++i) *put++ = i < count ? digits[i] : '0';
            if (count > exponent + 1) {
                *put++ = '.';
                for (int i = exponent + 1; i < count; ++i) *put++ = digits[i];
            }
        }
    } else {
        *put++ = digits[0];
        if (count > 1) {
            *put++ = '.';
            for (int i = 1; i < count; ++i) *put++ = digits[i];
        }
        *put++ = 'e';
        *put++ = negativeExponent ? '-' : '+';
        const int magnitude = negativeExponent ? -exponent : exponent;
        if (magnitude < 10) *put++ = '0';
        put = std::to_chars(put, text + sizeof text, magnitude).ptr;
    }
    out.append(text, put);
}

std::string ShortestFloat(float value) {
    std::string text;
    AppendShortestFloat(text, value);
    return text;
}

// The readers' replacement, so that a name is made safe one way whichever door it came in by.
std::string ValidUtf8Text(std::string_view text, bool* changed) {
    std::string result(text);
    const bool replaced = readers::ReplaceInvalidText(result);
    if (changed != nullptr) *changed = replaced;
    return result;
}

// The readers' XML text, so that the tool's reports and the standards
// library's export make names safe one way.
std::string XmlEscape(const std::string& input) { return readers::XmlText(input); }

}  // namespace spektrel::cli
