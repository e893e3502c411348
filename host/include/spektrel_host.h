/**
 * @file spektrel_host.h
 * @brief The host layer of Spektrel: what every host of the library needs
 * around the nine exports, in one place.
 *
 * libspektrel_host (spektrel_host.dll on Windows) holds the rules that the
 * tool and the Python binding would otherwise each restate: reading,
 * checking and safely replacing the record files, and the host rules of the
 * library's inputs. It does not link libspektrel.
 */
#ifndef SPEKTREL_HOST_H
#define SPEKTREL_HOST_H

#include <stddef.h>
#include <stdint.h>

/** @cond */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(SPEKTREL_HOST_STATIC)
#    define SPEKTREL_HOST_API
#  elif defined(SPEKTREL_HOST_BUILDING)
#    define SPEKTREL_HOST_API __declspec(dllexport)
#  else
#    define SPEKTREL_HOST_API __declspec(dllimport)
#  endif
#elif defined(SPEKTREL_HOST_BUILDING)
#  define SPEKTREL_HOST_API __attribute__((visibility("default")))
#else
#  define SPEKTREL_HOST_API
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/* ========================================================================
 * The library itself
 * ======================================================================== */

/** The version of this interface: major * 100 + minor. */
SPEKTREL_HOST_API int32_t spektrel_host_version(void);

/* ========================================================================
 * Host rules
 * ======================================================================== */

/** The optical range of any measured grid or instrument record, in nm:
 *  a wavelength outside it is a unit or file error, not a measurement. */
#define SPEKTREL_HOST_WAVELENGTH_MIN_NM 100.0
/** @copydoc SPEKTREL_HOST_WAVELENGTH_MIN_NM */
#define SPEKTREL_HOST_WAVELENGTH_MAX_NM 3000.0

/** What a check of values answers: accepted, or refused with a message. */
#define SPEKTREL_HOST_ACCEPTED 0
/** @copydoc SPEKTREL_HOST_ACCEPTED */
#define SPEKTREL_HOST_REFUSED 1

/** 1 when the density export computes the status (0 to 4, the statuses of
 *  the library's response table), else 0. */
SPEKTREL_HOST_API int32_t spektrel_host_density_status_valid(int32_t status);

/** 1 when CIE whiteness and tint are defined under the illuminant (C, D50,
 *  D65), else 0: under any other the library answers 209 for every sample. */
SPEKTREL_HOST_API int32_t spektrel_host_whiteness_illuminant(int32_t illuminant);

/** The threads a call over many spectra may use under an illuminant: 1 (the
 *  calling thread) for the user illuminant (14), whose tables a registration
 *  rewrites and which the host therefore serialises under its lock; else
 *  `requested`. */
SPEKTREL_HOST_API int32_t spektrel_host_illuminant_threads(int32_t illuminant, int32_t requested);

/** A reflectance factor above this looks like percent (1.0 is the perfect
 *  white); a host warns about such an array. */
SPEKTREL_HOST_API double spektrel_host_largest_reflectance_factor(void);

/** What spektrel_host_screen_values() found in an array of values. */
typedef struct SpektrelHostScreening {
    int64_t firstNonFinite;  /**< index of the first NaN or infinity; -1 when none */
    float largestFinite;     /**< the largest finite value; -FLT_MAX when none */
    int32_t looksLikePercent; /**< 1 when read as reflectance and the largest value is
                                   above spektrel_host_largest_reflectance_factor() */
} SpektrelHostScreening;

/** Screens `count` values before they reach the library: the first that is
 *  not finite (the library would turn it into a wrong number without a
 *  code), and, for reflectance factors (`reflectance` non-zero), whether the
 *  array looks like percent. */
SPEKTREL_HOST_API void spektrel_host_screen_values(const float* values, size_t count, int32_t reflectance,
                                                   SpektrelHostScreening* screening);

/** Checks a user illuminant before _RegUserIlluminant(): 97 values (300 to
 *  780 nm in 5 nm steps), each finite, within the readers' largest value
 *  (1e30), not negative, and not all zero (a light without power gives black
 *  for every sample). SPEKTREL_HOST_ACCEPTED, or SPEKTREL_HOST_REFUSED with
 *  the reason in `message` ("the power at 500 nm is negative (-1)"; cut to
 *  `messageSize` bytes and NUL-terminated; NULL or 0 for none). */
SPEKTREL_HOST_API int32_t spektrel_host_check_user_illuminant(const float* power, size_t count, char* message,
                                                              size_t messageSize);

/** Checks the parametric factors of a colour-difference formula before
 *  _CalcDeltaE(), which does not: each factor the formula reads (CMC l and c;
 *  CIE94 and CIEDE2000 kL, kC, kH) must be a positive finite number, since a
 *  zero divides by 0, a negative one mirrors the difference and NaN gives NaN.
 *  Formulas that read no factor (and selectors the library refuses itself)
 *  are accepted. SPEKTREL_HOST_ACCEPTED, or SPEKTREL_HOST_REFUSED with the
 *  reason in `message` ("the CMC factors l:c must be positive numbers; l is 0"). */
SPEKTREL_HOST_API int32_t spektrel_host_check_delta_e_factors(int32_t formula, float kL, float kC, float kH,
                                                              char* message, size_t messageSize);

