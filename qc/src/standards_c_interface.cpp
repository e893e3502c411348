// The C interface of the standards library: handles over StandardsLibrary,
// every fault caught and kept as a status and a message.
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "spektrel_qc_standards.h"
#include "standards_library.h"

using spektrel::qc::AddOptions;
using spektrel::qc::StandardsError;
using spektrel::qc::StandardsLibrary;

// Turns calls on a C++ standards library into C functions that return statuses, copies and
// borrowed pointers, so that no StandardsError reaches the host. Opening gives a handle even when
// the library could not be opened; the host reads its status and message, and must close it either
// way. Calls that work on the library pass through Guard, which resets and then sets that status
// and message. Lists, texts and exports stay in the handle, so a pointer read from them lasts only
// until a later call replaces them or the handle is closed. A recording borrows its library
// handle, so it must be freed before that handle is closed.
struct spektrel_qc_standards {
    std::string path;
    std::unique_ptr<StandardsLibrary> library;
    int status = SPEKTREL_QC_STANDARDS_OK;
    std::string message;
    std::vector<std::string> listed;
    std::vector<std::string> added;
    std::vector<std::string> warnings;
    std::string exported;
};

// One standard as read from the library, owned by the host until spektrel_qc_stored_free. The
// stored accessors return pointers into it, so they end with it.
struct spektrel_qc_stored_standard {
    spektrel::qc::StoredStandard standard;
    std::string format;
};

// One run of verdicts on its way into the library. Verdicts gather here, move to the run in
// batches, and belong to the library's history only once the run is committed; freeing the
// recording drops what was not.
struct spektrel_qc_recording {
    // Borrowed, not owned: adding, committing and freeing all reach the library through it.
    spektrel_qc_standards* owner = nullptr;
    std::int64_t run = 0;  // 0: not begun in the library (it was not open)
    // Taken when the recording begins and passed to each commit, so several runs committed from
    // one recording carry the same time and batch.
    std::string time;
    std::string batch;
    // Verdicts not yet handed to the library: at most kRecordingBuffer.
    std::vector<spektrel::qc::RecordedVerdict> verdicts;
    // A copy of the fault of the last call on this recording, since the owner's message is
    // overwritten by the next guarded call made for anything else.
    std::string message;
};

// Verdicts a recording gathers before it hands them on, so that memory stays
// bounded whatever the size of the run.
constexpr std::size_t kRecordingBuffer = 1024;

// A history read in one go and owned by the host until spektrel_qc_history_free; entries and
// columns are then picked from it by index without going back to the library.
struct spektrel_qc_history {
    spektrel::qc::History history;
};

namespace {

// Stands in for a missing text, so the accessors that use it give the host a readable string where
// they would otherwise have to give null.
const char* const kEmpty = "";

// Runs `body` for the handle, keeping its fault; the status.
template <typename Body>
int Guard(spektrel_qc_standards* handle, Body&& body) {
    // Without a handle there is nowhere to keep a message, so the status returned is all the
    // caller learns.
    if (handle == nullptr) return SPEKTREL_QC_STANDARDS_INVALID;
    // Reset before the work, so status and message describe the latest guarded call and not an
    // earlier failure.
    handle->status = SPEKTREL_QC_STANDARDS_OK;
    handle->message.clear();
    try {
        // A handle whose open failed has no library. Any guarded call on it replaces the reason
        // for that failure with this one, so a host should read the message right after opening.
        if (!handle->library) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, handle->path + ": the library is not open");
        }
        body(*handle->library);
    } catch (const StandardsError& error) {
        handle->status = error.Status();
        handle->message = error.what();
    } catch (const std::bad_alloc&) {
        // This handler has to precede the one for std::exception, which is a base of bad_alloc and
        // would report a memory shortage as an I/O fault.
        handle->status = SPEKTREL_QC_STANDARDS_NO_MEMORY;
        handle->message = handle->path + ": out of memory";
    } catch (const std::exception& error) {
        handle->status = SPEKTREL_QC_STANDARDS_IO;
        handle->message = handle->path + ": " + error.what();
    }
    return handle->status;
}

