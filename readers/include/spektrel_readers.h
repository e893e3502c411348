/* C interface of the measurement-file readers (CGATS.17, ArgyllCMS .ti3/.sp,
 * CSV, CxF3), for hosts that load libspektrel_readers.so (spektrel_readers.dll
 * on Windows) through a foreign-function interface.
 *
 * A file is an opaque handle. Opening never fails silently: a handle is
 * returned unless memory runs out, and spektrel_readers_error() says whether
 * the file could be read. Samples are read chunk by chunk into the handle;
 * their fields stay valid until the next spektrel_readers_next() or
 * spektrel_readers_close(). Strings are NUL-terminated UTF-8. Nothing throws
 * across this interface and nothing is printed.
 *
 * A handle may be used by one thread at a time; different handles are
 * independent. */
#ifndef SPEKTREL_READERS_H
#define SPEKTREL_READERS_H

#include <stddef.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(SPEKTREL_READERS_STATIC)
#    define SPEKTREL_READERS_API
#  elif defined(SPEKTREL_READERS_BUILDING)
#    define SPEKTREL_READERS_API __declspec(dllexport)
#  else
#    define SPEKTREL_READERS_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define SPEKTREL_READERS_API __attribute__((visibility("default")))
#else
#  define SPEKTREL_READERS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Formats (spektrel_readers_options.format and spektrel_readers_format()). */
#define SPEKTREL_READERS_FORMAT_AUTOMATIC 0
#define SPEKTREL_READERS_FORMAT_CGATS 1
#define SPEKTREL_READERS_FORMAT_ARGYLL 2
#define SPEKTREL_READERS_FORMAT_CSV 3
#define SPEKTREL_READERS_FORMAT_CXF3 4

/* Scales a caller may give (spektrel_readers_options.scale). */
#define SPEKTREL_READERS_SCALE_FROM_FILE 0 /* the declaration, else the data's range */
#define SPEKTREL_READERS_SCALE_PERCENT 1
#define SPEKTREL_READERS_SCALE_FACTOR 2
/* Light-source power: values as written, whatever the file declares (an
 * ArgyllCMS SPECTRAL_NORM is a reflectance scale), divisor 1, no warnings
 * about the scale; a finer grid is resampled by the band rule unless
 * spektrel_readers_set_resampling() asks otherwise. */
#define SPEKTREL_READERS_SCALE_NOT_REFLECTANCE 3

/* What decided the scale (spektrel_readers_scale_source()). */
#define SPEKTREL_READERS_SCALE_SOURCE_DECLARATION 0
#define SPEKTREL_READERS_SCALE_SOURCE_CALLER 1
#define SPEKTREL_READERS_SCALE_SOURCE_DATA_RANGE 2

/* Points of a user illuminant: 300, 305, ..., 780 nm. */
#define SPEKTREL_READERS_USER_ILLUMINANT_POINTS 97

/* How a file is to be read; all zero (or a NULL pointer) is the default. */
typedef struct spektrel_readers_options {
    int format;                      /* SPEKTREL_READERS_FORMAT_* */
    int scale;                       /* SPEKTREL_READERS_SCALE_* */
    const char* color_specification; /* CxF3: Id or condition (M0...M3) to read; NULL for none */
    const char* display_name;        /* name in messages; NULL for the path as given */
} spektrel_readers_options;

typedef struct spektrel_readers_file spektrel_readers_file;

/* Opens a file ("-" is standard input) and reads its header. NULL only when
 * memory runs out; check spektrel_readers_error() before anything else. */
SPEKTREL_READERS_API spektrel_readers_file* spektrel_readers_open(const char* path,
                                                                 const spektrel_readers_options* options);

/* The same over bytes in memory, which are copied. */
SPEKTREL_READERS_API spektrel_readers_file* spektrel_readers_open_memory(const void* data, size_t size,
                                                                        const spektrel_readers_options* options);

/* Bytes a caller hands over as the reader asks for them: up to `size` bytes
 * put at `buffer`, the count returned; 0 at the end, -1 on a fault (the
 * file's message then says that the stream could not be read). */
typedef long (*spektrel_readers_read_function)(void* context, char* buffer, size_t size);

/* The same over a stream the caller reads through `read`, called with
 * `context` from the thread that opens and reads the file, never from
 * another; read in blocks as the file is read, never whole. */
