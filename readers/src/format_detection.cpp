// Which reader a file needs: from its first bytes, then from its name; and
// whether its bytes are text the readers take at all (UTF-8 or ASCII, and
// UTF-16: decoded to UTF-8 before the format is told, or read by the XML
// parser of CxF3).
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// The extension of a path in upper case ("" when it has none).
std::string Extension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return ToUpper(path.substr(dot + 1));
}

// Whether a line of the text starts with the keyword.
bool HasLineStarting(std::string_view text, std::string_view keyword) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = TrimView(text.substr(at, end - at));
        if (line.compare(0, keyword.size(), keyword) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The encodings text can have, as its first bytes show them.
enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Utf32LittleEndian, Utf32BigEndian, Binary };

const char* NameOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16LittleEndian:
            return "UTF-16 (little-endian)";
        case Encoding::Utf16BigEndian:
            return "UTF-16 (big-endian)";
        case Encoding::Utf32LittleEndian:
            return "UTF-32 (little-endian)";
        case Encoding::Utf32BigEndian:
            return "UTF-32 (big-endian)";
        default:
            return "UTF-8";
    }
}

// The bytes the encoding is told from.
constexpr std::size_t kExamined = 4096;

// Whether NUL bytes make up so much of the first bytes, in no pattern of
// UTF-16 or UTF-32, that they are binary data: the first byte is one, or one
// in sixteen is. A stray NUL in a name is text with a fault, made visible
// with the name.
bool LooksBinary(std::string_view bytes) {
    const std::string_view examined = bytes.substr(0, kExamined);
    const std::size_t nul = static_cast<std::size_t>(std::count(examined.begin(), examined.end(), '\0'));
    return !examined.empty() && (examined[0] == '\0' || 16 * nul > examined.size());
}

// The encoding from a byte-order mark (a UTF-8 one is skipped before this
// sees the bytes), else from where the NUL bytes stand: text in UTF-16 has
// one in every other byte (its ASCII characters' high bytes), in UTF-32
// three in every four; many NUL bytes in any other pattern are no text.
Encoding EncodingOf(std::string_view bytes) {
    const auto starts = [bytes](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE\0\0"sv)) return Encoding::Utf32LittleEndian;
    if (starts("\0\0\xFE\xFF"sv)) return Encoding::Utf32BigEndian;
    if (starts("\xFF\xFE"sv)) return Encoding::Utf16LittleEndian;
    if (starts("\xFE\xFF"sv)) return Encoding::Utf16BigEndian;
    if (bytes.find('\0') == std::string_view::npos) return Encoding::Utf8;
    // NUL bytes counted by their place in each group of four.
    const std::size_t groups = std::min(bytes.size(), kExamined) / 4;
    std::array<std::size_t, 4> nul{};
    for (std::size_t i = 0; i < groups * 4; ++i) nul[i % 4] += bytes[i] == '\0';
    if (groups > 0) {
        if (nul[2] == groups && nul[3] == groups && nul[0] < groups) return Encoding::Utf32LittleEndian;
        if (nul[0] == groups && nul[1] == groups && nul[3] < groups) return Encoding::Utf32BigEndian;
        const std::size_t even = nul[0] + nul[2], odd = nul[1] + nul[3], half = 2 * groups;
        if (2 * odd >= half && 10 * even < half) return Encoding::Utf16LittleEndian;
        if (2 * even >= half && 10 * odd < half) return Encoding::Utf16BigEndian;
    }
    return LooksBinary(bytes) ? Encoding::Binary : Encoding::Utf8;
}

// Whether UTF-16 text starts, after its byte-order mark and blanks, with '<'.
bool Utf16StartsWithMarkup(std::string_view bytes, bool littleEndian) {
    std::size_t at =
        bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) ? 2 : 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const char low = littleEndian ? bytes[at] : bytes[at + 1];
        const char high = littleEndian ? bytes[at + 1] : bytes[at];
        if (high != '\0') return false;
        if (low == '<') return true;
        if (low != ' ' && low != '\t' && low != '\r' && low != '\n') return false;
    }
    return false;
}

}  // namespace

const char* Utf16EncodingOf(std::string_view firstBytes) {
    switch (EncodingOf(firstBytes)) {
        case Encoding::Utf16LittleEndian:
            return "UTF-16LE";
        case Encoding::Utf16BigEndian:
            return "UTF-16BE";
        default:
            return nullptr;
    }
}

std::optional<std::string> FindEncodingFault(std::string_view firstBytes, Format format) {
    const Encoding encoding = EncodingOf(firstBytes);
    switch (encoding) {
        case Encoding::Utf8:
            return std::nullopt;
        case Encoding::Binary: {
            const std::string_view examined = firstBytes.substr(0, kExamined);
            const auto nul = std::count(examined.begin(), examined.end(), '\0');
            return "the file holds binary data, not text: " + std::to_string(nul) + " of its first " +
                   std::to_string(examined.size()) + " bytes are NUL bytes; is this a measurement file?";
        }
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian:
            // UTF-16 text is decoded before this looks at it: seen again,
            // the decoded characters themselves are UTF-16's bytes.
            if (format == Format::Cxf3) return std::nullopt;
            return std::string("the file is UTF-16 text whose characters are ") + NameOf(encoding) +
                   " text again (every other one U+0000); save it as UTF-8";
        case Encoding::Utf32LittleEndian:
        case Encoding::Utf32BigEndian:
            break;
    }
    return std::string("the file is ") + NameOf(encoding) +
           " text; the readers take UTF-8 (or ASCII) and UTF-16: save it as UTF-8";
}

// XML is CxF3 (in UTF-16 too); ArgyllCMS's sheet types and CGATS keywords tell those; a
// file with none of them is named by its extension, and read as CSV when
// that says nothing either.
Format DetectFormat(std::string_view firstBytes, const std::string& path) {
    const std::string_view text = TrimView(firstBytes);
    if (!text.empty() && text[0] == '<') return Format::Cxf3;
    const Encoding encoding = EncodingOf(firstBytes);
    if ((encoding == Encoding::Utf16LittleEndian || encoding == Encoding::Utf16BigEndian) &&
        Utf16StartsWithMarkup(firstBytes, encoding == Encoding::Utf16LittleEndian)) {
        return Format::Cxf3;
    }
    const std::size_t firstEnd = text.find_first_of(" \t\r\n");
    const std::string_view firstToken = text.substr(0, firstEnd);
    if (IsArgyllSheetType(firstToken)) return Format::Argyll;
    if (HasLineStarting(text, "BEGIN_DATA") || HasLineStarting(text, "NUMBER_OF_FIELDS") ||
        StartsWithIgnoreCase(firstToken, "CGATS") || StartsWithIgnoreCase(firstToken, "IT8") ||
        StartsWithIgnoreCase(firstToken, "ISO28178")) {
        return HasLineStarting(text, "KEYWORD") ? Format::Argyll : Format::Cgats;
    }
    const std::string extension = Extension(path);
    if (extension == "TI3" || extension == "SP" || extension == "TI1" || extension == "TI2") return Format::Argyll;
    if (extension == "CGATS" || extension == "IT8" || extension == "CGT") return Format::Cgats;
    if (extension == "CXF" || extension == "MXF") return Format::Cxf3;
    return Format::Csv;
}

}  // namespace spektrel::readers
