#include <algorithm>
#include <ctime>

#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// Keywords CGATS.17 defines; any other keyword of the results is declared
// with a KEYWORD line before its first use, as the format asks.
constexpr const char* kStandardKeywords[] = {
    "ORIGINATOR",       "DESCRIPTOR",     "CREATED",         "MANUFACTURER",       "PROD_DATE",
    "SERIAL",           "MATERIAL",       "INSTRUMENTATION", "MEASUREMENT_SOURCE", "PRINT_CONDITIONS",
    "SAMPLE_BACKING",   "FILTER",         "POLARIZATION",    "WEIGHTING_FUNCTION", "KEYWORD",
    "NUMBER_OF_FIELDS", "NUMBER_OF_SETS",
};

// Whether CGATS.17 defines the keyword.
bool IsStandardKeyword(const std::string& keyword) {
    for (const char* standard : kStandardKeywords) {
        if (keyword == standard) return true;
    }
    return false;
}

// A CGATS string: always quoted, so that an id such as 01 stays text and a
// name keeps its blanks, '#' and non-ASCII letters. CGATS strings end at the
// next quote of the kind they began with and have no escape: a text with a
// double quote is put in single quotes; one with both kinds has its double
// quotes written as apostrophes. Control characters and bytes that are not
// UTF-8 are U+FFFD by then.
std::string CgatsString(const std::string& raw) {
    std::string text = ValidUtf8Text(raw);
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    for (char& c : text) {
        if (c == '"') c = '\'';
    }
    return "\"" + text + "\"";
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

}  // namespace

// Sheet type, ORIGINATOR, DESCRIPTOR, CREATED, the command's keywords, the data format and the set count.
std::string CgatsHead(const ResultTable& table, std::size_t totalRows) {
    std::string out = "CGATS.17\nORIGINATOR\t\"spektrel\"\n";
    if (!table.title.empty()) out += "DESCRIPTOR\t" + CgatsString(table.title) + "\n";
    out += "CREATED\t\"" + NowText() + "\"\n";
    for (const auto& [key, value] : table.keywords) {
        if (!IsStandardKeyword(key)) out += "KEYWORD\t\"" + key + "\"\n";
        out += key + "\t" + CgatsString(value) + "\n";
    }
    out += "NUMBER_OF_FIELDS\t" + std::to_string(table.columns.size()) + "\nBEGIN_DATA_FORMAT\n";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        out += (c == 0 ? "" : "\t") + table.columns[c].key;
    }
    out += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(totalRows) + "\nBEGIN_DATA\n";
    return out;
}

// One data line per row; CGATS has no empty value, so NaN marks one that could not be computed.
std::string CgatsRows(const ResultTable& table, std::size_t begin, std::size_t end) {
    std::string out;
    end = std::min(end, table.rows.size());
    for (std::size_t r = begin; r < end; ++r) {
        const std::vector<Cell>& row = table.rows[r];
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c != 0) out += '\t';
            const Cell& cell = row[c];
            if (!cell.present) {
                out += "NaN";
            } else if (table.columns[c].numeric) {
                AppendShortestFloat(out, cell.number);
            } else if (IsPlainText(cell.text, "\"")) {
                out += '"';
                out += cell.text;
                out += '"';
            } else {
                out += CgatsString(cell.text);
            }
        }
        out += '\n';
    }
    return out;
}

// The end of the data section.
std::string CgatsTail() {
    return "END_DATA\n";
}

}  // namespace spektrel::cli
