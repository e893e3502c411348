#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// Quotes a field when it holds a separator, a quote or a line break (RFC 4180).
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// Header of field names, then one line per row; an absent value is an empty field.
std::string FormatAsCsv(const ResultTable& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c != 0) out += ',';
        out += CsvField(table.columns[c].key);
    }
    out += "\r\n";
    for (const std::vector<Cell>& row : table.rows) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c != 0) out += ',';
            const Cell& cell = row[c];
            if (!cell.present) continue;
            out += table.columns[c].numeric ? ShortestFloat(cell.number) : CsvField(cell.text);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace spektrel::cli
