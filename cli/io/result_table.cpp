#include "result_table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "spektrel_readers_threads.hpp"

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

// Rows a thread formats at least: fewer are not worth starting it for.
constexpr std::size_t kRowsPerSlice = 2048;

}  // namespace

// The rows the table holds now, in a machine-readable format: a large table
// in slices on formatThreads threads, put together in order. Each row's
// text depends on nothing but the row and its index, so the slices join
// into the text one thread writes.
std::string FormatRows(const ResultTable& table, OutputFormat format, std::size_t rowsBefore) {
    const std::size_t rows = table.rows.size();
    const std::size_t threads = std::min(
        readers::ResolveThreadCount(table.formatThreads > 0 ? static_cast<std::size_t>(table.formatThreads) : 0),
        rows / kRowsPerSlice);
    if (threads <= 1) return FormatRowRange(table, format, rowsBefore, 0, rows);
    // The threads wait between chunks rather than being started for each.
    static std::unique_ptr<readers::PieceWorkers> workers;
    if (!workers || workers->Threads() != threads) workers = std::make_unique<readers::PieceWorkers>(threads);
    std::vector<std::string> slices(threads);
    std::vector<std::exception_ptr> faults(threads);
    workers->Run(threads, [&](std::size_t i) {
        try {
            slices[i] = FormatRowRange(table, format, rowsBefore, rows * i / threads, rows * (i + 1) / threads);
        } catch (...) {
            faults[i] = std::current_exception();  // out of memory: raised on the calling thread
        }
    });
    for (const std::exception_ptr& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
    std::size_t size = 0;
    for (const std::string& text : slices) size += text.size();
    std::string text;
    text.reserve(size);
    for (const std::string& part : slices) text += part;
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
