/*
 * Wraps the C handles of the standards library in objects that free them and turns its status
 * codes into the tool's exceptions. A store must be open before a standard can be read from it,
 * and both go through the same status check. The option helpers prepare what comes from the
 * command line: where the library is, how long to wait for it, and which illuminant set a standard
 * carries.
 */
#include "commands/standards_store.h"

#include <CLI/CLI.hpp>

#include <cmath>

#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "spektrel.h"

namespace spektrel::cli {

// The parser writes into options when it parses, so options must outlive the command. Without
// --library the path stays as it was, and an empty one selects the default library.
void AddLibraryOptions(CLI::App& command, LibraryOptions& options, bool withLibrary) {
    if (withLibrary) {
        command.add_option("--library", options.path,
                           "The standards library file (default: $XDG_DATA_HOME/spektrel/standards.db, else "
                           "~/.local/share/spektrel/standards.db)");
    }
    command.add_option("--wait", options.waitSeconds,
                       "Seconds to wait for another process that is writing the library")
        ->capture_default_str();
}

namespace {

// The library's default file, or a DataError when the environment names no place for it.
std::string DefaultLibrary(bool create) {
    const std::string path = spektrel_qc_standards_default_path(create ? 1 : 0);
    if (path.empty()) {
        throw DataError("no place for the standards library: set XDG_DATA_HOME or HOME (or a folder that can be "
                        "made there), or give --library PATH");
    }
    return path;
}

}  // namespace

StandardsStore::StandardsStore(const LibraryOptions& options, bool create) {
    // Written as a negated comparison so that NaN is refused too. The upper bound keeps the
    // milliseconds within an int: 86400 s is 86,400,000 ms.
    if (!(options.waitSeconds >= 0.0) || options.waitSeconds > 86400.0) {
        throw UsageError("--wait: " + ShortestFloat(static_cast<float>(options.waitSeconds)) +
                         " is not a number of seconds from 0 to 86400");
    }
    path_ = options.path.empty() ? DefaultLibrary(create) : options.path;
    // 0 ms would be the library's default; the least wait is 1 ms.
    const int waitMs = std::max(1, static_cast<int>(std::lround(options.waitSeconds * 1000.0)));
    handle_ = spektrel_qc_standards_open(path_.c_str(), create ? 1 : 0, waitMs);
    if (handle_ == nullptr) throw DataError("out of memory");
    try {
        Check(spektrel_qc_standards_status(handle_));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        spektrel_qc_standards_close(handle_);
        throw;
    }
}

StandardsStore::~StandardsStore() {
    spektrel_qc_standards_close(handle_);
}

// The message is read from the handle, so call this before anything else uses the handle.
void StandardsStore::Check(int status) {
    if (status == SPEKTREL_QC_STANDARDS_OK) return;
    const std::string message = spektrel_qc_standards_message(handle_);
    switch (status) {
        case SPEKTREL_QC_STANDARDS_NOT_FOUND:
        case SPEKTREL_QC_STANDARDS_BAD_OPTION:
            throw UsageError(message);
        default:
            throw DataError(message);
    }
}

std::vector<std::string> StandardsStore::Names() {
    const long count = spektrel_qc_standards_list(handle_);
    // A negative count means the listing failed; zero is an empty library and gives an empty list.
    if (count < 0) Check(spektrel_qc_standards_status(handle_));
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i) names.push_back(spektrel_qc_standards_listed_name(handle_, i));
    return names;
}

StoredStandard::StoredStandard(StandardsStore& store, const std::string& name)
    : standard_(spektrel_qc_standards_get(store.Handle(), name.c_str())) {
    // A null result is explained by the store's status: an unknown name becomes a UsageError,
    // other faults a DataError.
    if (standard_ == nullptr) store.Check(spektrel_qc_standards_status(store.Handle()));
}

StoredStandard::~StoredStandard() {
    spektrel_qc_stored_free(standard_);
}

std::string StoredStandard::Text(int field) const {
    return spektrel_qc_stored_text(standard_, field);
}

std::array<float, SPEKTREL_QC_STANDARDS_BANDS> StoredStandard::Spectrum() const {
    std::array<float, SPEKTREL_QC_STANDARDS_BANDS> values{};
    const float* spectrum = spektrel_qc_stored_spectrum(standard_);
    std::copy(spectrum, spectrum + values.size(), values.begin());
    return values;
}

// With observer "10", the list "D65,A/2" becomes "D65/10,A/2". The observer is checked first, so a
// bad one is refused even if every item names its own. Repeated items are kept.
std::string IlluminantSetOption(const std::string& list, const std::string& observer) {
    const std::string defaultObserver = ObserverDegrees(ObserverByDegrees(observer));
    std::vector<std::string> items;
    for (const std::string& raw : Split(list, ',')) {
        std::string name = Trim(raw);
        std::string degrees = defaultObserver;
        if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
            // The degrees are taken before name is cut at the slash, as the cut discards them.
            degrees = ObserverDegrees(ObserverByDegrees(Trim(name.substr(slash + 1))));
            name = Trim(name.substr(0, slash));
        }
        const int32_t id = IlluminantByName(name);
        if (id == SPEKTREL_ILLUMINANT_USER) {
            throw UsageError("--illuminant: a standard cannot carry USER: its spectral power is not in the library");
        }
        // Writes the proper name rather than the typed one, so case and aliases make no difference
        // to sets that are later compared as text.
        items.push_back(IlluminantName(id) + "/" + degrees);
    }
    if (items.empty()) throw UsageError("--illuminant: no illuminant given");
    return Join(items, ",");
}

}  // namespace spektrel::cli
