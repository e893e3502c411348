/**
 * @file spektrel_batch.h
 * @brief Spektrel over arrays: one call computes many spectra or colour pairs,
 * spread over threads.
 *
 * The batch library (libspektrel_batch.so, spektrel_batch.dll on Windows) is
 * a host of libspektrel: it links the shared library and calls its exports
 * once per item, so the process-wide state it sees (the user illuminant, the
 * illuminant registry) is the one the host's own calls see. Every value it
 * delivers is exactly what one export call on that item gives, bit for bit,
 * whatever the thread count.
 *
 * @par Arrays
 * Every array is a run of records with a byte stride: item i of an array
 * starting at p lies at (const char*)p + i * stride. The stride is at least
 * the size of one record (a numpy array's own stride can be passed as it
 * stands: rows of a wider table, a column slice); records need no alignment.
 * The result codes are a plain contiguous array of @p count int32_t.
 *
 * @par Two kinds of failure
 * - The call's own failures (SPEKTREL_BATCH_ERR_*, all negative so that they
 *   never read as a result code): a null pointer, a negative count, a stride
 *   shorter than a record, a negative thread count, arrays larger than the
 *   address space. Nothing is read, nothing is written, no code is set.
 * - Per-item failures: every item gets the export's own #ResultCode in
 *   codes[i] (0 = #RESULT_OK), and its outputs are left exactly as the export
 *   leaves its record (untouched where the export writes nothing, partly
 *   written where it writes part: the components of a colour difference, the
 *   channels of a density). A failing item never stops the others; the call
 *   then still returns #SPEKTREL_BATCH_OK. "No value" markers
 *   (#SPEKTREL_NO_VALUE) stay as the export stores them.
 *
 * @par Threads
 * @p threads is the most threads an array is spread over: 0 = one per
 * hardware thread (spektrel_batch_hardware_threads()), 1 = the calling thread
 * only, N = at most N, the calling thread among them. Small arrays use fewer
 * threads (at least #SPEKTREL_BATCH_MIN_ITEMS_PER_THREAD items each). The
 * threads take runs of consecutive items until none are left (a thread that
 * the machine slows down takes fewer); the call returns when all are done,
 * and starts no thread that outlives it. If the system refuses a thread, the
 * others take its share.
 *
 * Calls that name illuminant 14 (#SPEKTREL_ILLUMINANT_USER: colour, or
 * whiteness with illuminant 14) read the user illuminant's process-wide
 * tables: they always run on the calling thread only, whatever @p threads.
 * Like the export they must not overlap a _RegUserIlluminant() of the host:
 * serialise them against it. Every other batch call reads only built-in
 * tables, as the exports it calls do: it may overlap any call of the host,
 * other batch calls included.
 */
#ifndef SPEKTREL_BATCH_H
#define SPEKTREL_BATCH_H

#include <stddef.h>
#include <stdint.h>

#include "spektrel.h"

