// Which reader a file needs: from its first bytes, then from its name.
#include <string>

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

}  // namespace

// XML is CxF3; ArgyllCMS's sheet types and CGATS keywords tell those; a
// file with none of them is named by its extension, and read as CSV when
// that says nothing either.
Format DetectFormat(std::string_view firstBytes, const std::string& path) {
    const std::string_view text = TrimView(firstBytes);
    if (!text.empty() && text[0] == '<') return Format::Cxf3;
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
