// The standards library as the tool's commands use it: the file of
// --library (or the user's default), opened through the QC library's C
// interface, its faults as the tool's errors.
#ifndef SPEKTREL_CLI_STANDARDS_STORE_H
#define SPEKTREL_CLI_STANDARDS_STORE_H

#include <array>
#include <string>
#include <vector>

#include "spektrel_qc_standards.h"

namespace CLI {
class App;
}

namespace spektrel::cli {

// --library and --wait as given.
struct LibraryOptions {
    std::string path;  // empty: the user's default library
    double waitSeconds = 10.0;
};

// Adds --library PATH and --wait SECONDS to a command.
void AddLibraryOptions(CLI::App& command, LibraryOptions& options, bool withLibrary = true);

// An open standards library. A fault of the file (missing, not ours, newer,
// damaged, read-only, locked) is a DataError saying what and how to go on;
// a name that is not in the library or an option the library cannot read is
// a UsageError.
class StandardsStore {
public:
    // `create`: a missing file is made (with the default library's folder).
    StandardsStore(const LibraryOptions& options, bool create);
    ~StandardsStore();
    StandardsStore(const StandardsStore&) = delete;
    StandardsStore& operator=(const StandardsStore&) = delete;

    spektrel_qc_standards* Handle() { return handle_; }
    const std::string& Path() const { return path_; }
    // Throws the tool's error for the handle's last status unless it is OK.
    void Check(int status);

    std::vector<std::string> Names();

private:
    std::string path_;
    spektrel_qc_standards* handle_ = nullptr;
};

// One standard read whole; freed with the object.
class StoredStandard {
public:
    StoredStandard(StandardsStore& store, const std::string& name);
    ~StoredStandard();
    StoredStandard(const StoredStandard&) = delete;
    StoredStandard& operator=(const StoredStandard&) = delete;

    std::string Text(int field) const;
    const spektrel_qc_stored_standard* Get() const { return standard_; }
    // The 36 reflectance factors.
    std::array<float, SPEKTREL_QC_STANDARDS_BANDS> Spectrum() const;

private:
    spektrel_qc_stored_standard* standard_ = nullptr;
};

// The illuminant set a standard carries, from --illuminant LIST and
// --observer: "D65,A/2" with the observer for items without one; each name
// checked as the colour commands check it. UsageError otherwise.
std::string IlluminantSetOption(const std::string& list, const std::string& observer);

}  // namespace spektrel::cli

#endif
