#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "io/result_table.h"

namespace spektrel::cli {
namespace {

// Terminal columns a UTF-8 text takes (one per code point; the headings use ° and *).
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// A cell as people read it: fixed decimals, "-" where no value could be
// computed, a text (a file name, an id) as text, as every output shows it.
std::string CellText(const Column& column, const Cell& cell) {
    if (!cell.present) return "-";
    if (!column.numeric) return ValidUtf8Text(cell.text);
    if (!std::isfinite(cell.number)) return ShortestFloat(cell.number);
    return FixedDecimals(cell.number, column.decimals);
}

// Pads on the left (numbers) or right (texts) to the width.
std::string Pad(const std::string& text, std::size_t width, bool right) {
    const std::size_t used = DisplayWidth(text);
    const std::string fill(width > used ? width - used : 0, ' ');
    return right ? fill + text : text + fill;
}

// Writes the heading line and the rows of one group.
void AppendBlock(std::string& out, const ResultTable& table, const std::vector<std::size_t>& rows,
                 const std::vector<std::vector<std::string>>& texts) {
    std::vector<std::size_t> shown;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (!table.columns[c].hiddenFromPeople) shown.push_back(c);
    }
    std::vector<std::size_t> widths(table.columns.size());
    for (std::size_t c : shown) {
        widths[c] = DisplayWidth(table.columns[c].heading);
        for (std::size_t r : rows) widths[c] = std::max(widths[c], DisplayWidth(texts[r][c]));
    }
    std::string line;
    std::size_t total = 0;
    for (std::size_t c : shown) {
        if (c != shown.front()) line += "  ";
        line += Pad(table.columns[c].heading, widths[c], table.columns[c].numeric);
        total += widths[c] + (c != shown.front() ? 2 : 0);
    }
    out += line + "\n" + std::string(total, '-') + "\n";
    for (std::size_t r : rows) {
        line.clear();
        for (std::size_t c : shown) {
            if (c != shown.front()) line += "  ";
            line += Pad(texts[r][c], widths[c], table.columns[c].numeric);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
}

}  // namespace

// Title, then one aligned block per row group (or one for all rows), then footnotes.
std::string FormatAsText(const ResultTable& table) {
    std::vector<std::vector<std::string>> texts(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        texts[r].reserve(table.columns.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            texts[r].push_back(CellText(table.columns[c], table.rows[r][c]));
    }
    std::string out;
    // The title, the group headings and the notes name files and samples too.
    if (!table.title.empty()) out += ValidUtf8Text(table.title) + "\n\n";
    std::size_t start = 0;
    while (start < table.rows.size()) {
        std::size_t end = start + 1;
        while (end < table.rows.size() && table.rowGroups[end] == table.rowGroups[start]) ++end;
        std::vector<std::size_t> rows;
        for (std::size_t r = start; r < end; ++r) rows.push_back(r);
        if (!table.rowGroups[start].empty()) {
            if (start != 0) out += "\n";
            out += ValidUtf8Text(table.rowGroups[start]) + "\n";
        }
        AppendBlock(out, table, rows, texts);
        start = end;
    }
    if (table.rows.empty()) AppendBlock(out, table, {}, texts);
    if (!table.footnotes.empty()) {
        out += "\n";
        for (const std::string& note : table.footnotes) out += ValidUtf8Text(note) + "\n";
    }
    return out;
}

}  // namespace spektrel::cli
