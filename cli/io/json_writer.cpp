#include <cmath>
#include <cstdio>

#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// A JSON string literal; control characters are escaped, other bytes pass as UTF-8.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// A JSON value for one cell: null where no value could be computed, and for
// non-finite numbers, which JSON cannot hold.
std::string JsonValue(const Column& column, const Cell& cell) {
    if (!cell.present) return "null";
    if (!column.numeric) return JsonString(cell.text);
    if (!std::isfinite(cell.number)) return "null";
    return ShortestFloat(cell.number);
}

}  // namespace

// {"title": ..., "keywords": {...}, "samples": [{...}, ...]}
std::string FormatAsJson(const ResultTable& table) {
    std::string out = "{\n  \"title\": " + JsonString(table.title) + ",\n  \"keywords\": {";
    for (std::size_t k = 0; k < table.keywords.size(); ++k) {
        out += k == 0 ? "\n" : ",\n";
        out += "    " + JsonString(table.keywords[k].first) + ": " + JsonString(table.keywords[k].second);
    }
    out += table.keywords.empty() ? "},\n" : "\n  },\n";
    out += "  \"samples\": [";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        out += r == 0 ? "\n    {" : ",\n    {";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c != 0) out += ", ";
            out += JsonString(table.columns[c].key) + ": " + JsonValue(table.columns[c], table.rows[r][c]);
        }
        out += "}";
    }
    out += table.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace spektrel::cli