// Null becomes an empty string, because building a std::string from null is undefined. Past this
// point an argument left out and an empty one look the same.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// Translates and checks the host's options. It throws on a bad value, so it has to be called where
// StandardsError is caught: inside a Guard body or the try of the options check.
AddOptions ToOptions(const spektrel_qc_standards_add_options* options) {
    AddOptions result;
    // No options at all means the defaults of AddOptions.
    if (options == nullptr) return result;
    result.illuminants = Text(options->illuminants);
    result.tolerances = Text(options->tolerances);
    // Scale 0 matches neither line and leaves the default, which lets the file decide; a value
    // outside 0 to 2 is refused below, and the half-filled result is dropped with the exception.
    if (options->scale == 1) result.scale = spektrel::readers::Scale::Percent;
    if (options->scale == 2) result.scale = spektrel::readers::Scale::Factor;
    if (options->scale < 0 || options->scale > 2) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_BAD_OPTION,
                             "scale " + std::to_string(options->scale) + " is not 0 (from the file), 1 (percent) or 2 (factor)");
    }
    result.colorSpecification = Text(options->color_specification);
    if (options->resample < 0 || options->resample > 2) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_BAD_OPTION,
                             "resample " + std::to_string(options->resample) + " is not 0 (default), 1 (point) or 2 (band)");
    }
    if (options->resample == 1) result.resample.rule = spektrel::readers::ResampleRule::Point;
    if (options->resample == 2) result.resample.rule = spektrel::readers::ResampleRule::Band;
    // The separate flag tells an extension of 0 nm that was asked for from one that was not given,
    // in which case the default stays.
    if (options->has_extend != 0) {
        // Written as a negated range so that NaN is refused too: both comparisons are false for
        // it, and the negation makes the test true. 0 and 1000 themselves are accepted, -0.5 and
        // 1000.5 are not.
        if (!(options->extend_nm >= 0.0 && options->extend_nm <= 1000.0)) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_BAD_OPTION, "extend_nm is not a number of nm from 0 to 1000");
        }
        result.resample.extend = options->extend_nm;
    }
    result.source = Text(options->source);
    return result;
}

// Reads one entry of a kept list; an index past the end gives the empty text. With 3 items,
// indexes 0 to 2 give names and 3 gives "". The pointer holds until the list is changed.
template <typename Items>
const char* Item(const Items& items, std::size_t index) {
    return index < items.size() ? items[index].c_str() : kEmpty;
}

}  // namespace

extern "C" {

// Needs no handle, so a host can ask for the schema version before it opens any library.
SPEKTREL_QC_API int32_t spektrel_qc_standards_schema_version(void) {
    return spektrel::qc::CurrentSchemaVersion();
}

// Returns null only when the handle itself cannot be allocated. Any other failure comes back as a
// handle with a status, a message and no library, so a non-null result does not mean that the
// library is open.
SPEKTREL_QC_API spektrel_qc_standards* spektrel_qc_standards_open(const char* path, int create, int busy_timeout_ms) {
    auto* handle = new (std::nothrow) spektrel_qc_standards;
    if (handle == nullptr) return nullptr;
    try {
        // Copied inside the try because the copy allocates and may throw, and set before the
        // library is opened so that later messages can name the path.
        handle->path = Text(path);
        if (handle->path.empty()) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, "no path of a standards library given");
        }
        handle->library = std::make_unique<StandardsLibrary>(handle->path, create != 0, busy_timeout_ms);
    } catch (const StandardsError& error) {
        handle->status = error.Status();
        handle->message = error.what();
    } catch (const std::bad_alloc&) {
        handle->status = SPEKTREL_QC_STANDARDS_NO_MEMORY;
        handle->message = "out of memory";
    } catch (const std::exception& error) {
        handle->status = SPEKTREL_QC_STANDARDS_IO;
        handle->message = handle->path + ": " + error.what();
    }
    return handle;
}

SPEKTREL_QC_API void spektrel_qc_standards_close(spektrel_qc_standards* library) {
    delete library;
}

// Reports what the last guarded call or the opening left behind. Reading it changes nothing, so it
// can be asked repeatedly.
SPEKTREL_QC_API int spektrel_qc_standards_status(const spektrel_qc_standards* library) {
    return library ? library->status : SPEKTREL_QC_STANDARDS_INVALID;
}

