#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// A JSON string literal (RFC 8259) of valid UTF-8: the text's invalid bytes
// and control characters are U+FFFD by then, and only '"' and '\' need escapes.
std::string JsonString(const std::string& raw) {
    const std::string text = ValidUtf8Text(raw);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A JSON value for one cell, appended: null where no value could be
// computed, and for non-finite numbers, which JSON cannot hold.
void AppendJsonValue(std::string& out, const Column& column, const Cell& cell) {
    if (!cell.present) {
        out += "null";
    } else if (!column.numeric) {
        if (IsPlainText(cell.text, "\"\\")) {
            out += '"';
            out += cell.text;
            out += '"';
        } else {
            out += JsonString(cell.text);
        }
    } else if (!std::isfinite(cell.number)) {
        out += "null";
    } else {
        AppendShortestFloat(out, cell.number);
    }
}

}  // namespace

// {"title": ..., "keywords": {...}, "samples": [ up to the first row.
std::string JsonHead(const ResultTable& table) {
    std::string out = "{\n  \"title\": " + JsonString(table.title) + ",\n  \"keywords\": {";
    for (std::size_t k = 0; k < table.keywords.size(); ++k) {
        out += k == 0 ? "\n" : ",\n";
        out += "    " + JsonString(table.keywords[k].first) + ": " + JsonString(table.keywords[k].second);
    }
    out += table.keywords.empty() ? "},\n" : "\n  },\n";
    return out + "  \"samples\": [";
}

// One object per row, separated from the rows written before.
std::string JsonRows(const ResultTable& table, std::size_t rowsBefore, std::size_t begin, std::size_t end) {
    // The keys are the same in every row: quoted once per chunk.
    std::vector<std::string> keys;
    keys.reserve(table.columns.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        keys.push_back((c != 0 ? ", " : "") + JsonString(table.columns[c].key) + ": ");
    }
    std::string out;
    end = std::min(end, table.rows.size());
    for (std::size_t r = begin; r < end; ++r) {
        out += r + rowsBefore == 0 ? "\n    {" : ",\n    {";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out += keys[c];
            AppendJsonValue(out, table.columns[c], table.rows[r][c]);
        }
        out += "}";
    }
    return out;
}

// Closes the samples array, adds the trailing keys and closes the object.
std::string JsonTail(std::size_t totalRows, const std::string& trailing) {
    return (totalRows == 0 ? "]" : "\n  ]") + trailing + "\n}\n";
}

// ,\n  "name": [ {...}, ... ] per trailing table; {...} alone for a single one.
std::string JsonTrailing(const ResultTable& table) {
    std::string out;
    for (const TrailingTable& trailing : table.trailing) {
        out += ",\n  " + JsonString(trailing.name) + ": ";
        if (trailing.single) {
            std::string rows = JsonRows(trailing.table, 0);
            const std::size_t open = rows.find('{');
            out += open == std::string::npos ? std::string("null") : rows.substr(open);
        } else {
            out += "[" + JsonRows(trailing.table, 0) + (trailing.table.rows.empty() ? "]" : "\n  ]");
        }
    }
    return out;
}

}  // namespace spektrel::cli