SPEKTREL_READERS_API spektrel_readers_file* spektrel_readers_open_stream(spektrel_readers_read_function read,
                                                                        void* context,
                                                                        const spektrel_readers_options* options);

/* Threads that parse the rows of a one-spectrum-per-row CSV file from the
 * next spektrel_readers_next() on: 1 (the default) the calling thread
 * alone, 0 every core. Samples, warnings and faults do not depend on it.
 * Returns 0, or -1 for a handle that failed. */
SPEKTREL_READERS_API int spektrel_readers_set_threads(spektrel_readers_file* file, size_t threads);

/* Frees the handle; NULL is accepted. */
SPEKTREL_READERS_API void spektrel_readers_close(spektrel_readers_file* file);

/* The full message of the fault that stopped the file ("FILE: line N, sample
 * 'S': ..."), or NULL while there is none. Its line (0 when none), its sample
 * ("" when none) and the fault alone come separately. */
SPEKTREL_READERS_API const char* spektrel_readers_error(const spektrel_readers_file* file);
SPEKTREL_READERS_API size_t spektrel_readers_error_line(const spektrel_readers_file* file);
SPEKTREL_READERS_API const char* spektrel_readers_error_sample(const spektrel_readers_file* file);
SPEKTREL_READERS_API const char* spektrel_readers_error_message(const spektrel_readers_file* file);

/* The file as a whole, once opened without error. */
SPEKTREL_READERS_API const char* spektrel_readers_path(const spektrel_readers_file* file);
SPEKTREL_READERS_API int spektrel_readers_format(const spektrel_readers_file* file);
SPEKTREL_READERS_API size_t spektrel_readers_wavelength_count(const spektrel_readers_file* file);
/* Ascending, spektrel_readers_wavelength_count() of them. */
SPEKTREL_READERS_API const double* spektrel_readers_wavelengths(const spektrel_readers_file* file);
/* Written values divided by this are reflectance factors. */
SPEKTREL_READERS_API double spektrel_readers_scale_divisor(const spektrel_readers_file* file);
SPEKTREL_READERS_API int spektrel_readers_scale_source(const spektrel_readers_file* file);
SPEKTREL_READERS_API const char* spektrel_readers_scale_note(const spektrel_readers_file* file);
/* CxF3: the colour specification read ("" for other formats). */
SPEKTREL_READERS_API const char* spektrel_readers_color_specification(const spektrel_readers_file* file);

/* Warnings so far (the count grows while reading); index < count. */
SPEKTREL_READERS_API size_t spektrel_readers_warning_count(const spektrel_readers_file* file);
SPEKTREL_READERS_API const char* spektrel_readers_warning(const spektrel_readers_file* file, size_t index);

/* Reads the next samples, at most max_samples, into the handle. Returns how
 * many (0 at the end of the file), or -1 on a fault (spektrel_readers_error()). */
SPEKTREL_READERS_API long spektrel_readers_next(spektrel_readers_file* file, size_t max_samples);

/* One sample of the chunk just read, index < the count it returned. */
SPEKTREL_READERS_API const char* spektrel_readers_sample_id(const spektrel_readers_file* file, size_t index);
SPEKTREL_READERS_API const char* spektrel_readers_sample_name(const spektrel_readers_file* file, size_t index);
SPEKTREL_READERS_API size_t spektrel_readers_sample_line(const spektrel_readers_file* file, size_t index);
SPEKTREL_READERS_API size_t spektrel_readers_sample_position(const spektrel_readers_file* file, size_t index);
/* CxF3: the 1-based index of its object; 0 for other formats. */
SPEKTREL_READERS_API size_t spektrel_readers_sample_object(const spektrel_readers_file* file, size_t index);
/* The values as written, spektrel_readers_wavelength_count() of them. */
SPEKTREL_READERS_API const double* spektrel_readers_sample_values(const spektrel_readers_file* file,
                                                                  size_t index);

/* The chunk just read in one block each, for hosts that take a chunk at a
 * time rather than a sample. Texts: for every sample its id, a NUL, its
 * name, a NUL (both are UTF-8 without control characters, so no NUL is in
 * either); returns the bytes that takes, and writes them only when
 * `capacity` suffices. Lines: the line where each sample starts, `capacity`
 * entries at most; values: every sample's values as written, one after the
 * other, spektrel_readers_wavelength_count() per sample. Both return the
 * entries written, or -1 when there is no room for them all. */