/* ========================================================================
 * Record files
 *
 * A record file holds exactly one record of include/spektrel.h, byte for
 * byte, in host byte order, and nothing else. Every call that can fail takes
 * a buffer for its message (`message`, `message_size`; may be NULL/0): a
 * text in UTF-8 that names the file, says why and how to go on, and is cut
 * to the buffer's size. A record file is replaced, never rewritten in place:
 * the file holds the old or the new record at every instant (SIGKILL, a
 * power cut, a full disk), keeps its owner, group and mode, and a symbolic
 * link is followed to the file it names and stays a link. Refused, with the
 * file untouched: a file that is not a regular file; one that is read-only
 * (no write permission for this process, and for root one that grants write
 * permission to no one); one with more than one hard link; one whose owner
 * or group this process cannot give a new file; one that another program
 * replaced while the write ran. The new file is made unnamed in the target's
 * directory (O_TMPFILE) and named `.NAME.spektrel-update-XXXXXX` only just
 * before the rename, so that only a kill in that instant leaves a temporary
 * behind; SIGINT, SIGTERM and SIGHUP remove it before the process ends.
 * On Windows, which keeps owners and modes another way, records are read and
 * checked but a replacement is refused (SPEKTREL_HOST_REFUSED, saying so).
 * ======================================================================== */

/** The three record files. */
typedef enum SpektrelHostRecordKind {
    SPEKTREL_HOST_INSTRUMENT_RECORD = 1,  /**< InstrumentRecord, 42264 bytes */
    SPEKTREL_HOST_CALIBRATION_RECORD = 2, /**< CalibrationData, 9360 bytes */
    SPEKTREL_HOST_RAW_RECORD = 3          /**< RawSignalRecord, 1584 bytes */
} SpektrelHostRecordKind;

/* What the calls of this section return, besides SPEKTREL_HOST_ACCEPTED
 * (done) and SPEKTREL_HOST_REFUSED (not done; the message says why; the file
 * is unchanged): */
/** Done; the message holds a warning (a directory that could not be flushed). */
#define SPEKTREL_HOST_WARNING 2
/** Not done: the target's directory cannot take a new file; the file is unchanged. */
#define SPEKTREL_HOST_NO_TEMPORARY 3

/** The size of a record of this kind in bytes, 0 for an unknown kind. */
SPEKTREL_HOST_API size_t spektrel_host_record_size(int32_t kind);

/** Reads a record file into `record` (`size` bytes, the kind's size) and
 *  checks it (spektrel_host_check_record). */
SPEKTREL_HOST_API int32_t spektrel_host_read_record(const char* path, int32_t kind, void* record, size_t size,
                                                    char* message, size_t message_size);

/** Checks a record as a host hands it to the library; `name` names it in the
 *  message. An instrument record's pixel wavelengths must be finite, within
 *  the optical range above and strictly increasing, as the library's
 *  resampling needs (a byte-swapped file shows itself here); the other
 *  records are checked by the library itself. */
SPEKTREL_HOST_API int32_t spektrel_host_check_record(int32_t kind, const void* record, size_t size, const char* name,
                                                     char* message, size_t message_size);

/** Writes a record file in place of the old one, as this section describes;
 *  SPEKTREL_HOST_WARNING when the record is written but its directory could
 *  not be flushed to disk. */
SPEKTREL_HOST_API int32_t spektrel_host_write_record(const char* path, int32_t kind, const void* record, size_t size,
                                                     char* message, size_t message_size);

/** The temporaries that killed writes of this file left behind, as paths,
 *  each ended by a newline, in `names` (cut at a whole name); returns the
 *  size the whole list needs, its terminating NUL included. They are never
 *  deleted: one of them may belong to a write that is running right now. */
SPEKTREL_HOST_API size_t spektrel_host_unfinished_writes(const char* path, char* names, size_t names_size);

/* ========================================================================
 * Replacing any file
 *
 * The same replacement for a file of any content written in pieces (the
 * tool's output files): checked first, then written, then committed.
 * ======================================================================== */

/** A replacement in progress. */
typedef struct SpektrelHostReplacement SpektrelHostReplacement;

/** Let a file that another program replaced meanwhile be overwritten (the
 *  last rename wins whole) instead of refused. */
#define SPEKTREL_HOST_LAST_RENAME_WINS 0x1u

/** Checks, creating nothing, whether the file could be replaced (see the
 *  refusals above; a missing file in an existing directory can). */
SPEKTREL_HOST_API int32_t spektrel_host_check_replaceable(const char* path, char* message, size_t message_size);

/** Starts replacing the file; NULL with the status in `status` and the
 *  reason in the message when it is refused or no new file can be made. */
SPEKTREL_HOST_API SpektrelHostReplacement* spektrel_host_replacement_begin(const char* path, uint32_t flags,
                                                                          int32_t* status, char* message,
                                                                          size_t message_size);

/** Appends bytes to the new file; on failure the replacement is ended (the
 *  old file unchanged) and must still be given to ..._end. */
SPEKTREL_HOST_API int32_t spektrel_host_replacement_write(SpektrelHostReplacement* replacement, const void* bytes,
                                                          size_t size, char* message, size_t message_size);

/** With `commit` non-zero, flushes the new file and renames it over the old
 *  one; with zero, abandons it. Frees the replacement either way. */
SPEKTREL_HOST_API int32_t spektrel_host_replacement_end(SpektrelHostReplacement* replacement, int32_t commit,
                                                        char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
