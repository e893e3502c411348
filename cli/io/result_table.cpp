#include "result_table.h"

#include <cstring>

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
    if (format == OutputFormat::Table) return FormatAsText(table);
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

// The rows the table holds now, in a machine-readable format.
std::string FormatRows(const ResultTable& table, OutputFormat format, std::size_t rowsBefore) {
    switch (format) {
        case OutputFormat::Csv: return CsvRows(table);
        case OutputFormat::Json: return JsonRows(table, rowsBefore);
        case OutputFormat::Cgats: return CgatsRows(table);
        case OutputFormat::Table: break;
    }
    return "";
}

// The end of a machine-readable format.
std::string FormatTail(const ResultTable&, OutputFormat format, std::size_t totalRows) {
    switch (format) {
        case OutputFormat::Json: return JsonTail(totalRows);
        case OutputFormat::Cgats: return CgatsTail();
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