// The text belongs to the handle and is overwritten by the next guarded call; a host that wants to
// keep it must copy it.
SPEKTREL_QC_API const char* spektrel_qc_standards_message(const spektrel_qc_standards* library) {
    return library ? library->message.c_str() : "no library handle";
}

SPEKTREL_QC_API const char* spektrel_qc_standards_path(const spektrel_qc_standards* library) {
    return library ? library->path.c_str() : kEmpty;
}

// Checks options without a library, so a host can refuse them before it opens or creates one. The
// same ToOptions serves the adding calls, which keeps the two in agreement on ranges.
SPEKTREL_QC_API int spektrel_qc_standards_check_options(const spektrel_qc_standards_add_options* options,
                                                       const char** message) {
    // One text per thread: the message returned lasts until the next check on the same thread, and
    // checks on other threads do not disturb it.
    thread_local std::string text;
    text.clear();
    int status = SPEKTREL_QC_STANDARDS_OK;
    try {
        const AddOptions checked = ToOptions(options);
        // The illuminants are checked first, because the tolerances are checked against the result
        // of that check.
        spektrel::qc::CheckTolerances(checked.tolerances, spektrel::qc::CheckIlluminantSet(checked.illuminants));
    } catch (const StandardsError& error) {
        status = error.Status();
        text = error.what();
    } catch (const std::bad_alloc&) {
        status = SPEKTREL_QC_STANDARDS_NO_MEMORY;
    }
    // Set on success too, where it points to an empty text. When memory ran out the text is also
    // empty, and only the status tells the two apart.
    if (message) *message = text.c_str();
    return status;
}

SPEKTREL_QC_API int spektrel_qc_standards_add_file(spektrel_qc_standards* library, const char* path,
                                                  const spektrel_qc_standards_add_options* options) {
    // Emptied before the guarded call, so that after a failed add the lists are empty and do not
    // show the names and warnings of an earlier one.
    if (library) {
        library->added.clear();
        library->warnings.clear();
    }
    return Guard(library, [&](StandardsLibrary& standards) {
        // The options are converted within the guarded body, so a bad option ends as a status and
        // message like any fault of the file.
        spektrel::qc::AddResult result = standards.AddFile(Text(path), ToOptions(options));
        library->added = std::move(result.names);
        library->warnings = std::move(result.warnings);
    });
}

// Adds one spectrum under a name. No length is passed with the pointer, so the caller must supply
// as many values as AddSpectrum reads.
SPEKTREL_QC_API int spektrel_qc_standards_add_spectrum(spektrel_qc_standards* library, const char* name,
                                                      const float* spectrum,
                                                      const spektrel_qc_standards_add_options* options) {
    if (library) {
        library->added.clear();
        library->warnings.clear();
    }
    return Guard(library, [&](StandardsLibrary& standards) {
        if (spectrum == nullptr) throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, "no spectrum given");
        standards.AddSpectrum(Text(name), spectrum, ToOptions(options));
        // Reached only when the add did not throw, so the added list holds either this one name or
        // nothing.
        library->added.push_back(Text(name));
    });
}

// Counts what the last add brought in. Names are read by index below this count and expire when
// the next add starts.
SPEKTREL_QC_API size_t spektrel_qc_standards_added_count(const spektrel_qc_standards* library) {
    return library ? library->added.size() : 0;
}

SPEKTREL_QC_API const char* spektrel_qc_standards_added_name(const spektrel_qc_standards* library, size_t index) {
    return library ? Item(library->added, index) : kEmpty;
}

SPEKTREL_QC_API size_t spektrel_qc_standards_warning_count(const spektrel_qc_standards* library) {
    return library ? library->warnings.size() : 0;
}

SPEKTREL_QC_API const char* spektrel_qc_standards_warning(const spektrel_qc_standards* library, size_t index) {
    return library ? Item(library->warnings, index) : kEmpty;
}

SPEKTREL_QC_API int spektrel_qc_standards_remove(spektrel_qc_standards* library, const char* name) {
    return Guard(library, [&](StandardsLibrary& standards) { standards.Remove(Text(name)); });
}