/** @cond */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(SPEKTREL_BATCH_BUILDING_LIBRARY)
#    define SPEKTREL_BATCH_API __declspec(dllexport)
#  else
#    define SPEKTREL_BATCH_API __declspec(dllimport)
#  endif
#else
#  define SPEKTREL_BATCH_API __attribute__((visibility("default")))
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup batch Batch computation
 * @brief The exports over arrays of spectra and colours.
 * @{
 */

/** @brief Version of this interface; spektrel_batch_version() returns the
 * version of the loaded library. A new minor version only adds. */
#define SPEKTREL_BATCH_VERSION_MAJOR 1
/** @brief Minor version of this interface. */
#define SPEKTREL_BATCH_VERSION_MINOR 1

/** @brief Status of a batch call: #SPEKTREL_BATCH_OK or a negative
 * SPEKTREL_BATCH_ERR_* code (signed 32-bit). */
typedef int32_t SpektrelBatchStatus;

/** @brief Every item was computed; codes[i] holds each item's result code. */
#define SPEKTREL_BATCH_OK 0
/** @brief A required pointer (an array, the codes, the single reference) is
 * null. Nothing written. */
#define SPEKTREL_BATCH_ERR_NULL_POINTER (-1)
/** @brief The count is negative, or the arrays it spans do not fit the
 * address space. Nothing written. */
#define SPEKTREL_BATCH_ERR_COUNT (-2)
/** @brief A stride is shorter than the record it steps over (negative
 * strides included). Nothing written. */
#define SPEKTREL_BATCH_ERR_STRIDE (-3)
/** @brief The thread count is negative. Nothing written. */
#define SPEKTREL_BATCH_ERR_THREADS (-4)

/** @brief The fewest items a thread is given: smaller arrays use fewer
 * threads, since starting a thread costs more than computing that many. */
#define SPEKTREL_BATCH_MIN_ITEMS_PER_THREAD 1024

/** @brief Three colour values of one item (12 bytes): value1, value2, value3
 * of the ColorRequest, in the order the table of ColorRequest gives for the
 * colour space. */
typedef struct SpektrelBatchColor {
    float value1; /**< byte 0: L*, X, x or Y (of the light source's CCT) */
    float value2; /**< byte 4: a*, C*ab, Y, y or CCT in K */
    float value3; /**< byte 8: b*, hab, Z, Y or the distance from the locus */
} SpektrelBatchColor;

/** @brief CIE whiteness and tint of one item (8 bytes). */
typedef struct SpektrelBatchWhitenessTint {
    float whiteness; /**< byte 0: CIE whiteness W (IndexRequest::whiteness) */
    float tint;      /**< byte 4: CIE tint T (IndexRequest::tint) */
} SpektrelBatchWhitenessTint;

/** @brief What a call on double-precision spectra found in them (16 bytes),
 * judged on the values once rounded to float, as the exports receive them. */
typedef struct SpektrelBatchInputScan {
    int64_t nonFiniteItems; /**< byte 0: items holding a NaN or an infinity (a double beyond the float range counts) */
    float largestFinite;    /**< byte 8: the largest finite value of all items; -infinity when there is none */
    int32_t reserved;       /**< byte 12: 0 */
} SpektrelBatchInputScan;

/** @cond */
#if defined(__cplusplus)
#  define SPEKTREL_BATCH_LAYOUT_CHECK(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define SPEKTREL_BATCH_LAYOUT_CHECK(condition, name) _Static_assert(condition, #name)
#else
#  define SPEKTREL_BATCH_LAYOUT_CHECK(condition, name) \
      typedef char spektrel_batch_layout_check_##name[(condition) ? 1 : -1]
#endif
SPEKTREL_BATCH_LAYOUT_CHECK(sizeof(SpektrelBatchColor) == 12, batch_color_size);
SPEKTREL_BATCH_LAYOUT_CHECK(offsetof(SpektrelBatchColor, value2) == 4 &&
                            offsetof(SpektrelBatchColor, value3) == 8, batch_color_fields);
SPEKTREL_BATCH_LAYOUT_CHECK(sizeof(SpektrelBatchWhitenessTint) == 8, batch_whiteness_tint_size);
SPEKTREL_BATCH_LAYOUT_CHECK(offsetof(SpektrelBatchWhitenessTint, tint) == 4, batch_whiteness_tint_fields);
SPEKTREL_BATCH_LAYOUT_CHECK(sizeof(SpektrelBatchInputScan) == 16, batch_input_scan_size);
SPEKTREL_BATCH_LAYOUT_CHECK(offsetof(SpektrelBatchInputScan, largestFinite) == 8 &&
                            offsetof(SpektrelBatchInputScan, reserved) == 12, batch_input_scan_fields);
SPEKTREL_BATCH_LAYOUT_CHECK(sizeof(int32_t) == 4 && sizeof(int64_t) == 8, batch_word_sizes);
/** @endcond */

/**
 * @brief The version of the loaded batch library: major * 100 + minor.
 *
 * A host checks major == #SPEKTREL_BATCH_VERSION_MAJOR and
 * minor >= the #SPEKTREL_BATCH_VERSION_MINOR it was built with.
 *
 * @return #SPEKTREL_BATCH_VERSION_MAJOR * 100 + #SPEKTREL_BATCH_VERSION_MINOR
 *         of the library as built.
 */
SPEKTREL_BATCH_API int32_t spektrel_batch_version(void);

/**
 * @brief What a thread count of 0 stands for.
 *
 * @return The hardware threads of this machine as the C++ runtime reports
 *         them, at least 1.
 */
SPEKTREL_BATCH_API int32_t spektrel_batch_hardware_threads(void);

/**
 * @brief The address of the _SpectrumToColor() the batch library calls.
 *
 * A host that loads libspektrel itself compares it with the address of its
 * own _SpectrumToColor() to prove that both use one copy of the library, and
 * so one user illuminant and one registry.
 *
 * @return The address of _SpectrumToColor() as the loader resolved it for the
 *         batch library.
 */
SPEKTREL_BATCH_API const void* spektrel_batch_linked_library(void);

/**
 * @brief _SpectrumToColor() over an array of spectra, one request for all.
 *
 * Item i is the export on spectrum i with a ColorRequest of @p colorSpace,
 * @p observer and @p illuminant; its value1 to value3 go to colors[i].
 * Both paths (reflectance and light source, 240 and 241) and every colour
 * space and observer the export knows; a selector it refuses gives that
 * code for every item. Illuminant 14 runs on the calling thread only.
 *
 * @param[in]  spectra        First spectrum (36 floats, 380 to 730 nm).
 * @param[in]  spectrumStride Bytes from one spectrum to the next, at least 144.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  colorSpace     #ColorSpace of ColorRequest::colorSpace.
 * @param[in]  observer       #ObserverIndex of ColorRequest::observer.
 * @param[in]  illuminant     #IlluminantId of ColorRequest::illuminant.
 * @param[out] colors         First output record; written on success of the item only.
 * @param[in]  colorStride    Bytes from one output record to the next, at least 12.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        0 = all hardware threads, 1 = the calling thread, N = at most N.
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_spectrum_to_color(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t colorSpace, int32_t observer, int32_t illuminant,
    SpektrelBatchColor* colors, int64_t colorStride,
    int32_t* codes, int32_t threads);

/**
 * @brief _CalcDeltaE() over pairs: sample i against reference i.
 *
 * results[i] receives what the export writes into its DeltaEResult: dE, dL,
 * da, db on success; dL, da, db without dE for a formula out of range, null
 * factors with formulas 1 to 3, or a failed CMC weight.
 *
 * @param[in]  samples         First sample (LabColor, 12 bytes).
 * @param[in]  sampleStride    At least 12.
 * @param[in]  references      First reference (LabColor).
 * @param[in]  referenceStride At least 12.
 * @param[in]  count           Number of pairs, 0 or more.
 * @param[in]  formula         #DeltaEFormula.
 * @param[in]  factors         Parametric factors for every pair; may be null, as
 *                             for the export (formulas 1 to 3 then give 204 per item).
 * @param[out] results         First DeltaEResult (16 bytes).
 * @param[in]  resultStride    At least 16.
 * @param[out] codes           @p count result codes.
 * @param[in]  threads         As for spektrel_batch_spectrum_to_color().
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_delta_e(
    const LabColor* samples, int64_t sampleStride,
    const LabColor* references, int64_t referenceStride, int64_t count,
    int32_t formula, const DeltaEFactors* factors,
    DeltaEResult* results, int64_t resultStride,
    int32_t* codes, int32_t threads);

/**
 * @brief _CalcDeltaE() of many samples against one reference.
 *
 * As spektrel_batch_delta_e() with every pair's reference @p reference.
 *
 * @param[in]  samples      First sample (LabColor).
 * @param[in]  sampleStride At least 12.
 * @param[in]  reference    The one reference; must not be null.
 * @param[in]  count        Number of samples, 0 or more.
 * @param[in]  formula      #DeltaEFormula.
 * @param[in]  factors      Parametric factors; may be null as for the export.
 * @param[out] results      First DeltaEResult.
 * @param[in]  resultStride At least 16.
 * @param[out] codes        @p count result codes.
 * @param[in]  threads      As for spektrel_batch_spectrum_to_color().
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_delta_e_to_reference(
    const LabColor* samples, int64_t sampleStride, const LabColor* reference, int64_t count,
    int32_t formula, const DeltaEFactors* factors,
    DeltaEResult* results, int64_t resultStride,
    int32_t* codes, int32_t threads);

/**
 * @brief ISO 2470 brightness (_SpectrumToIndex() type 0) over an array of spectra.
 *
 * brightness[i] receives the first word of the IndexRequest on success.
 *
 * @param[in]  spectra          First spectrum (36 floats).
 * @param[in]  spectrumStride   At least 144.
 * @param[in]  count            Number of items, 0 or more.
 * @param[out] brightness       First brightness, percent (a float).
 * @param[in]  brightnessStride At least 4.
 * @param[out] codes            @p count result codes.
 * @param[in]  threads          As for spektrel_batch_spectrum_to_color().
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_brightness(
    const float* spectra, int64_t spectrumStride, int64_t count,
    float* brightness, int64_t brightnessStride,
    int32_t* codes, int32_t threads);

/**
 * @brief CIE whiteness and tint (_SpectrumToIndex() type 1) over an array of spectra.
 *
 * Item i is the export with an IndexRequest of @p observer and @p illuminant;
 * its whiteness and tint go to results[i] on success (209 outside the
 * formula's range leaves results[i] untouched). Illuminant 14 runs on the
 * calling thread only.
 *
 * @param[in]  spectra        First spectrum (36 floats).
 * @param[in]  spectrumStride At least 144.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  observer       #ObserverIndex.
 * @param[in]  illuminant     #IlluminantId (1, 2 or 3 give values; others 209).
 * @param[out] results        First SpektrelBatchWhitenessTint (8 bytes).
 * @param[in]  resultStride   At least 8.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_whiteness_tint(
    const float* spectra, int64_t spectrumStride, int64_t count,
    int32_t observer, int32_t illuminant,
    SpektrelBatchWhitenessTint* results, int64_t resultStride,
    int32_t* codes, int32_t threads);

/**
 * @brief _SpectrumToDensity() over an array of spectra.
 *
 * densities[i] receives what the export writes: all four densities on
 * success, and on 207 as well (#SPEKTREL_NO_VALUE in the channels without a
 * positive sum); untouched on 204 (a status out of range, for every item).
 *
 * @param[in]  spectra        First spectrum (36 floats).
 * @param[in]  spectrumStride At least 144.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  status         #DensityStatus.
 * @param[out] densities      First DensityResult (16 bytes).
 * @param[in]  densityStride  At least 16.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_density(
    const float* spectra, int64_t spectrumStride, int64_t count, int32_t status,
    DensityResult* densities, int64_t densityStride,
    int32_t* codes, int32_t threads);

/**
 * @name Spectra in double precision (since 1.1)
 * The four calls above on spectra of 36 doubles (a numpy float64 array's
 * rows, for one): each value is rounded to the nearest float on the thread
 * that computes its item, and the item is then exactly the float call's
 * item, result code and outputs alike. The array is read once and never
 * copied whole. @p spectrumStride is at least 288.
 *
 * The same pass fills @p scan (when not null) with what a host checks
 * before it trusts a result: how many items hold a NaN or an infinity, and
 * the largest finite value (reflectance factors above 2 suggest percent).
 * Those items are computed like any other; the host decides what they mean.
 * @p scan is written when the call returns #SPEKTREL_BATCH_OK.
 * @{
 */

/**
 * @brief spektrel_batch_spectrum_to_color() on double-precision spectra.
 *
 * @param[in]  spectra        First spectrum (36 doubles, 380 to 730 nm).
 * @param[in]  spectrumStride Bytes from one spectrum to the next, at least 288.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  colorSpace     #ColorSpace of ColorRequest::colorSpace.
 * @param[in]  observer       #ObserverIndex of ColorRequest::observer.
 * @param[in]  illuminant     #IlluminantId of ColorRequest::illuminant.
 * @param[out] colors         First output record; written on success of the item only.
 * @param[in]  colorStride    Bytes from one output record to the next, at least 12.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @param[out] scan           What the spectra hold (may be null).
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written, @p scan included).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_spectrum_to_color_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    int32_t colorSpace, int32_t observer, int32_t illuminant,
    SpektrelBatchColor* colors, int64_t colorStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan);

/**
 * @brief spektrel_batch_brightness() on double-precision spectra.
 *
 * @param[in]  spectra        First spectrum (36 doubles, 380 to 730 nm).
 * @param[in]  spectrumStride Bytes from one spectrum to the next, at least 288.
 * @param[in]  count          Number of items, 0 or more.
 * @param[out] brightness     First brightness, percent (a float).
 * @param[in]  brightnessStride At least 4.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @param[out] scan           What the spectra hold (may be null).
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written, @p scan included).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_brightness_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    float* brightness, int64_t brightnessStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan);

/**
 * @brief spektrel_batch_whiteness_tint() on double-precision spectra.
 *
 * @param[in]  spectra        First spectrum (36 doubles, 380 to 730 nm).
 * @param[in]  spectrumStride Bytes from one spectrum to the next, at least 288.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  observer       #ObserverIndex.
 * @param[in]  illuminant     #IlluminantId (1, 2 or 3 give values; others 209).
 * @param[out] results        First SpektrelBatchWhitenessTint.
 * @param[in]  resultStride   At least 8.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @param[out] scan           What the spectra hold (may be null).
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written, @p scan included).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_whiteness_tint_double(
    const double* spectra, int64_t spectrumStride, int64_t count,
    int32_t observer, int32_t illuminant,
    SpektrelBatchWhitenessTint* results, int64_t resultStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan);

/**
 * @brief spektrel_batch_density() on double-precision spectra.
 *
 * @param[in]  spectra        First spectrum (36 doubles, 380 to 730 nm).
 * @param[in]  spectrumStride Bytes from one spectrum to the next, at least 288.
 * @param[in]  count          Number of items, 0 or more.
 * @param[in]  status         #DensityStatus.
 * @param[out] densities      First DensityResult (16 bytes).
 * @param[in]  densityStride  At least 16.
 * @param[out] codes          @p count result codes.
 * @param[in]  threads        As for spektrel_batch_spectrum_to_color().
 * @param[out] scan           What the spectra hold (may be null).
 * @return #SPEKTREL_BATCH_OK or a SPEKTREL_BATCH_ERR_* code (nothing written, @p scan included).
 */
SPEKTREL_BATCH_API SpektrelBatchStatus spektrel_batch_density_double(
    const double* spectra, int64_t spectrumStride, int64_t count, int32_t status,
    DensityResult* densities, int64_t densityStride,
    int32_t* codes, int32_t threads, SpektrelBatchInputScan* scan);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* SPEKTREL_BATCH_H */
