// The one way the tool writes a results file (-o) or standard output.
//
// A file is replaced, never rewritten in place: the bytes go to a new file in
// the target's directory (unnamed where the system allows), are flushed to
// disk, and the new file is renamed over the target by the host layer
// (spektrel_host.h, "Replacing any file"). The target holds the old results or
// the complete new ones at every instant, under SIGKILL, SIGTERM, SIGINT, a
// full disk and a concurrent run (the last rename wins whole); it keeps its
// owner and mode, and a symbolic link is followed and stays a link. Where the
// directory cannot take a new file but the file itself may be written, the
// complete results are copied over the old file in place, which then is
// the old results until the copy begins.
#ifndef SPEKTREL_CLI_OUTPUT_FILE_H
#define SPEKTREL_CLI_OUTPUT_FILE_H

#include <cstddef>
#include <string>

struct SpektrelHostReplacement;

namespace spektrel::cli {

// Whether the results go to standard output ("" or "-").
bool IsStandardOutput(const std::string& path);

// Opens /dev/null, for reading only, as each of the descriptors 0, 1 and 2
// that the tool was started without, so that no file the tool opens later
// takes their place (a spool file on descriptor 1 would receive the rows
// meant for standard output). Writing to a closed standard output then fails
// (EBADF) as it should: exit status 3.
void TakeClosedStandardDescriptors();

// Refuses with an OutputError, before anything is read, a results file that
// cannot be replaced faithfully (read-only, even for root; a FIFO, a device,
// a directory; more than one hard link; an owner this process cannot keep)
// or created (a missing or closed directory). Standard output and the null
// device pass.
void CheckOutputFile(const std::string& path);

// Results on their way to a file or to standard output; Commit makes them
// the file's content, and an OutputFile destroyed before leaves the old file.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const char* data, std::size_t size);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Commit();

    // The destination's name in messages.
    const std::string& Name() const { return name_; }

private:
    [[noreturn]] void FailInPlace(const std::string& what);

    std::string path_;
    std::string name_;
    SpektrelHostReplacement* replacement_ = nullptr;
    int inPlace_ = -1;  // the target itself, where no new file can be made beside it
    std::size_t inPlaceSize_ = 0;
    int discard_ = -1;  // the null device: results discarded
};

}  // namespace spektrel::cli

#endif
