// Whole-file reading and writing with messages that name the file.
#ifndef SPEKTREL_CLI_FILE_IO_H
#define SPEKTREL_CLI_FILE_IO_H

#include <cstddef>
#include <string>

namespace spektrel::cli {

// The bytes of a regular file; DataError naming the file and the reason otherwise.
std::string ReadWholeFile(const std::string& path);

// Writes text to the named file, or to stdout when the name is empty or "-",
// and flushes it to disk; OutputError naming the file and the reason otherwise.
void WriteOutput(const std::string& path, const std::string& text);

// Writes all bytes to a descriptor, retrying after short writes and signals;
// false with errno set on failure.
bool WriteAll(int descriptor, const char* data, std::size_t size);

}  // namespace spektrel::cli

#endif
