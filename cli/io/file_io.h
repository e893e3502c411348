// Whole-file reading and writing with messages that name the file.
#ifndef SPEKTREL_CLI_FILE_IO_H
#define SPEKTREL_CLI_FILE_IO_H

#include <cstddef>
#include <string>
#include <vector>

namespace spektrel::cli {

// The bytes of a regular file; DataError naming the file and the reason otherwise.
std::string ReadWholeFile(const std::string& path);

// Writes text to the named file, or to stdout when the name is empty or "-",
// through OutputFile (the old file or the whole new one, on disk);
// OutputError naming the file and the reason otherwise.
void WriteOutput(const std::string& path, const std::string& text);

// Empties and removes a regular output file that a copy in place could not
// write to its end, so that part of the results cannot pass for all of them
// (a symbolic link stays, its file emptied); the ending of the message that says so:
// "; the partial file was removed", "; ... emptied", or "" when neither worked.
std::string DiscardPartialOutput(const std::string& path);

// Refuses with an OutputError, before anything is read, an output file that
// cannot be written (CheckOutputFile) or that is one of the inputs under any
// of its names (a link, "./" and the like): the results would replace the
// measurements they come from. Names that are no file (standard input, a
// colour given as numbers) pass. Standard input named twice is a UsageError:
// it can be read once.
void RefuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace spektrel::cli

#endif
