#include "file_replacement.h"

#include "host_messages.h"
#include "spektrel_host.h"
#include "spektrel_host_descriptors.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

namespace spektrel::host {
#ifndef _WIN32
namespace {

// ".calibration.rec.spektrel-update-k3V9qZ": hidden beside the record, and
// saying whose update it is, so that whoever finds one knows what it is.
constexpr const char* kTemporaryMarker = ".spektrel-update-";
constexpr std::size_t kTemporaryLetters = 6;
constexpr const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The text of the current errno.
std::string SystemReason() {
    return std::strerror(errno);
}

// The process's file-creation mask.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// "0640"
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// "alice (uid 1000)", or "uid 1000" for a user the system does not know.
std::string UserText(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    const std::string number = "uid " + std::to_string(uid);
    return user != nullptr ? std::string(user->pw_name) + " (" + number + ")" : number;
}

// "group staff (gid 50)", or "gid 50".
std::string GroupText(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    const std::string number = "gid " + std::to_string(gid);
    return entry != nullptr ? "group " + std::string(entry->gr_name) + " (" + number + ")" : number;
}

// What kind of file a mode describes, for a refusal.
std::string FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// Splits a path into its directory ("." for a bare name) and its last name.
void SplitPath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        directory = ".";
        name = path;
    } else {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Follows symbolic links to the file that is really replaced: a link stays a
// link, and the record it points at is replaced in its own directory.
ReplacementTarget LocateTarget(const std::string& path) {
    ReplacementTarget target;
    target.shown = path;
    std::string real = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            const std::string reason = SystemReason();
            throw ReplacementError(path + ": not replaced: it is a symbolic link whose target cannot be reached (" +
                            reason + "); point the link at the record file, or name the file itself");
        }
        real = resolved;
        std::free(resolved);
        target.shown = path + " (a symbolic link to " + real + ")";
    }
    SplitPath(real, target.directory, target.name);
    if (target.name.empty() || target.name == "." || target.name == "..") {
        throw ReplacementError(path + ": not replaced: this names a directory, not a file");
    }
    if (::lstat(real.c_str(), &target.status) == 0) {
        target.exists = true;
    } else if (errno != ENOENT) {
        const std::string reason = SystemReason();
        throw ReplacementError(target.shown + ": not replaced: cannot look at it: " + reason);
    }
    return target;
}

// Whether this process may write to the file by its permissions. Root may
// write anything, so for root a file is read-only when it grants write
// permission to no one: someone made it so on purpose.
bool MayWrite(const std::string& path, const struct stat& status) {
    if (::geteuid() == 0) return (status.st_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == EROFS;
}

// The refusal of a file whose owner or group a new file cannot get.
std::string OwnerCannotBeKept(const ReplacementTarget& target, const std::string& reason) {
    return target.shown + ": not replaced: it belongs to " + UserText(target.status.st_uid) + ", " +
           GroupText(target.status.st_gid) + ", and this process (" + UserText(::geteuid()) +
           ") cannot give a new file that owner and group (" + reason +
           "), so the file would change hands; run as its owner or as root";
}

// Whether this process may give a new file the owner and group of the old
// one: root may; anyone else only their own files, in a group of theirs.
bool MayKeepOwner(const struct stat& status) {
    if (::geteuid() == 0) return true;
    if (status.st_uid != ::geteuid()) return false;
    if (status.st_gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    return std::find(groups.begin(), groups.begin() + (got > 0 ? got : 0), status.st_gid) !=
           groups.begin() + (got > 0 ? got : 0);
}

// The refusals that need no new file: what the file is rules out a faithful replacement.
void RefuseWhatCannotBeKept(const ReplacementTarget& target) {
    if (!target.exists) return;
    const struct stat& status = target.status;
    const std::string path = target.directory + "/" + target.name;
    if (!S_ISREG(status.st_mode)) {
        throw ReplacementError(target.shown + ": not replaced: it is " + FileKind(status.st_mode) +
                        ", and only a regular file can be replaced by a new one; name a regular file "
                        "instead (copying this one's content there first, if it is to be kept)");
    }
    if (status.st_nlink > 1) {
        throw ReplacementError(target.shown + ": not replaced: it has " + std::to_string(status.st_nlink) +
                        " hard links, and a new file would take the place of this name only, leaving the "
                        "other names on the old content; give this name a file of its own (cp " +
                        path + " " + path + ".own && mv " + path + ".own " + path +
                        ") or make the other names symbolic links to it, then run again");
    }
    if (!MayKeepOwner(status)) throw ReplacementError(OwnerCannotBeKept(target, std::strerror(EPERM)));
    if (!MayWrite(path, status)) {
        throw ReplacementError(target.shown + ": not replaced: it is read-only (mode " + ModeText(status.st_mode) +
                        ", owner " + UserText(status.st_uid) +
                        "), so it is protected from changes; if it is meant to change, make it writable "
                        "(chmod u+w " + path + ") and run again");
    }
}

// Six random letters and digits for a temporary name.
std::string RandomLetters() {
    static std::mt19937_64 generator = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::seed_seq seed{device(), device(), static_cast<unsigned>(::getpid()), static_cast<unsigned>(now)};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) letters += kLetters[pick(generator)];
    return letters;
}

// The temporary-name prefix for a file name: ".calibration.rec.spektrel-update-".
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + kTemporaryMarker;
}