SPEKTREL_READERS_API size_t spektrel_readers_chunk_texts(const spektrel_readers_file* file, char* buffer,
                                                        size_t capacity);
SPEKTREL_READERS_API long spektrel_readers_chunk_lines(const spektrel_readers_file* file, size_t* lines,
                                                      size_t capacity);
SPEKTREL_READERS_API long spektrel_readers_chunk_values(const spektrel_readers_file* file, double* values,
                                                       size_t capacity);

/* Resampling onto a grid (spektrel_readers_resampling()). A request is
 * AUTOMATIC or, for a grid finer than the one asked, POINT or BAND; the rule
 * used is POINT, BAND or INTERPOLATION (coarser, offset or uneven grids,
 * whatever was asked). */
#define SPEKTREL_READERS_RESAMPLE_AUTOMATIC 0 /* point for reflectance, band for power */
#define SPEKTREL_READERS_RESAMPLE_POINT 1     /* the value at each grid point */
#define SPEKTREL_READERS_RESAMPLE_BAND 2      /* the triangular band of the grid's step around each point */
#define SPEKTREL_READERS_RESAMPLE_INTERPOLATION 3 /* cubic Lagrange (reflectance) or linear (power) interpolation */

/* How later grids are resampled: `rule` a request above, `extend_nm` the most
 * nm the file's range may be extended at either end with the nearest value
 * (negative: the default, 30). Forgets a resampling prepared before. Returns
 * 0, or -1 on an unknown rule (spektrel_readers_error()). */
SPEKTREL_READERS_API int spektrel_readers_set_resampling(spektrel_readers_file* file, int rule, double extend_nm);

/* Prepares the resampling onto the grid start, start + step, ..., end nm
 * (spektrel_readers_chunk_on_grid() does the same for its grid). Returns the
 * rule used (SPEKTREL_READERS_RESAMPLE_POINT, _BAND or _INTERPOLATION), or -1
 * when the file's wavelengths cannot be brought onto it (a gap above 20 nm,
 * wavelengths out of order, a range needing more extension than allowed;
 * spektrel_readers_error()). */
SPEKTREL_READERS_API int spektrel_readers_resampling(spektrel_readers_file* file, double start, double end,
                                                    double step);
/* Of the resampling prepared last: one sentence naming the file's grid, the
 * rule and the wavelengths extended or not used, without the file's name (""
 * when the values are the grid's as written), and the grid wavelengths that
 * were extended, ascending. */
SPEKTREL_READERS_API const char* spektrel_readers_resampling_note(const spektrel_readers_file* file);
SPEKTREL_READERS_API size_t spektrel_readers_extended_count(const spektrel_readers_file* file);
SPEKTREL_READERS_API const double* spektrel_readers_extended_wavelengths(const spektrel_readers_file* file);

/* Every sample of the chunk just read, resampled onto the grid start, start +
 * step, ..., end nm as spektrel_readers_resampling() prepares it, divided by
 * the file's scale divisor when apply_scale is non-zero: sample after sample,
 * `capacity` floats at most. The file's own values stay in
 * spektrel_readers_sample_values(). Returns the number of grid points (values
 * per sample), or -1 on a fault (wavelengths that cannot be resampled, too
 * small a capacity; spektrel_readers_error()). */
SPEKTREL_READERS_API long spektrel_readers_chunk_on_grid(spektrel_readers_file* file, double start, double end,
                                                        double step, int apply_scale, float* values,
                                                        size_t capacity);

/* A user illuminant (one distribution at 300..780 nm in 5 nm steps) into
 * power[97], as written. Returns 0, or -1 with the message in `message` (cut
 * to message_size bytes, NUL-terminated; NULL or 0 for none). Check the values
 * with spektrel_host_check_user_illuminant() (spektrel_host.h) before
 * registering them. */
SPEKTREL_READERS_API int spektrel_readers_read_user_illuminant(const char* path,
                                                              float power[SPEKTREL_READERS_USER_ILLUMINANT_POINTS],
                                                              char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
