/**
 * @file spektrel_qc_standards.h
 * @brief The standards library: standards, their tolerances and the verdicts recorded against them, kept in one SQLite file.
 *
 * A library file is an opaque handle. Opening never fails silently: a handle
 * is returned unless memory runs out, and spektrel_qc_standards_status()
 * says whether the file could be opened. Every call that can fail returns a
 * status (SPEKTREL_QC_STANDARDS_*) and leaves the message of its fault in
 * the handle (spektrel_qc_standards_message()): what is wrong with which
 * file or standard, and how to go on.
 *
 * Every change is one SQLite transaction: a process killed in the middle
 * leaves the file as it was before the call or as it is after it. Files
 * are kept in write-ahead-log mode with a busy timeout, so that several
 * processes may read and record at once; a writer that cannot get the file
 * within the timeout gets SPEKTREL_QC_STANDARDS_BUSY and changes nothing.
 *
 * Strings are NUL-terminated UTF-8. Spectra are 36 reflectance factors at
 * 380, 390, ..., 730 nm (1.0 = perfect diffuser). Strings and arrays
 * returned stay valid until the object they come from is freed, or (for
 * those of the handle) until its next call. Nothing throws across this
 * interface and nothing is printed. A handle may be used by one thread at a
 * time; different handles are independent.
 */
#ifndef SPEKTREL_QC_STANDARDS_H
#define SPEKTREL_QC_STANDARDS_H

#include <stddef.h>
#include <stdint.h>

/* SPEKTREL_QC_API: the export macro of the QC library, defined once there. */
#include "spektrel_qc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ===== Statuses ========================================================= */

#define SPEKTREL_QC_STANDARDS_OK 0
#define SPEKTREL_QC_STANDARDS_NOT_FOUND 1   /**< no standard of that name */
#define SPEKTREL_QC_STANDARDS_DUPLICATE 2   /**< a name already in the library, or twice in one file */
#define SPEKTREL_QC_STANDARDS_INVALID 3     /**< an argument: an empty name, a value that is not finite */
#define SPEKTREL_QC_STANDARDS_FILE 4        /**< the spectra file could not be read */
#define SPEKTREL_QC_STANDARDS_NO_LIBRARY 5  /**< no library file at the path (opened without creating) */
#define SPEKTREL_QC_STANDARDS_NOT_OURS 6    /**< a file that is not a standards library */
#define SPEKTREL_QC_STANDARDS_NEWER 7       /**< a library written by a newer version of this library */
#define SPEKTREL_QC_STANDARDS_CORRUPT 8     /**< a damaged database file */
#define SPEKTREL_QC_STANDARDS_READ_ONLY 9   /**< the file (or its folder) cannot be written */
#define SPEKTREL_QC_STANDARDS_BUSY 10       /**< another process held the file past the busy timeout */
#define SPEKTREL_QC_STANDARDS_IO 11         /**< the file cannot be opened or written: a full disk, a missing folder */
#define SPEKTREL_QC_STANDARDS_NO_MEMORY 12
#define SPEKTREL_QC_STANDARDS_BAD_OPTION 13 /**< a tolerance, illuminant set or scale that cannot be read: the caller's usage error */

/** Values of each standard's spectrum: 380, 390, ..., 730 nm. */
#define SPEKTREL_QC_STANDARDS_BANDS 36

/* ===== The library file ================================================= */

typedef struct spektrel_qc_standards spektrel_qc_standards;

/** The schema version this build writes (PRAGMA user_version of its files). */
SPEKTREL_QC_API int32_t spektrel_qc_standards_schema_version(void);

/**
 * The library file of this user: $XDG_DATA_HOME/spektrel/standards.db, else
 * $HOME/.local/share/spektrel/standards.db (on Windows
 * %LOCALAPPDATA%\\spektrel\\standards.db). With `create_folder` non-zero its
 * folder is made when missing. "" when neither variable is set (or the
 * folder cannot be made); the text stays valid until the next call on the
 * same thread.
 */
SPEKTREL_QC_API const char* spektrel_qc_standards_default_path(int create_folder);

