// The results of a command as rows of named columns, independent of the
// output format they are written in.
#ifndef SPEKTREL_CLI_RESULT_TABLE_H
#define SPEKTREL_CLI_RESULT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace spektrel::cli {

struct Column {
    std::string key;      // field name for programs: CGATS, CSV header, JSON key (LAB_L)
    std::string heading;  // heading for people (L*)
    bool numeric = true;
    int decimals = 2;               // in the table for people; programs get every digit
    bool hiddenFromPeople = false;  // left out of the table for people (shown in its group headings)
};

struct Cell {
    bool present = false;  // false: the value could not be computed
    std::string text;      // text cells
    float number = 0.0f;   // numeric cells, exactly as the library returned them
};

struct TrailingTable;

struct ResultTable {
    std::string title;                                          // first line for people
    std::vector<std::pair<std::string, std::string>> keywords;  // CGATS keywords, JSON settings
    std::vector<std::string> footnotes;                         // last lines for people
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    std::vector<std::string> rowGroups;  // optional: people see one small table per group
    // Threads that format the rows of a large table at once (as --threads
    // says: 0 every core); the text is the same whatever the count.
    int formatThreads = 1;
    // Tables that follow the rows, such as a summary: in JSON a key of the
    // object each, in CGATS a further table each, for people after a blank
    // line; CSV holds one table and leaves them out.
    std::vector<TrailingTable> trailing;

    // Adds a column and returns its index.
    std::size_t AddColumn(const std::string& key, const std::string& heading, bool numeric = true,
                          int decimals = 2);
    // Starts a row with every cell absent and returns its index.
    std::size_t AddRow(const std::string& group = "");
    // Adds `count` rows without a group, every cell absent, filled by
    // `fill(begin, end)` for the new rows [begin, end) in slices on
    // formatThreads threads (rows of different slices may be filled at once;
    // `fill` must touch its rows only). Returns the index of the first.
    std::size_t AddRows(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fill);
    // Drops every row (and group); the cells are freed in slices on
    // formatThreads threads, as AddRows made them.
    void ClearRows();
    void SetText(std::size_t row, std::size_t column, const std::string& text);
    void SetNumber(std::size_t row, std::size_t column, float number);
};

// A table after the rows: its JSON key, and whether JSON holds its one row as an object rather than an array.
struct TrailingTable {
    std::string name;
    ResultTable table;
    bool single = false;
};

// The output formats of every command.
enum class OutputFormat { Table, Csv, Json, Cgats };

// Writes the table in the given format.
std::string FormatResults(const ResultTable& table, OutputFormat format);

// The machine-readable formats in three pieces, so that rows can be written
// as they are computed: the head (title, keywords, fields) for a run of
// `totalRows` rows, the rows now held in the table (`rowsBefore` rows were
// written earlier), and the tail. The texts are valid in their format
// whatever bytes the cells hold: text is written as UTF-8 without control
// characters (U+FFFD in their place), as ValidUtf8Text makes it.
std::string FormatHead(const ResultTable& table, OutputFormat format, std::size_t totalRows);
std::string FormatRows(const ResultTable& table, OutputFormat format, std::size_t rowsBefore);
// The same text in the slices the threads formatted, in order, for a writer
// that need not join them.
std::vector<std::string> FormatRowSlices(const ResultTable& table, OutputFormat format, std::size_t rowsBefore);
std::string FormatTail(const ResultTable& table, OutputFormat format, std::size_t totalRows);

// Whether every byte of a text is printable ASCII and none is one of
// `special`: the writers put such a text (most ids and names) as it stands,
// without the copy that making other texts safe takes.
bool IsPlainText(const std::string& text, const char* special);

// Aligned columns for people.
std::string FormatAsText(const ResultTable& table);
// RFC 4180 CSV with a header of field names.
std::string CsvHead(const ResultTable& table);
// The writers' rows take the range [begin, end) of the table's rows, so that
// slices of a large table can be formatted at once.
std::string CsvRows(const ResultTable& table, std::size_t begin = 0, std::size_t end = SIZE_MAX);
// A JSON object with the keywords and one object per row.
std::string JsonHead(const ResultTable& table);
std::string JsonRows(const ResultTable& table, std::size_t rowsBefore, std::size_t begin = 0,
                     std::size_t end = SIZE_MAX);
std::string JsonTail(std::size_t totalRows, const std::string& trailing = "");
// The trailing tables as further keys of the JSON object.
std::string JsonTrailing(const ResultTable& table);
// One CGATS.17 table; every text quoted, NUMBER_OF_SETS from `totalRows`.
std::string CgatsHead(const ResultTable& table, std::size_t totalRows);
std::string CgatsRows(const ResultTable& table, std::size_t begin = 0, std::size_t end = SIZE_MAX);
std::string CgatsTail();

}  // namespace spektrel::cli

#endif