// Takes a snapshot of the names and returns how many, or -1 on failure, which keeps an empty
// library (0) apart from a fault. If reading the names throws, the previous snapshot stays in
// place.
SPEKTREL_QC_API long spektrel_qc_standards_list(spektrel_qc_standards* library) {
    const int status = Guard(library, [&](StandardsLibrary& standards) { library->listed = standards.Names(); });
    return status == SPEKTREL_QC_STANDARDS_OK ? static_cast<long>(library->listed.size()) : -1;
}

SPEKTREL_QC_API const char* spektrel_qc_standards_listed_name(const spektrel_qc_standards* library, size_t index) {
    return library ? Item(library->listed, index) : kEmpty;
}

// Returns a standard the host must free, or null with the reason in the library's status and
// message.
SPEKTREL_QC_API spektrel_qc_stored_standard* spektrel_qc_standards_get(spektrel_qc_standards* library, const char* name) {
    spektrel_qc_stored_standard* result = nullptr;
    Guard(library, [&](StandardsLibrary& standards) {
        // Owned by a unique_ptr until the read has succeeded; should Get throw, it is freed and
        // the result stays null.
        auto standard = std::make_unique<spektrel_qc_stored_standard>();
        standard->standard = standards.Get(Text(name));
        result = standard.release();
    });
    return result;
}

SPEKTREL_QC_API void spektrel_qc_stored_free(spektrel_qc_stored_standard* standard) {
    delete standard;
}

// Picks a text by field number. An unknown number gives the empty text, the same answer as a field
// that is empty.
SPEKTREL_QC_API const char* spektrel_qc_stored_text(const spektrel_qc_stored_standard* standard, int field) {
    if (standard == nullptr) return kEmpty;
    const spektrel::qc::StoredStandard& s = standard->standard;
    switch (field) {
        case SPEKTREL_QC_STORED_NAME: return s.name.c_str();
        case SPEKTREL_QC_STORED_SOURCE_FILE: return s.sourceFile.c_str();
        case SPEKTREL_QC_STORED_SOURCE_ID: return s.sourceId.c_str();
        case SPEKTREL_QC_STORED_SOURCE_NAME: return s.sourceName.c_str();
        case SPEKTREL_QC_STORED_ADDED_AT: return s.addedAt.c_str();
        case SPEKTREL_QC_STORED_ILLUMINANTS: return s.illuminants.c_str();
        case SPEKTREL_QC_STORED_TOLERANCES: return s.tolerances.c_str();
        case SPEKTREL_QC_STORED_FORMAT: return s.sourceFormat.c_str();
        default: return kEmpty;
    }
}

SPEKTREL_QC_API size_t spektrel_qc_stored_source_line(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.sourceLine : 0;
}

SPEKTREL_QC_API const float* spektrel_qc_stored_spectrum(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.spectrum.data() : nullptr;
}

// Taken from the native values and meant for the wavelengths as well: the two arrays are read in
// parallel up to this one count.
SPEKTREL_QC_API size_t spektrel_qc_stored_native_count(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.nativeValues.size() : 0;
}

SPEKTREL_QC_API const double* spektrel_qc_stored_native_wavelengths(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.nativeWavelengths.data() : nullptr;
}

SPEKTREL_QC_API const double* spektrel_qc_stored_native_values(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.nativeValues.data() : nullptr;
}

// 1.0 without a standard, so that a caller dividing by it neither divides by zero nor changes a
// value.
SPEKTREL_QC_API double spektrel_qc_stored_native_divisor(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.nativeDivisor : 1.0;
}

SPEKTREL_QC_API size_t spektrel_qc_stored_verdict_count(const spektrel_qc_stored_standard* standard) {
    return standard ? standard->standard.verdictCount : 0;
}