/**
 * Opens a library file. With `create` non-zero a missing file is created
 * (its folder must exist); an older schema is brought up to date in one
 * transaction. `busy_timeout_ms` is how long a call waits for another
 * process's write to end (0: the default of 10 s). NULL only when memory
 * runs out; check spektrel_qc_standards_status() before anything else.
 */
SPEKTREL_QC_API spektrel_qc_standards* spektrel_qc_standards_open(const char* path, int create,
                                                                 int busy_timeout_ms);
/** Closes the file and frees the handle; NULL is accepted. */
SPEKTREL_QC_API void spektrel_qc_standards_close(spektrel_qc_standards* library);
/** The status of the last call on the handle. */
SPEKTREL_QC_API int spektrel_qc_standards_status(const spektrel_qc_standards* library);
/** The message of the last call's fault, "" after a success. */
SPEKTREL_QC_API const char* spektrel_qc_standards_message(const spektrel_qc_standards* library);
/** The path as messages name it. */
SPEKTREL_QC_API const char* spektrel_qc_standards_path(const spektrel_qc_standards* library);

/* ===== Adding standards ================================================= */

/** What a standard carries besides its spectrum; all zero (or NULL) for the defaults. */
typedef struct spektrel_qc_standards_add_options {
    /** Illuminant/observer set, e.g. "D65/10,A/10,F11/10"; NULL or "" for "D65/10". */
    const char* illuminants;
    /** Tolerance expressions as `spektrel qc --tolerance` takes them, kept as text; NULL or "" for none. */
    const char* tolerances;
    /** Reading a file: SPEKTREL_READERS_SCALE_FROM_FILE (0), _PERCENT (1) or _FACTOR (2). */
    int scale;
    /** Reading a CxF3 file: the colour specification to read (Id or M0...M3); NULL for none. */
    const char* color_specification;
    /** Adding one spectrum: where it came from, kept as its source file; NULL for "". */
    const char* source;
    /** Reading a file with a finer grid: 0 the readers' default, 1 the value at each point, 2 the triangular band. */
    int resample;
    /** Reading a file: non-zero to take `extend_nm` as the most nm its range is extended at either end
     * (with the nearest value); zero for the readers' default of 30 nm. */
    int has_extend;
    double extend_nm;
} spektrel_qc_standards_add_options;

/**
 * Checks the options without a library: the illuminant set, the tolerances
 * (read as a QC run reads them, against that set) and the scale. The
 * status; the message of a fault in `*message` (valid until the next call
 * on the same thread; "" after a success) when `message` is not NULL.
 */
SPEKTREL_QC_API int spektrel_qc_standards_check_options(const spektrel_qc_standards_add_options* options,
                                                       const char** message);

/**
 * Adds every sample of a spectra file as a standard named by its
 * SAMPLE_NAME, or by its id when it has no name. All or nothing: a name
 * already in the library or twice in the file (DUPLICATE, naming both), a
 * file that cannot be read or lacks a band of 380..730 nm (FILE) adds none.
 * The file's own wavelengths, values and scale are kept beside the 36 bands,
 * which the readers resample from them (a note on how is among the warnings
 * when a range was extended).
 */
SPEKTREL_QC_API int spektrel_qc_standards_add_file(spektrel_qc_standards* library, const char* path,
                                                  const spektrel_qc_standards_add_options* options);
/** Adds one standard from 36 reflectance factors. */
SPEKTREL_QC_API int spektrel_qc_standards_add_spectrum(spektrel_qc_standards* library, const char* name,
                                                      const float* spectrum,
                                                      const spektrel_qc_standards_add_options* options);
/** The names the last add call added, in file order; index < count. */
SPEKTREL_QC_API size_t spektrel_qc_standards_added_count(const spektrel_qc_standards* library);
SPEKTREL_QC_API const char* spektrel_qc_standards_added_name(const spektrel_qc_standards* library, size_t index);
/** The reader's warnings of the last add_file (a name made safe, the scale taken); index < count. */
SPEKTREL_QC_API size_t spektrel_qc_standards_warning_count(const spektrel_qc_standards* library);
SPEKTREL_QC_API const char* spektrel_qc_standards_warning(const spektrel_qc_standards* library, size_t index);

