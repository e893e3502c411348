// Replacing a file by a new one without ever tearing it and without changing
// what the file was: its owner, group, mode and its one name. The engine of
// the record files' write-back and of the tool's output files; the C
// interface of spektrel_host.h wraps it.
#ifndef SPEKTREL_HOST_FILE_REPLACEMENT_H
#define SPEKTREL_HOST_FILE_REPLACEMENT_H

#include <sys/stat.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace spektrel::host {

// A replacement that was refused or failed; the message names the file, says
// why and how to go on, and that the old file is unchanged.
class ReplacementError : public std::runtime_error {
public:
    ReplacementError(const std::string& message, bool noTemporary = false)
        : std::runtime_error(message), noTemporary_(noTemporary) {}
    // Whether it failed because the target's directory cannot take a new file.
    bool NoTemporary() const { return noTemporary_; }

private:
    bool noTemporary_;
};

// Where a replacement happens: the file's final target, its directory and its
// name in that directory, and what the file is now.
struct ReplacementTarget {
    std::string shown;  // the path as given, with the target when a link led there
    std::string directory;
    std::string name;
    bool exists = false;
    struct stat status {};
};

// Follows symbolic links to the file that is really replaced and refuses, with
// a ReplacementError, what cannot be replaced faithfully: a file that is not
// a regular file, one that is read-only (no write permission for this
// process; with no write permission for anyone even for root), one with more
// than one hard link. Nothing is created.
ReplacementTarget CheckReplaceable(const std::string& path);

// One replacement in progress: a new file beside the target (unnamed where
// the system allows) with the old owner, group and mode, written in pieces,
// then flushed, named at the last moment and renamed over the target. While
// it runs, SIGINT, SIGTERM and SIGHUP remove its named temporary and end the
// process as usual. Destroyed before Commit, it leaves the old file as it was.
class Replacement {
public:
    // `lastRenameWins`: another program that replaced the file meanwhile is
    // overwritten (outputs of concurrent runs) instead of refused (records).
    Replacement(const std::string& path, bool lastRenameWins);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    void Write(const void* bytes, std::size_t size);
    // Flush, name, rename, flush of the directory; the returned text is a
    // warning when the directory could not be flushed, else empty.
    std::string Commit();

private:
    class Steps;
    Steps* steps_;
};

// Replaces the file's content by `bytes` in one Replacement that refuses a
// file another program replaced meanwhile; the returned text is a warning or empty.
std::string ReplaceFileKeepingWhatItIs(const std::string& path, const std::string& bytes);

// The temporary files that replacements of this file left behind when their
// process was killed before the rename (SIGKILL, a power cut), by path: files
// in the directory of the file's final target named ".NAME.spektrel-update-"
// and six letters or digits. They are never deleted here: one of them may be
// the temporary of a replacement that is running right now.
std::vector<std::string> FindUnfinishedReplacements(const std::string& path);

}  // namespace spektrel::host

#endif