SPEKTREL_QC_API const char* spektrel_qc_standards_export(spektrel_qc_standards* library, const char* name,
                                                        int format, size_t* size) {
    const int status = Guard(library, [&](StandardsLibrary& standards) {
        // Checked before any standard is read, because the choice of writer further down treats
        // everything that is not CxF3 as CGATS.
        if (format != SPEKTREL_QC_STANDARDS_EXPORT_CGATS && format != SPEKTREL_QC_STANDARDS_EXPORT_CXF3) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_BAD_OPTION,
                                 "export format " + std::to_string(format) + " is not one this library writes");
        }
        std::vector<spektrel::qc::StoredStandard> chosen;
        // Only null asks for the whole library; an empty name is looked up like any other.
        if (name != nullptr) {
            chosen.push_back(standards.Get(name));
        } else {
            for (const std::string& each : standards.Names()) chosen.push_back(standards.Get(each));
            // An empty library is reported as a fault, so the host does not get a document without
            // standards.
            if (chosen.empty()) {
                throw StandardsError(SPEKTREL_QC_STANDARDS_NOT_FOUND,
                                     library->path + ": the library holds no standards to export");
            }
        }
        const std::string description =
            name != nullptr ? "Standard " + std::string(name) : "Standards of " + library->path;
        // Kept in the handle so that the returned pointer outlives this call; the next successful
        // export replaces it.
        library->exported = format == SPEKTREL_QC_STANDARDS_EXPORT_CXF3
                                ? spektrel::qc::StandardsToCxf3(chosen, description)
                                : spektrel::qc::StandardsToCgats(chosen, description);
    });
    if (status != SPEKTREL_QC_STANDARDS_OK) return nullptr;
    // The length without the closing null character. It is written only on success, so after a
    // null result the caller's variable is unchanged.
    if (size) *size = library->exported.size();
    return library->exported.c_str();
}

// Null comes back only without a library handle or when setting up the recording fails. If the run
// cannot be begun, the recording still comes back with run 0 and the reason as its message.
SPEKTREL_QC_API spektrel_qc_recording* spektrel_qc_standards_begin_recording(spektrel_qc_standards* library,
                                                                            const char* batch) {
    if (library == nullptr) return nullptr;
    auto* recording = new (std::nothrow) spektrel_qc_recording;
    if (recording == nullptr) return nullptr;
    try {
        recording->owner = library;
        recording->time = spektrel::qc::UtcNow();
        recording->batch = Text(batch);
        Guard(library, [&](StandardsLibrary& standards) { recording->run = standards.BeginRun(); });
        recording->message = library->message;
    } catch (...) {
        delete recording;
        return nullptr;
    }
    return recording;
}

// Checks and buffers one verdict, handing the buffer on when it is full. With 2500 verdicts the
// 1024th and the 2048th call each write a batch, and the last 452 wait for the commit.
SPEKTREL_QC_API int spektrel_qc_recording_add(spektrel_qc_recording* recording, const char* standard,
                                             const char* sample_id, const char* sample_name,
                                             const char* sample_file, const char* verdict,
                                             const char* failed_bound, size_t count, const char* const* columns,
                                             const double* values) {
    if (recording == nullptr) return SPEKTREL_QC_STANDARDS_INVALID;
    recording->message.clear();
    try {
        spektrel::qc::RecordedVerdict entry;
        entry.standard = Text(standard);
        entry.sampleId = Text(sample_id);
        entry.sampleName = Text(sample_name);
        entry.sampleFile = Text(sample_file);
        entry.verdict = Text(verdict);
        entry.failedBound = Text(failed_bound);
        if (count > 0 && (columns == nullptr || values == nullptr)) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, "differences counted but not given");
        }
        for (size_t i = 0; i < count; ++i) entry.values.emplace_back(Text(columns[i]), values[i]);
        // Checked before it is buffered, so a refused verdict is reported by the call that brought
        // it and does not spoil the batch it would have joined.
        spektrel::qc::CheckVerdict(entry);
        recording->verdicts.push_back(std::move(entry));
        if (recording->verdicts.size() >= kRecordingBuffer) {
            const int status = Guard(recording->owner, [&](StandardsLibrary& standards) {
                if (recording->run == 0) throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, "the recording was not begun");
                standards.AddToRun(recording->run, recording->verdicts);
            });
            // Emptied whether or not the hand-over succeeded, which keeps the buffer within its
            // limit even while the library goes on failing.
            recording->verdicts.clear();
            recording->message = recording->owner->message;
            return status;
        }
        return SPEKTREL_QC_STANDARDS_OK;
    } catch (const StandardsError& error) {
        recording->message = error.what();
        return error.Status();
    } catch (const std::bad_alloc&) {
        recording->message = "out of memory";
        return SPEKTREL_QC_STANDARDS_NO_MEMORY;
    }
}