// --- Removal of a named temporary when a signal ends the process ----------
//
// The handler may use only async-signal-safe calls: it unlinks the one name
// recorded here (relative to an open directory descriptor), restores the
// default action and raises the signal again, so that the process ends as it
// would have without the handler (same signal, same status for the parent).

volatile sig_atomic_t temporaryArmed = 0;
int temporaryDirectory = -1;
char temporaryName[NAME_MAX + 1];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryAndReraise(int signalNumber) {
    if (temporaryArmed) ::unlinkat(temporaryDirectory, temporaryName, 0);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Records the name the handler removes; the name is complete before it is armed.
void ArmTemporaryRemoval(int directory, const std::string& name) {
    temporaryArmed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryDirectory = directory;
    std::snprintf(temporaryName, sizeof temporaryName, "%s", name.c_str());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryArmed = 1;
}

void DisarmTemporaryRemoval() {
    temporaryArmed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Holds the handlers for the length of one replacement; a signal that the
// caller ignores (nohup) stays ignored.
class SignalCleanup {
public:
    SignalCleanup() {
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            struct sigaction previous {};
            ::sigaction(kCleanupSignals[i], nullptr, &previous);
            installed_[i] = previous.sa_handler != SIG_IGN;
            if (!installed_[i]) continue;
            struct sigaction action {};
            action.sa_handler = RemoveTemporaryAndReraise;
            sigfillset(&action.sa_mask);
            ::sigaction(kCleanupSignals[i], &action, &previous_[i]);
        }
    }
    ~SignalCleanup() {
        DisarmTemporaryRemoval();
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            if (installed_[i]) ::sigaction(kCleanupSignals[i], &previous_[i], nullptr);
        }
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    bool installed_[std::size(kCleanupSignals)] = {};
    struct sigaction previous_[std::size(kCleanupSignals)] {};
};

// --- The new file ------------------------------------------------------------

// Where O_TMPFILE is unsupported (kernel or file system) the open fails with one of these.
bool UnnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

// The named-temporary way of systems without unnamed files, chosen at build
// time for its tests on a system that has them: host/CMakeLists.txt builds a
// test-only copy of this file with SPEKTREL_HOST_NAMED_TEMPORARIES_ONLY, which
// is never installed.
#ifdef SPEKTREL_HOST_NAMED_TEMPORARIES_ONLY
constexpr bool kNamedTemporariesOnly = true;
#else
constexpr bool kNamedTemporariesOnly = false;
#endif

}  // namespace

