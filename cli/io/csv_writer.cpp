#include <algorithm>

#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// Quotes a field when it holds a separator or a quote (RFC 4180); control
// characters and bytes that are not UTF-8 never reach the file.
std::string CsvField(const std::string& raw) {
    const std::string text = ValidUtf8Text(raw);
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// CsvField appended to the row.
void AppendCsvField(std::string& out, const std::string& raw) {
    if (IsPlainText(raw, ",\"")) {
        out += raw;
    } else {
        out += CsvField(raw);
    }
}

}  // namespace

// The header line of field names.
std::string CsvHead(const ResultTable& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c != 0) out += ',';
        out += CsvField(table.columns[c].key);
    }
    return out + "\r\n";
}

// One line per row; an absent value is an empty field.
std::string CsvRows(const ResultTable& table, std::size_t begin, std::size_t end) {
    std::string out;
    end = std::min(end, table.rows.size());
    for (std::size_t r = begin; r < end; ++r) {
        const std::vector<Cell>& row = table.rows[r];
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c != 0) out += ',';
            const Cell& cell = row[c];
            if (!cell.present) continue;
            if (table.columns[c].numeric) {
                AppendShortestFloat(out, cell.number);
            } else {
                AppendCsvField(out, cell.text);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace spektrel::cli
