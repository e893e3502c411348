#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/errors.h"

namespace spektrel::cli {
namespace {

// The text of the current errno.
std::string SystemReason() {
    return std::strerror(errno);
}

// Writes all bytes to a descriptor, retrying after short writes and signals.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The directory part of a path ("." for a bare file name).
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The process's file-creation mask.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// Reads a regular file completely, refusing directories and devices.
std::string ReadWholeFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

// Sends text to stdout or into a file, reporting write failures (a full disk, a closed pipe).
void WriteOutput(const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        if (!std::cout) throw DataError("cannot write the results to standard output");
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw DataError(path + ": cannot create: " + SystemReason());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw DataError(path + ": cannot write: " + SystemReason());
}

// Temporary file beside the target, fsync, rename over the target, fsync of the directory.
void ReplaceFileAtomically(const std::string& givenPath, const std::string& bytes) {
    // A record reached through a symbolic link is replaced where it really
    // lives, so that the link stays a link.
    std::string path = givenPath;
    if (char* resolved = ::realpath(givenPath.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat original {};
    const bool hadOriginal = ::stat(path.c_str(), &original) == 0;

    std::string temporary = path + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        throw DataError(path + ": cannot create a new file beside it: " + SystemReason());
    }
    auto fail = [&](const std::string& what) {
        const std::string reason = SystemReason();
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw DataError(path + ": " + what + ": " + reason + " (the old file is unchanged)");
    };
    // Keep the permissions the host gave the record; a new file gets the
    // usual ones (mkstemp makes it 0600).
    const mode_t mode = hadOriginal ? (original.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(descriptor, mode) != 0) fail("cannot set permissions");
    if (!WriteAll(descriptor, bytes.data(), bytes.size())) fail("cannot write the new file");
    if (::fsync(descriptor) != 0) fail("cannot flush the new file to disk");
    if (::close(descriptor) != 0) {
        const std::string reason = SystemReason();
        ::unlink(temporary.c_str());
        throw DataError(path + ": cannot close the new file: " + reason + " (the old file is unchanged)");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = SystemReason();
        ::unlink(temporary.c_str());
        throw DataError(path + ": cannot replace the file: " + reason + " (the old file is unchanged)");
    }
    // The rename itself reaches the disk only with the directory entry.
    const int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

}  // namespace spektrel::cli
