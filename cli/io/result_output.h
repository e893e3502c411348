// A command's results on their way out, written as they are computed.
//
// In csv, json and cgats the rows of each chunk are formatted at once and go
// to an unnamed temporary file (beside the -o file where its directory allows;
// otherwise, and for standard output, in $TMPDIR, else /tmp), so that memory
// does not grow with the input.
// They reach standard output or the file of -o (through OutputFile: the old
// file or the whole new one) only when the whole input has been read: a file that turns out to be unreadable halfway writes no
// results, and CGATS states NUMBER_OF_SETS before its data as the format
// asks. The table for people needs every row for its column widths and is
// kept in memory.
#ifndef SPEKTREL_CLI_RESULT_OUTPUT_H
#define SPEKTREL_CLI_RESULT_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "io/result_table.h"

namespace spektrel::cli {

class OutputFile;

class ResultOutput {
public:
    // `path` empty or "-" is standard output. A path that cannot be written
    // or replaced faithfully is refused here (CheckOutputFile), before any
    // input is read. Every failure to write the results is an OutputError
    // (exit status 3).
    ResultOutput(OutputFormat format, const std::string& path);
    ~ResultOutput();
    ResultOutput(const ResultOutput&) = delete;
    ResultOutput& operator=(const ResultOutput&) = delete;

    // Takes the rows the table holds (the table keeps them only for the table for people).
    void TakeRows(ResultTable& table);

    // Where the rows stand now: the start of one input file's rows.
    struct Mark {
        long spoolOffset = 0;
        std::size_t rowsTaken = 0;
        std::size_t tableRows = 0;
    };
    Mark MarkRows(const ResultTable& table);
    // Removes every row since the mark, taken or still in the table: a file
    // that failed halfway contributes no rows.
    void DiscardSince(const Mark& mark, ResultTable& table);
    // Writes head, rows and tail to the destination; a -o file that cannot be
    // written to its end stays as it was.
    void Finish(ResultTable& table);

private:
    void WriteTo(OutputFile& destination, ResultTable& table);

    OutputFormat format_;
    std::string path_;
    std::FILE* spool_ = nullptr;
    std::size_t rowsTaken_ = 0;
};

}  // namespace spektrel::cli

#endif
