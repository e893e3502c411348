#include "result_table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

namespace {

// Rows a thread formats or fills at least: fewer are not worth its start.
constexpr std::size_t kRowsPerSlice = 2048;

// Calls work(begin, end) over slices of [0, count) on up to `threads` threads
// (0: every core), which wait between calls; the first fault is raised here.
void ForEachSlice(int threads, std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t slices = std::min(
        readers::ResolveThreadCount(threads > 0 ? static_cast<std::size_t>(threads) : 0), count / kRowsPerSlice);
    if (slices <= 1) {
        work(0, count);
        return;
    }
    static std::unique_ptr<readers::PieceWorkers> workers;
    if (!workers || workers->Threads() != slices) workers = std::make_unique<readers::PieceWorkers>(slices);
    std::vector<std::exception_ptr> faults(slices);
    workers->Run(slices, [&](std::size_t i) {
        try {
            work(count * i / slices, count * (i + 1) / slices);
        } catch (...) {
            faults[i] = std::current_exception();  // out of memory: raised on the calling thread
        }
    });
    for (const std::exception_ptr& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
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

// The rows the table holds now, in a machine-readable format: a large table
// in slices on formatThreads threads, put together in order. Each row's
// text depends on nothing but the row and its index, so the slices join
// into the text one thread writes.
std::string FormatRows(const ResultTable& table, OutputFormat format, std::size_t rowsBefore) {
    const std::size_t rows = table.rows.size();
    std::vector<std::pair<std::size_t, std::string>> slices;
    std::mutex mutex;
    ForEachSlice(table.formatThreads, rows, [&](std::size_t begin, std::size_t end) {
        std::string text = FormatRowRange(table, format, rowsBefore, begin, end);
        const std::lock_guard<std::mutex> lock(mutex);
        slices.emplace_back(begin, std::move(text));
    });
    std::sort(slices.begin(), slices.end());
    if (slices.size() == 1) return std::move(slices.front().second);
    std::size_t size = 0;
    for (const auto& slice : slices) size += slice.second.size();
    std::string text;
    text.reserve(size);
    for (const auto& slice : slices) text += slice.second;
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