// Hands over the verdicts still buffered, then makes the run part of the history. The order
// matters: after CommitRun the run is closed to these verdicts.
SPEKTREL_QC_API int spektrel_qc_recording_commit(spektrel_qc_recording* recording) {
    if (recording == nullptr) return SPEKTREL_QC_STANDARDS_INVALID;
    const int status = Guard(recording->owner, [&](StandardsLibrary& standards) {
        if (recording->run == 0) throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, "the recording was not begun");
        standards.AddToRun(recording->run, recording->verdicts);
        // Cleared as soon as the run holds them. If the commit itself then fails, a second attempt
        // does not add them twice.
        recording->verdicts.clear();
        standards.CommitRun(recording->run, recording->time, recording->batch);
        recording->run = standards.BeginRun();  // what is added next is another run
    });
    recording->message = recording->owner->message;
    return status;
}

SPEKTREL_QC_API const char* spektrel_qc_recording_message(const spektrel_qc_recording* recording) {
    return recording ? recording->message.c_str() : kEmpty;
}

// Drops the open run, including the one begun after a commit. It looks into the owner to do so,
// which is why the library handle must still exist.
SPEKTREL_QC_API void spektrel_qc_recording_free(spektrel_qc_recording* recording) {
    if (recording != nullptr && recording->run != 0 && recording->owner != nullptr && recording->owner->library) {
        recording->owner->library->DropRun(recording->run);
    }
    delete recording;
}

// Reads the verdicts recorded for one standard. Null means failure, explained by the library's
// status and message.
SPEKTREL_QC_API spektrel_qc_history* spektrel_qc_standards_history(spektrel_qc_standards* library, const char* name) {
    spektrel_qc_history* result = nullptr;
    Guard(library, [&](StandardsLibrary& standards) {
        auto history = std::make_unique<spektrel_qc_history>();
        history->history = standards.HistoryOf(Text(name));
        result = history.release();
    });
    return result;
}

SPEKTREL_QC_API void spektrel_qc_history_free(spektrel_qc_history* history) {
    delete history;
}

SPEKTREL_QC_API size_t spektrel_qc_history_count(const spektrel_qc_history* history) {
    return history ? history->history.entries.size() : 0;
}

SPEKTREL_QC_API const char* spektrel_qc_history_text(const spektrel_qc_history* history, size_t index, int field) {
    if (history == nullptr || index >= history->history.entries.size()) return kEmpty;
    const spektrel::qc::History::Entry& entry = history->history.entries[index];
    switch (field) {
        case SPEKTREL_QC_HISTORY_TIME: return entry.time.c_str();
        case SPEKTREL_QC_HISTORY_BATCH: return entry.batch.c_str();
        case SPEKTREL_QC_HISTORY_SAMPLE_ID: return entry.sampleId.c_str();
        case SPEKTREL_QC_HISTORY_SAMPLE_NAME: return entry.sampleName.c_str();
        case SPEKTREL_QC_HISTORY_SAMPLE_FILE: return entry.sampleFile.c_str();
        case SPEKTREL_QC_HISTORY_VERDICT: return entry.verdict.c_str();
        case SPEKTREL_QC_HISTORY_FAILED_BOUND: return entry.failedBound.c_str();
        default: return kEmpty;
    }
}

// The columns are shared by the whole history: a column index means the same difference in every
// entry.
SPEKTREL_QC_API size_t spektrel_qc_history_column_count(const spektrel_qc_history* history) {
    return history ? history->history.columns.size() : 0;
}

SPEKTREL_QC_API const char* spektrel_qc_history_column(const spektrel_qc_history* history, size_t column) {
    return history ? Item(history->history.columns, column) : kEmpty;
}

// NaN answers an index out of range, since any ordinary number could be a real difference. Reading
// relies on each entry holding a value for every column of the history.
SPEKTREL_QC_API double spektrel_qc_history_value(const spektrel_qc_history* history, size_t index, size_t column) {
    if (history == nullptr || index >= history->history.entries.size() ||
        column >= history->history.columns.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return history->history.entries[index].values[column];
}

}  // extern "C"
