#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "io/file_io.h"
#include "io/record_files.h"
#include "spektrel_host.h"
#include "spektrel_host_descriptors.hpp"

namespace spektrel::cli {
namespace {

// Room for any message of the host layer.
constexpr std::size_t kMessageSize = 8192;

// The directory part of a path ("." for a bare file name).
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void TakeClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int taken = ::open("/dev/null", O_RDONLY);
        // Opened in order, the lowest free descriptor is this one.
        if (taken >= 0 && taken != descriptor) ::close(taken);
    }
}

bool IsStandardOutput(const std::string& path) {
    return path.empty() || path == "-";
}

// The null device under any name: results sent there are discarded, as a
// script or a benchmark means by -o /dev/null; it is never replaced.
bool IsNullDevice(const std::string& path) {
    struct stat target {}, null {};
    return ::stat(path.c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
           ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && target.st_rdev == null.st_rdev;
}

// The host layer's refusals, a directory and a missing place said as "cannot create".
void CheckOutputFile(const std::string& path) {
    if (IsStandardOutput(path) || IsNullDevice(path)) return;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw OutputError(path + ": cannot create: " + std::strerror(EISDIR));
    }
    char message[kMessageSize];
    if (spektrel_host_check_replaceable(path.c_str(), message, sizeof message) != SPEKTREL_HOST_ACCEPTED) {
        throw OutputError(message);
    }
    // A new file needs a directory this process may write; an existing file
    // in a closed directory is still written (in place).
    if (::lstat(path.c_str(), &status) != 0 && ::access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) {
        throw OutputError(path + ": cannot create: " + std::strerror(errno));
    }
}

OutputFile::OutputFile(const std::string& path)
    : path_(path), name_(IsStandardOutput(path) ? std::string("standard output") : path) {
    if (IsStandardOutput(path_)) {
        std::cout.flush();
        return;
    }
    CheckOutputFile(path_);
    if (IsNullDevice(path_)) {
        discard_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (discard_ < 0) throw OutputError(path_ + ": cannot open: " + std::strerror(errno));
        return;
    }
    for (const std::string& temporary : FindUnfinishedWrites(path_)) {
        diagnostics().Warn(temporary + ": left behind by a run writing " + path_ +
                           " that was killed before it finished; " + path_ +
                           " itself is whole (the old or the new results) and this file is not needed: "
                           "delete it, unless a run is writing it right now");
    }
    char message[kMessageSize];
    int32_t status = SPEKTREL_HOST_REFUSED;
    replacement_ =
        spektrel_host_replacement_begin(path_.c_str(), SPEKTREL_HOST_LAST_RENAME_WINS, &status, message, sizeof message);
    if (replacement_ != nullptr) return;
    if (status != SPEKTREL_HOST_NO_TEMPORARY) throw OutputError(message);
    // No new file beside it: the old file is overwritten with the complete
    // results, which the caller holds by now.
    inPlace_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (inPlace_ < 0) throw OutputError(path_ + ": cannot create: " + std::strerror(errno));
}

OutputFile::~OutputFile() {
    if (replacement_ != nullptr) spektrel_host_replacement_end(replacement_, 0, nullptr, 0);
    if (inPlace_ >= 0) ::close(inPlace_);
    if (discard_ >= 0) ::close(discard_);
}

void OutputFile::Write(const char* data, std::size_t size) {
    if (size == 0) return;
    if (replacement_ != nullptr) {
        char message[kMessageSize];
        if (spektrel_host_replacement_write(replacement_, data, size, message, sizeof message) != SPEKTREL_HOST_ACCEPTED) {
            throw OutputError(message);
        }
        return;
    }
    if (discard_ >= 0) return;
    const int descriptor = inPlace_ >= 0 ? inPlace_ : STDOUT_FILENO;
    if (!host::WriteAll(descriptor, data, size)) {
        if (inPlace_ >= 0) FailInPlace("cannot write the results");
        throw OutputError("standard output: cannot write the results: " + std::string(std::strerror(errno)));
    }
    inPlaceSize_ += size;
}

// The rename, or the end of the copy in place; standard output is flushed to
// disk where it is a file (a pipe or a terminal has no disk to reach).
void OutputFile::Commit() {
    if (discard_ >= 0) return;
    if (replacement_ != nullptr) {
        char message[kMessageSize];
        const int32_t status = spektrel_host_replacement_end(replacement_, 1, message, sizeof message);
        replacement_ = nullptr;
        if (status == SPEKTREL_HOST_WARNING) diagnostics().Warn(message);
        if (status != SPEKTREL_HOST_ACCEPTED && status != SPEKTREL_HOST_WARNING) throw OutputError(message);
        return;
    }
    if (inPlace_ >= 0) {
        if (::ftruncate(inPlace_, static_cast<off_t>(inPlaceSize_)) != 0) FailInPlace("cannot end the results");
        if (::fsync(inPlace_) != 0) FailInPlace("cannot flush the results to disk");
        const int descriptor = inPlace_;
        inPlace_ = -1;
        if (::close(descriptor) != 0) {
            throw OutputError(path_ + ": cannot write the results: " + std::strerror(errno) +
                              DiscardPartialOutput(path_));
        }
        return;
    }
    if (::fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != EROFS) {
        throw OutputError("standard output: cannot flush the results to disk: " + std::string(std::strerror(errno)));
    }
}

// A copy in place that broke off leaves part of the results: removed, so
// that part cannot pass for all of them.
void OutputFile::FailInPlace(const std::string& what) {
    const std::string reason = std::strerror(errno);
    ::close(inPlace_);
    inPlace_ = -1;
    throw OutputError(path_ + ": " + what + ": " + reason + DiscardPartialOutput(path_));
}

}  // namespace spektrel::cli
