// Whole-file reading and writing with messages that name the file.
#ifndef SPEKTREL_CLI_FILE_IO_H
#define SPEKTREL_CLI_FILE_IO_H

#include <string>

namespace spektrel::cli {

// The bytes of a regular file; DataError naming the file and the reason otherwise.
std::string ReadWholeFile(const std::string& path);

// Writes text to the named file, or to stdout when the name is empty or "-".
void WriteOutput(const std::string& path, const std::string& text);

// Replaces a file's content atomically: a new file in the same directory is
// written and flushed to disk, then renamed over the old one, so that a crash
// leaves either the old or the new content and never a mixture.
void ReplaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace spektrel::cli

#endif