/** Removes a standard with the verdicts recorded against it. */
SPEKTREL_QC_API int spektrel_qc_standards_remove(spektrel_qc_standards* library, const char* name);

/* ===== Reading standards ================================================ */

/** Reads the names of every standard, in byte order; the count, or -1 on a fault. */
SPEKTREL_QC_API long spektrel_qc_standards_list(spektrel_qc_standards* library);
/** One name of the last list; index < its count. */
SPEKTREL_QC_API const char* spektrel_qc_standards_listed_name(const spektrel_qc_standards* library, size_t index);

typedef struct spektrel_qc_stored_standard spektrel_qc_stored_standard;

/** One standard with all it carries, or NULL (NOT_FOUND, ...; see the status). */
SPEKTREL_QC_API spektrel_qc_stored_standard* spektrel_qc_standards_get(spektrel_qc_standards* library, const char* name);
/** Frees a standard; NULL is accepted. */
SPEKTREL_QC_API void spektrel_qc_stored_free(spektrel_qc_stored_standard* standard);

/* Text fields of a standard (spektrel_qc_stored_text()). */
#define SPEKTREL_QC_STORED_NAME 0
#define SPEKTREL_QC_STORED_SOURCE_FILE 1   /**< the file it was added from, as given */
#define SPEKTREL_QC_STORED_SOURCE_ID 2     /**< the sample's id in that file */
#define SPEKTREL_QC_STORED_SOURCE_NAME 3   /**< the sample's name in that file */
#define SPEKTREL_QC_STORED_ADDED_AT 4      /**< ISO 8601 UTC, e.g. "2027-01-01T18:30:00.125Z" */
#define SPEKTREL_QC_STORED_ILLUMINANTS 5   /**< e.g. "D65/10,A/10" */
#define SPEKTREL_QC_STORED_TOLERANCES 6    /**< as given, "" for none */
#define SPEKTREL_QC_STORED_FORMAT 7        /**< the format of the source file: "CGATS", "CSV", ... */

/** A text field; "" for an unknown field. */
SPEKTREL_QC_API const char* spektrel_qc_stored_text(const spektrel_qc_stored_standard* standard, int field);
/** The line of the source file where the sample started; 0 when unknown. */
SPEKTREL_QC_API size_t spektrel_qc_stored_source_line(const spektrel_qc_stored_standard* standard);
/** The 36 reflectance factors. */
SPEKTREL_QC_API const float* spektrel_qc_stored_spectrum(const spektrel_qc_stored_standard* standard);
/** The file's own wavelengths and values as written (0 values for a standard added as 36 bands). */
SPEKTREL_QC_API size_t spektrel_qc_stored_native_count(const spektrel_qc_stored_standard* standard);
SPEKTREL_QC_API const double* spektrel_qc_stored_native_wavelengths(const spektrel_qc_stored_standard* standard);
SPEKTREL_QC_API const double* spektrel_qc_stored_native_values(const spektrel_qc_stored_standard* standard);
/** The written values divided by this are reflectance factors (100 for percent). */
SPEKTREL_QC_API double spektrel_qc_stored_native_divisor(const spektrel_qc_stored_standard* standard);
/** How many verdicts are recorded against the standard. */
SPEKTREL_QC_API size_t spektrel_qc_stored_verdict_count(const spektrel_qc_stored_standard* standard);

/* ===== Export =========================================================== */

#define SPEKTREL_QC_STANDARDS_EXPORT_CGATS 0
#define SPEKTREL_QC_STANDARDS_EXPORT_CXF3 1

/**
 * One standard (`name`), or every standard (`name` NULL), as a spectra
 * file the readers read back as the same 36 bands. CGATS.17: the files'
 * own values with their scale as SPECTRAL_NORM where all standards share
 * one grid and scale, else the 36 bands as factors. CxF3: one cc:Object per
 * standard with its reflectance factors, on the files' own grid where all
 * share one of even steps, else the 36 bands. The text (its length in
 * `*size`) stays valid until the handle's next call; NULL on a fault.
 */