// One replacement in progress: the directory, the new file and, once it has
// one, the new file's name. Whatever has not been renamed over the old file
// is removed when the replacement ends, by failure or by a signal.
class Replacement::Steps {
public:
    Steps(const ReplacementTarget& target, bool lastRenameWins) : lastRenameWins(lastRenameWins), target_(target) {
        directory_ = ::open(target.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory_ < 0) Fail("cannot open its directory");
    }
    ~Steps() {
        if (!temporary_.empty()) ::unlinkat(directory_, temporary_.c_str(), 0);
        DisarmTemporaryRemoval();
        if (file_ >= 0) ::close(file_);
        if (directory_ >= 0) ::close(directory_);
    }
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;

    // A new file in the target's directory: unnamed where the system allows,
    // so that a killed process leaves nothing behind.
    void Create() {
#ifdef O_TMPFILE
        if (!kNamedTemporariesOnly) {
            file_ = ::openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (file_ >= 0) return;
            if (!UnnamedFilesUnsupported(errno)) FailNoTemporary();
        }
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryPrefix(target_.name) + RandomLetters();
            ArmTemporaryRemoval(directory_, name);
            temporary_ = name;
            file_ = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (file_ >= 0) return;
            temporary_.clear();
            DisarmTemporaryRemoval();
            if (errno != EEXIST) break;
        }
        FailNoTemporary();
    }

    // The old file's owner, group and mode on the new file; a new record gets
    // the usual permissions.
    void KeepOwnerAndMode() {
        if (!target_.exists) {
            if (::fchmod(file_, 0666 & ~CurrentUmask()) != 0) Fail("cannot set the new file's permissions");
            return;
        }
        const struct stat& old = target_.status;
        struct stat created {};
        if (::fstat(file_, &created) != 0) Fail("cannot look at the new file");
        if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) &&
            ::fchown(file_, old.st_uid, old.st_gid) != 0) {
            const std::string reason = SystemReason();
            throw ReplacementError(OwnerCannotBeKept(target_, reason));
        }
        // After the chown, which clears set-user-id and set-group-id bits.
        if (::fchmod(file_, old.st_mode & 07777) != 0) Fail("cannot give the new file the old one's permissions");
    }

    // Writes bytes at the end of the new file.
    void Write(const void* bytes, std::size_t size) {
        if (!WriteAll(file_, static_cast<const char*>(bytes), size)) Fail("cannot write the new file");
    }

    // Brings the new file to the disk before it gets its place.
    void Flush() {
        if (::fsync(file_) != 0) Fail("cannot flush the new file to disk");
    }

    // Refuses when another program replaced or removed the file since it was looked at.
    void RefuseIfSwappedMeanwhile() {
        struct stat now {};
        const bool existsNow = ::fstatat(directory_, target_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (existsNow != target_.exists ||
            (existsNow && (now.st_dev != target_.status.st_dev || now.st_ino != target_.status.st_ino))) {
            throw ReplacementError(target_.shown +
                            ": not replaced: another program replaced or removed it while this update ran; "
                            "run the update again");
        }
    }

    // Gives an unnamed file its temporary name, only now, just before the
    // rename: a kill can leave it behind only in the instant between the two.
    void Name() {
        if (!temporary_.empty()) return;
#ifdef O_TMPFILE
        const std::string self = "/proc/self/fd/" + std::to_string(file_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryPrefix(target_.name) + RandomLetters();
            ArmTemporaryRemoval(directory_, name);
            temporary_ = name;
            if (::linkat(AT_FDCWD, self.c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
            // Without /proc, linking by descriptor works for a process that may.
            if (errno == ENOENT && ::linkat(file_, "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) return;
            temporary_.clear();
            DisarmTemporaryRemoval();
            if (errno != EEXIST) break;
        }
#endif
        Fail("cannot give the new file a name in its directory");
    }

    // Renames the new file over the old one and brings the rename to the disk;
    // a warning when the directory could not be flushed.
    std::string Commit() {
        if (::renameat(directory_, temporary_.c_str(), directory_, target_.name.c_str()) != 0) {
            Fail("cannot rename the new file over the old one");
        }
        temporary_.clear();
        DisarmTemporaryRemoval();
        // Closed only now, so that nothing stands between the naming and the
        // rename; after the fsync the close has nothing left to report.
        ::close(file_);
        file_ = -1;
        // The rename reaches the disk only with the directory.
        if (::fsync(directory_) != 0) {
            return target_.shown + ": replaced, but its directory could not be flushed to disk (" + SystemReason() +
                   "); a crash now may bring back the old content";
        }
        return std::string();
    }

private:
    // The errno of the failed call, read before anything else can change it.
    [[noreturn]] void Fail(const char* what, bool noTemporary = false) {
        const std::string reason = SystemReason();
        const char* untouched = target_.exists ? " (the old file is unchanged)" : " (no file was made)";
        throw ReplacementError(target_.shown + ": not replaced: " + what + ": " + reason + untouched, noTemporary);
    }
    [[noreturn]] void FailNoTemporary() { Fail("cannot create a new file in its directory", true); }

public:
    // Whether a file another program replaced meanwhile is overwritten rather than refused.
    const bool lastRenameWins;

private:
    // First, so that the handlers are in place before any name exists that
    // they must remove, and go last.
    const SignalCleanup signalCleanup_;
    ReplacementTarget target_;
    int directory_ = -1;
    int file_ = -1;
    std::string temporary_;  // the new file's name while it has one
};

// The checks that need no new file.
ReplacementTarget CheckReplaceable(const std::string& path) {
    ReplacementTarget target = LocateTarget(path);
    RefuseWhatCannotBeKept(target);
    return target;
}

// Checks, then an unnamed (or named) file beside the target with the old
// owner and mode. The handlers are in place before any name exists that they
// must remove, and stay until the replacement ends.
Replacement::Replacement(const std::string& path, bool lastRenameWins)
    : steps_(nullptr) {
    const ReplacementTarget target = CheckReplaceable(path);
    steps_ = new Steps(target, lastRenameWins);
    try {
        steps_->Create();
        steps_->KeepOwnerAndMode();
    } catch (...) {
        delete steps_;
        throw;
    }
}

Replacement::~Replacement() {
    delete steps_;
}

void Replacement::Write(const void* bytes, std::size_t size) {
    steps_->Write(bytes, size);
}

// fsync, a name at the last moment, rename, fsync of the directory.
std::string Replacement::Commit() {
    steps_->Flush();
    if (!steps_->lastRenameWins) steps_->RefuseIfSwappedMeanwhile();
    steps_->Name();
    return steps_->Commit();
}

std::string ReplaceFileKeepingWhatItIs(const std::string& path, const std::string& bytes) {
    Replacement replacement(path, false);
    replacement.Write(bytes.data(), bytes.size());
    return replacement.Commit();
}

// Names that only these replacements give, in the target's directory.
std::vector<std::string> FindUnfinishedReplacements(const std::string& path) {
    std::string directory, name;
    try {
        const ReplacementTarget target = LocateTarget(path);
        directory = target.directory;
        name = target.name;
    } catch (const ReplacementError&) {
        SplitPath(path, directory, name);
    }
    std::vector<std::string> found;
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return found;
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() != prefix.size() + kTemporaryLetters || entryName.compare(0, prefix.size(), prefix) != 0)
            continue;
        const bool letters = std::all_of(entryName.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                                         entryName.end(),
                                         [](char c) { return std::strchr(kLetters, c) != nullptr && c != '\0'; });
        if (letters) found.push_back(directory == "/" ? "/" + entryName : directory + "/" + entryName);
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

#else
// Windows keeps owners, modes and links another way (ACLs, no rename over an
// open file): this build reads records but does not replace files yet, and
// says so instead of writing them less safely.

namespace {
[[noreturn]] void Unsupported(const std::string& path) {
    throw ReplacementError(path + ": not replaced: this build of the host layer cannot replace files on Windows "
                           "(the old file is unchanged)");
}
}  // namespace

ReplacementTarget CheckReplaceable(const std::string& path) {
    Unsupported(path);
}

class Replacement::Steps {};

Replacement::Replacement(const std::string& path, bool) : steps_(nullptr) {
    Unsupported(path);
}

Replacement::~Replacement() = default;

void Replacement::Write(const void*, std::size_t) {}

std::string Replacement::Commit() {
    return std::string();
}

std::string ReplaceFileKeepingWhatItIs(const std::string& path, const std::string&) {
    Unsupported(path);
}

std::vector<std::string> FindUnfinishedReplacements(const std::string&) {
    return {};
}
#endif

}  // namespace spektrel::host

// --- The C interface ---------------------------------------------------------

struct SpektrelHostReplacement {
    spektrel::host::Replacement replacement;
    bool failed = false;
    SpektrelHostReplacement(const char* path, bool lastRenameWins) : replacement(path, lastRenameWins) {}
};

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_check_replaceable(const char* path, char* message,
                                                                     size_t message_size) {
    using namespace spektrel::host;
    if (path == nullptr) return SPEKTREL_HOST_REFUSED;
    return Guarded(message, message_size, [&] {
        CheckReplaceable(path);
        return std::string();
    });
}

extern "C" SPEKTREL_HOST_API SpektrelHostReplacement* spektrel_host_replacement_begin(
    const char* path, uint32_t flags, int32_t* status, char* message, size_t message_size) {
    using namespace spektrel::host;
    int32_t outcome = SPEKTREL_HOST_REFUSED;
    SpektrelHostReplacement* replacement = nullptr;
    if (path != nullptr) {
        try {
            replacement = new SpektrelHostReplacement(path, (flags & SPEKTREL_HOST_LAST_RENAME_WINS) != 0);
            outcome = SPEKTREL_HOST_ACCEPTED;
            PutMessage(message, message_size, "");
        } catch (const ReplacementError& error) {
            outcome = error.NoTemporary() ? SPEKTREL_HOST_NO_TEMPORARY : SPEKTREL_HOST_REFUSED;
            PutMessage(message, message_size, error.what());
        } catch (const std::bad_alloc&) {
            PutMessage(message, message_size, "out of memory");
        } catch (const std::exception& error) {
            PutMessage(message, message_size, error.what());
        }
    }
    if (status != nullptr) *status = outcome;
    return replacement;
}

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_replacement_write(SpektrelHostReplacement* replacement,
                                                                     const void* bytes, size_t size, char* message,
                                                                     size_t message_size) {
    using namespace spektrel::host;
    if (replacement == nullptr || replacement->failed) return SPEKTREL_HOST_REFUSED;
    const int32_t status = Guarded(message, message_size, [&] {
        replacement->replacement.Write(bytes, size);
        return std::string();
    });
    if (status == SPEKTREL_HOST_REFUSED) replacement->failed = true;
    return status;
}

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_replacement_end(SpektrelHostReplacement* replacement,
                                                                   int32_t commit, char* message,
                                                                   size_t message_size) {
    using namespace spektrel::host;
    if (replacement == nullptr) return SPEKTREL_HOST_REFUSED;
    int32_t status = SPEKTREL_HOST_ACCEPTED;
    if (commit != 0) {
        status = replacement->failed ? SPEKTREL_HOST_REFUSED
                                     : Guarded(message, message_size, [&] { return replacement->replacement.Commit(); });
    }
    delete replacement;
    return status;
}
