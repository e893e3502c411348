#include "result_table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/slices.h"

namespace spektrel::cli {

// Appends a column definition; rows added before it get an absent cell.
std::size_t ResultTable::AddColumn(const std::string& key, const std::string& heading, bool numeric,
                                   int decimals) {
    columns.push_back({key, heading, numeric, decimals});
    for (std::vector<Cell>& row : rows) row.resize(columns.size());
    return columns.size() - 1;
}

// Appends an empty row, remembering its group for the table for people.
std::size_t ResultTable::AddRow(const std::string& group) {
    rows.emplace_back(columns.size());
    rowGroups.push_back(group);
    return rows.size() - 1;
}

namespace {

// The pool of the rows' slices: tables are filled and formatted on the main thread only.
void ForEachSlice(int threads, std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    static std::unique_ptr<readers::PieceWorkers> workers;
    cli::ForEachSlice(workers, threads, count, work);
}

}  // namespace

// The rows come empty and get their cells in the slices, so that their
// storage is also made on many threads.
std::size_t ResultTable::AddRows(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fill) {
    const std::size_t first = rows.size();
    rows.resize(first + count);
    rowGroups.resize(first + count);
    const std::size_t width = columns.size();
    ForEachSlice(formatThreads, count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = first + begin; r < first + end; ++r) rows[r].resize(width);
        fill(first + begin, first + end);
    });
    return first;
}

// Freeing a chunk's cells is as much work as making them: it is shared out the same way.
void ResultTable::ClearRows() {
    ForEachSlice(formatThreads, rows.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) std::vector<Cell>().swap(rows[r]);
    });
    rows.clear();
    rowGroups.clear();
}

void ResultTable::SetText(std::size_t row, std::size_t column, const std::string& text) {
    Cell& cell = rows[row][column];
    cell.present = true;
    cell.text = text;
}

// Numbers stay the library's single-precision values; each writer rounds them its own way.
void ResultTable::SetNumber(std::size_t row, std::size_t column, float number) {
    Cell& cell = rows[row][column];
    cell.present = true;
    cell.number = number;
}

// The table for people needs every row for its column widths; the other formats are head, rows, tail.
std::string FormatResults(const ResultTable& table, OutputFormat format) {
    if (format == OutputFormat::Table) {
        std::string text = FormatAsText(table);
        for (const TrailingTable& trailing : table.trailing) text += "\n" + FormatAsText(trailing.table);
        return text;
    }
    return FormatHead(table, format, table.rows.size()) + FormatRows(table, format, 0) +
           FormatTail(table, format, table.rows.size());
}

// The head of a machine-readable format.
std::string FormatHead(const ResultTable& table, OutputFormat format, std::size_t totalRows) {
    switch (format) {
        case OutputFormat::Csv: return CsvHead(table);
        case OutputFormat::Json: return JsonHead(table);
        case OutputFormat::Cgats: return CgatsHead(table, totalRows);
        case OutputFormat::Table: break;
    }
    return "";
}

namespace {

// The rows [begin, end) in a machine-readable format.
std::string FormatRowRange(const ResultTable& table, OutputFormat format, std::size_t rowsBefore, std::size_t begin,
                           std::size_t end) {
    switch (format) {
        case OutputFormat::Csv: return CsvRows(table, begin, end);
        case OutputFormat::Json: return JsonRows(table, rowsBefore, begin, end);
        case OutputFormat::Cgats: return CgatsRows(table, begin, end);
        case OutputFormat::Table: break;
    }
    return "";
}

}  // namespace

// The rows the table holds now, in a machine-readable format, in slices
// formatted on formatThreads threads, in order. Each row's text depends on
// nothing but the row and its index, so the slices joined are the text one
// thread writes.
std::vector<std::string> FormatRowSlices(const ResultTable& table, OutputFormat format, std::size_t rowsBefore) {
    std::vector<std::pair<std::size_t, std::string>> slices;
    std::mutex mutex;
    ForEachSlice(table.formatThreads, table.rows.size(), [&](std::size_t begin, std::size_t end) {
        std::string text = FormatRowRange(table, format, rowsBefore, begin, end);
        const std::lock_guard<std::mutex> lock(mutex);
        slices.emplace_back(begin, std::move(text));
    });
    std::sort(slices.begin(), slices.end());
    std::vector<std::string> texts;
    texts.reserve(slices.size());
    for (auto& slice : slices) texts.push_back(std::move(slice.second));
    return texts;
}

// The slices put together.
std::string FormatRows(const ResultTable& table, OutputFormat format, std::size_t rowsBefore) {
    std::vector<std::string> slices = FormatRowSlices(table, format, rowsBefore);
    if (slices.size() == 1) return std::move(slices.front());
    std::size_t size = 0;
    for (const std::string& slice : slices) size += slice.size();
    std::string text;
    text.reserve(size);
    for (const std::string& slice : slices) text += slice;
    return text;
}

// The end of a machine-readable format.
std::string FormatTail(const ResultTable& table, OutputFormat format, std::size_t totalRows) {
    switch (format) {
        case OutputFormat::Json: return JsonTail(totalRows, JsonTrailing(table));
        case OutputFormat::Cgats: {
            std::string out = CgatsTail();
            for (const TrailingTable& trailing : table.trailing) {
                out += CgatsHead(trailing.table, trailing.table.rows.size()) + CgatsRows(trailing.table) + CgatsTail();
            }
            return out;
        }
        case OutputFormat::Csv:
        case OutputFormat::Table: break;
    }
    return "";
}

bool IsPlainText(const std::string& text, const char* special) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || std::strchr(special, c) != nullptr) return false;
    }
    return true;
}

}  // namespace spektrel::cli