SPEKTREL_QC_API const char* spektrel_qc_standards_export(spektrel_qc_standards* library, const char* name,
                                                        int format, size_t* size);

/* ===== Recording verdicts =============================================== */

typedef struct spektrel_qc_recording spektrel_qc_recording;

/**
 * Starts a record of one QC run under a batch label (NULL or "" for none),
 * timed now. Verdicts wait in a temporary file of SQLite's own (not the
 * library), so that memory does not grow with the run and no lock is held
 * while it computes; spektrel_qc_recording_commit() writes them in one
 * short transaction. Free a recording before closing its library. NULL
 * only when memory runs out.
 */
SPEKTREL_QC_API spektrel_qc_recording* spektrel_qc_standards_begin_recording(spektrel_qc_standards* library,
                                                                            const char* batch);
/**
 * Adds one verdict: the standard's name, the sample's id, name and file,
 * the verdict ("pass", "warn" or "fail"), the bound that failed ("" for
 * none) and `count` differences by column name (de00, dl, ...).
 */
SPEKTREL_QC_API int spektrel_qc_recording_add(spektrel_qc_recording* recording, const char* standard,
                                             const char* sample_id, const char* sample_name,
                                             const char* sample_file, const char* verdict,
                                             const char* failed_bound, size_t count, const char* const* columns,
                                             const double* values);
/** Writes every verdict added, all or none; the status and message are also the handle's. After a
 * success the recording starts afresh; after a failure (BUSY, NOT_FOUND) the verdicts stay, so
 * that the commit can be tried again. */
SPEKTREL_QC_API int spektrel_qc_recording_commit(spektrel_qc_recording* recording);
/** The message of the recording's last fault, "" after a success. */
SPEKTREL_QC_API const char* spektrel_qc_recording_message(const spektrel_qc_recording* recording);
/** Frees the recording; verdicts not committed are dropped. NULL is accepted. */
SPEKTREL_QC_API void spektrel_qc_recording_free(spektrel_qc_recording* recording);

/* ===== History ========================================================== */

typedef struct spektrel_qc_history spektrel_qc_history;

/** Every verdict recorded against a standard, oldest first, or NULL (see the status). */
SPEKTREL_QC_API spektrel_qc_history* spektrel_qc_standards_history(spektrel_qc_standards* library,
                                                                  const char* name);
SPEKTREL_QC_API void spektrel_qc_history_free(spektrel_qc_history* history);
SPEKTREL_QC_API size_t spektrel_qc_history_count(const spektrel_qc_history* history);

/* Text fields of a recorded verdict (spektrel_qc_history_text()). */
#define SPEKTREL_QC_HISTORY_TIME 0  /**< ISO 8601 UTC of the run */
#define SPEKTREL_QC_HISTORY_BATCH 1
#define SPEKTREL_QC_HISTORY_SAMPLE_ID 2
#define SPEKTREL_QC_HISTORY_SAMPLE_NAME 3
#define SPEKTREL_QC_HISTORY_SAMPLE_FILE 4
#define SPEKTREL_QC_HISTORY_VERDICT 5
#define SPEKTREL_QC_HISTORY_FAILED_BOUND 6

/** A text field of verdict `index`; "" for an unknown field or index. */
SPEKTREL_QC_API const char* spektrel_qc_history_text(const spektrel_qc_history* history, size_t index, int field);
/** The difference columns any of the verdicts carry, in name order; column < count. */
SPEKTREL_QC_API size_t spektrel_qc_history_column_count(const spektrel_qc_history* history);
SPEKTREL_QC_API const char* spektrel_qc_history_column(const spektrel_qc_history* history, size_t column);
/** A difference of verdict `index`; NaN where that verdict has none. */
SPEKTREL_QC_API double spektrel_qc_history_value(const spektrel_qc_history* history, size_t index, size_t column);

#ifdef __cplusplus
}
#endif

#endif
