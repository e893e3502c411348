#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "io/output_file.h"

namespace spektrel::cli {
namespace {

// The text of the current errno.
std::string SystemReason() {
    return std::strerror(errno);
}

}  // namespace

// Reads a regular file completely, refusing directories and devices.
std::string ReadWholeFile(const std::string& path) {
    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw DataError(path + ": cannot open: " + SystemReason());
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const std::string reason = SystemReason();
        ::close(descriptor);
        throw DataError(path + ": cannot read: " + reason);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw DataError(path + ": not a regular file");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const std::string reason = SystemReason();
            ::close(descriptor);
            throw DataError(path + ": cannot read: " + reason);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return bytes;
}

// Text written whole through the one way of writing results: a caller that
// changes other files after the results relies on the results being safe by then.
void WriteOutput(const std::string& path, const std::string& text) {
    OutputFile output(path);
    output.Write(text);
    output.Commit();
}

std::string DiscardPartialOutput(const std::string& path) {
    const bool emptied = ::truncate(path.c_str(), 0) == 0;
    struct stat link;
    const bool removed = ::lstat(path.c_str(), &link) == 0 && S_ISREG(link.st_mode) && ::unlink(path.c_str()) == 0;
    return removed ? "; the partial file was removed" : emptied ? "; the partial file was emptied" : "";
}

void RefuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs) {
    // Standard input can be read once: a second '-' would find it used up
    // and be reported as an empty file, a data error that is really the command line's.
    if (std::count(inputs.begin(), inputs.end(), std::string("-")) > 1) {
        throw UsageError("standard input ('-') is named more than once among the inputs, but it can be read "
                         "only once; give the other inputs as files");
    }
    CheckOutputFile(output);
    struct stat target;
    if (output.empty() || output == "-" || ::stat(output.c_str(), &target) != 0) return;
    for (const std::string& input : inputs) {
        struct stat source;
        if (input == "-" || ::stat(input.c_str(), &source) != 0) continue;
        if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            throw OutputError(output + ": is also the input " + input +
                              ", which the results would replace; name another output file");
        }
    }
}

}  // namespace spektrel::cli
