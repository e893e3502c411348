// Replacing a record file by a new one without ever tearing it and without
// changing what the file was: its owner, group, mode and its one name.
#ifndef SPEKTREL_CLI_FILE_REPLACEMENT_H
#define SPEKTREL_CLI_FILE_REPLACEMENT_H

#include <string>
#include <vector>

namespace spektrel::cli {

// Replaces the file's content so that the file holds the old or the new
// bytes at every instant, never a mixture; the new file keeps the old one's
// owner, group and mode (a file that does not exist yet is created with
// 0666 minus the umask). A symbolic link is followed: its final target is
// replaced in the target's own directory and the link stays as it was.
//
// Refused with a DataError that says why and how to go on, leaving the old
// file untouched: a file that is not a regular file, one that is read-only
// (no write permission for this process; with no write permission for
// anyone even for root), one with more than one hard link (replacing it
// would leave the other names on the old content), and one whose owner or
// group this process cannot give a new file. Any failure on the way (a full
// disk, a read-only directory) is a DataError too, with the old file intact
// and the temporary file removed; so it is on SIGINT, SIGTERM and SIGHUP,
// which remove the temporary file and then end the process as usual.
void ReplaceFileKeepingWhatItIs(const std::string& path, const std::string& bytes);

// The temporary files that replacements of this file left behind when their
// process was killed before the rename (SIGKILL, a power cut), by path: files
// in the directory of the file's final target named ".NAME.spektrel-update-"
// and six letters or digits. They are never deleted here: one of them may be
// the temporary of a replacement that is running right now.
std::vector<std::string> FindUnfinishedReplacements(const std::string& path);

}  // namespace spektrel::cli

#endif
