#include <lcms2.h>

#include <algorithm>
#include <ctime>

#include "common/errors.h"
#include "common/text.h"
#include "io/lcms_errors.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// LittleCMS holds at most this many sets in one table; longer results are
// written slice by slice and joined into one table.
constexpr std::size_t kSliceRows = 30000;

// CGATS strings have no escape for quotes and end at a line break: quotes
// become apostrophes and control characters blanks.
std::string CgatsSafeText(const std::string& text) {
    std::string safe;
    for (unsigned char c : text) {
        if (c == '"') {
            safe += '\'';
        } else if (c < 0x20 || c == 0x7f) {
            safe += ' ';
        } else {
            safe += static_cast<char>(c);
        }
    }
    return safe;
}

// LittleCMS quotes a string only when it has a blank; a string that is empty
// or holds a comment sign or apostrophe must be quoted all the same, or it
// reads back as something else.
std::string CgatsDataText(const std::string& text) {
    const std::string safe = CgatsSafeText(text);
    if (safe.find(' ') != std::string::npos) return safe;
    if (safe.empty() || safe.find_first_of("#'") != std::string::npos) return "\"" + safe + "\"";
    return safe;
}

// The ISO date and time of now, for the CREATED keyword.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

// One LittleCMS table of the given rows, saved to text.
std::string SaveRows(const ResultTable& table, std::size_t first, std::size_t count,
                     const std::string& created) {
    cmsHANDLE it8 = cmsIT8Alloc(nullptr);
    if (it8 == nullptr) throw DataError("cannot create a CGATS table");
    bool ok = cmsIT8SetSheetType(it8, "CGATS.17");
    ok = ok && cmsIT8SetPropertyStr(it8, "ORIGINATOR", "spektrel");
    if (!table.title.empty())
        ok = ok && cmsIT8SetPropertyStr(it8, "DESCRIPTOR", CgatsSafeText(table.title).c_str());
    ok = ok && cmsIT8SetPropertyStr(it8, "CREATED", created.c_str());
    for (const auto& [key, value] : table.keywords) {
        ok = ok && cmsIT8SetPropertyStr(it8, key.c_str(), CgatsSafeText(value).c_str());
    }
    ok = ok && cmsIT8SetPropertyDbl(it8, "NUMBER_OF_FIELDS", static_cast<double>(table.columns.size()));
    for (std::size_t c = 0; ok && c < table.columns.size(); ++c) {
        ok = cmsIT8SetDataFormat(it8, static_cast<int>(c), table.columns[c].key.c_str());
    }
    ok = ok && cmsIT8SetPropertyDbl(it8, "NUMBER_OF_SETS", static_cast<double>(count));
    for (std::size_t r = 0; ok && r < count; ++r) {
        const std::vector<Cell>& row = table.rows[first + r];
        for (std::size_t c = 0; ok && c < table.columns.size(); ++c) {
            const Cell& cell = row[c];
            // CGATS has no empty value; NaN marks one that could not be computed.
            const std::string text = !cell.present              ? "NaN"
                                     : table.columns[c].numeric ? ShortestFloat(cell.number)
                                                                : CgatsDataText(cell.text);
            ok = cmsIT8SetDataRowCol(it8, static_cast<int>(r), static_cast<int>(c), text.c_str());
        }
    }
    cmsUInt32Number size = 0;
    ok = ok && cmsIT8SaveToMem(it8, nullptr, &size);
    std::string text(size, '\0');
    ok = ok && cmsIT8SaveToMem(it8, text.data(), &size);
    cmsIT8Free(it8);
    if (!ok) throw DataError("cannot write the CGATS results: " + LastLcmsError());
    text.resize(std::min<std::size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// The lines between BEGIN_DATA and END_DATA of a saved table.
std::string DataLines(const std::string& text) {
    const std::size_t begin = text.find("\nBEGIN_DATA\n");
    const std::size_t end = text.rfind("END_DATA");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    return text.substr(begin + 12, end - (begin + 12));
}

// Replaces the value of NUMBER_OF_SETS in a saved table.
std::string WithSetCount(const std::string& text, std::size_t sets) {
    const std::size_t at = text.find("NUMBER_OF_SETS");
    if (at == std::string::npos) return text;
    const std::size_t lineEnd = text.find('\n', at);
    return text.substr(0, at) + "NUMBER_OF_SETS\t" + std::to_string(sets) + text.substr(lineEnd);
}

}  // namespace

// One CGATS.17 table with ORIGINATOR, DESCRIPTOR, CREATED and the command's keywords.
std::string FormatAsCgats(const ResultTable& table) {
    InstallLcmsErrorHandler();
    ClearLcmsError();
    const std::string created = NowText();
    if (table.rows.size() <= kSliceRows) return SaveRows(table, 0, table.rows.size(), created);
    std::string first = SaveRows(table, 0, kSliceRows, created);
    const std::size_t end = first.rfind("END_DATA");
    std::string out = WithSetCount(first.substr(0, end), table.rows.size());
    for (std::size_t start = kSliceRows; start < table.rows.size(); start += kSliceRows) {
        const std::size_t count = std::min(kSliceRows, table.rows.size() - start);
        out += DataLines(SaveRows(table, start, count, created));
    }
    return out + "END_DATA\n";
}

}  // namespace spektrel::cli
