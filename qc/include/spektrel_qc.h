/**
 * @file spektrel_qc.h
 * @brief Quality control: samples against standards with tolerances, verdicts and statistics.
 *
 * A comparison (#SpektrelQcComparison) is opened with its options: the
 * illuminants, the observer, the tolerances, the warn zone, the columns.
 * Everything those options say is checked at that moment, before a file of
 * the host is read: a malformed tolerance, an unknown column or an
 * illuminant a tolerance names that is not among the illuminants is
 * #SPEKTREL_QC_ERR_USAGE with a message naming the text.
 *
 * The host then hands over its standards (#SpektrelQcItem, from a file, a
 * standards library or its own arrays) and afterwards its samples in runs
 * of any length: each run is compared at once and its results
 * (#SpektrelQcPair and one value per column) go back to the host, so that
 * the host can write them as they come. The comparison keeps only the
 * standards and, for the statistics, one value per column and sample.
 *
 * Colours are computed through the batch library, and so through the nine
 * exports of spektrel.h: CIELAB of a spectrum by _SpectrumToColor(), the
 * totals by _CalcDeltaE(). ΔC*ab, ΔH*ab and the CIEDE2000 components,
 * which the export works out but does not return, and the metamerism index
 * are computed here from those CIELAB values (and XYZ for the index).
 *
 * @par Matching
 * With a standard id in the options every sample is compared with that
 * standard. Otherwise a run of one standard is the standard for every
 * sample; else a sample takes the standard with its id, else the one with
 * its name (both compared as written, letter case included). A sample
 * matched by neither is #SPEKTREL_QC_UNMATCHED. Two standards with one id
 * are refused when they are added (#SPEKTREL_QC_ERR_DATA naming both),
 * unless the options pick one standard by id and the duplicates are not it.
 *
 * @par Columns
 * Column names, as tolerances and the column list use them (case-blind):
 * - `de` (ΔE*ab), `cmc` or `cmc(l:c)`, `de94` or `de94(kL:kC:kH)`,
 *   `de00` or `de00(kL:kC:kH)`: the totals of _CalcDeltaE(); without
 *   factors those of the options.
 * - `dl`, `da`, `db`, `dc`, `dh`: ΔL*, Δa*, Δb*, ΔC*ab and ΔH*ab, sample
 *   minus standard; ΔH*ab carries the sign of the hue difference (CIE 15).
 * - `dl00`, `dc00`, `dh00`: the CIEDE2000 terms ΔL'/(kL·SL), ΔC'/(kC·SC),
 *   ΔH'/(kH·SH).
 * - `mi`: the metamerism index (CIE 15) between the primary illuminant and
 *   the column's illuminant, CIEDE2000 with the options' factors after the
 *   multiplicative correction of the sample's XYZ that makes the pair
 *   match under the primary; needs spectra of both and an `@` illuminant.
 * Any column may end in `@NAME`, one of the illuminants of the options
 * (case-blind): its value under that illuminant. Without it the primary.
 *
 * @par Tolerances
 * A text of bounds separated by `;`, `,` or blanks:
 * `COLUMN<=MAX` (or `<`), `COLUMN>=MIN` (or `>`), `COLUMN=LO..HI`, for
 * example `de00<=1.0; cmc(2:1)<=1.2; dl=-0.8..0.8; dh<=0.6; de00@A<=2.0`.
 * A sample fails when a value falls outside one bound (or has no value),
 * warns when it passes every bound but lies beyond the warn fraction of
 * one of them (for `<=MAX` above warn·MAX; for a range outside the range
 * shrunk about its middle by the fraction), and passes otherwise. The
 * options' tolerances replace a standard's own; the standard's own apply
 * when the options have none.
 *
 * @par Black colours
 * The library's conversion to L*C*h sets chroma and hue to 0 for an L*
 * below 1e-37 (L* 0 or below), so CMC and CIE94 against such a colour
 * jump. A pair with such a sample or standard carries
 * #SPEKTREL_QC_FLAG_BLACK_SAMPLE or #SPEKTREL_QC_FLAG_BLACK_STANDARD.
 */
#ifndef SPEKTREL_QC_H
#define SPEKTREL_QC_H

#include <stddef.h>
#include <stdint.h>

/** @cond */
#ifndef SPEKTREL_QC_API
#  if defined(_WIN32) || defined(__CYGWIN__)
#    if defined(SPEKTREL_QC_STATIC)
#      define SPEKTREL_QC_API
#    elif defined(SPEKTREL_QC_BUILDING)
#      define SPEKTREL_QC_API __declspec(dllexport)
#    else
#      define SPEKTREL_QC_API __declspec(dllimport)
#    endif
#  elif defined(SPEKTREL_QC_BUILDING)
#    define SPEKTREL_QC_API __attribute__((visibility("default")))
#  else
#    define SPEKTREL_QC_API
#  endif
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Versions and status                                                      */
/* ------------------------------------------------------------------------ */

/** @brief Major version of this interface. */
#define SPEKTREL_QC_VERSION_MAJOR 1
/** @brief Minor version of this interface; a new minor version only adds. */
#define SPEKTREL_QC_VERSION_MINOR 0

/** The version of this interface: major * 100 + minor. */
SPEKTREL_QC_API int32_t spektrel_qc_version(void);

/** @brief Success. */
#define SPEKTREL_QC_OK 0
/** @brief The options are wrong (a tolerance, a column, an illuminant, a
 * standard id that no standard has): the host's usage error. */
#define SPEKTREL_QC_ERR_USAGE (-1)
/** @brief The data are wrong (duplicate standard ids, a colour without a
 * value, a spectrum the library refuses). */
#define SPEKTREL_QC_ERR_DATA (-2)
/** @brief A null pointer, a negative count or a call out of order. */
#define SPEKTREL_QC_ERR_ARGUMENT (-3)
/** @brief Memory ran out. */
#define SPEKTREL_QC_ERR_MEMORY (-4)

/* ------------------------------------------------------------------------ */
/* Standards and samples                                                    */
/* ------------------------------------------------------------------------ */

/** @brief Bands of a spectrum: 380 to 730 nm in 10 nm steps, factors (1 = the perfect diffuser). */
#define SPEKTREL_QC_BANDS 36

/**
 * @brief One standard or one sample. Texts are UTF-8 (any bytes are taken),
 * copied by the call that takes the item.
 */
typedef struct SpektrelQcItem {
    const char* id;         /**< sample or standard id; may be null or empty */
    const char* name;       /**< name; may be null or empty */
    const double* spectrum; /**< #SPEKTREL_QC_BANDS reflectance factors, or null for CIELAB */
    double lab[3];          /**< L*, a*, b* under the primary illuminant when spectrum is null */
    const char* tolerances; /**< a standard's own tolerances (grammar above); null for none; not read for samples */
    const char* where;      /**< where the item came from, for messages ("file.txt line 12"); may be null */
} SpektrelQcItem;

/** @brief One illuminant of the comparison: the library's id and the name tolerances call it by. */
typedef struct SpektrelQcIlluminant {
    int32_t id;       /**< #IlluminantId of spektrel.h */
    const char* name; /**< "D65", "A": what `@NAME` in a column matches (case-blind); no blank,
                           control character or any of `;,@()<>=`, which columns and tolerances use */
} SpektrelQcIlluminant;

/** @brief The options of a comparison; spektrel_qc_default_options() fills the defaults. */
typedef struct SpektrelQcOptions {
    const SpektrelQcIlluminant* illuminants; /**< the primary first, then the others */
    int32_t illuminantCount;                 /**< at least 1 */
    int32_t observer;                        /**< #ObserverIndex: 0 = 2°, 1 = 10° */
    const char* tolerances;                  /**< tolerances of the host (they replace the standards' own); null for none */
    double warn;                             /**< warn fraction in (0, 1]; 0 = no warn zone */
    const char* columns;                     /**< columns to report, comma separated; null = the default list; a leading "+" adds to the default list */
    double cmc[2];                           /**< CMC l, c (default 2, 1) */
    double cie94[3];                         /**< CIE94 kL, kC, kH (default 1, 1, 1) */
    double ciede2000[3];                     /**< CIEDE2000 kL, kC, kH (default 1, 1, 1) */
    const char* standardId;                  /**< compare every sample with this standard; null = match */
    int32_t threads;                         /**< threads of the batch library: 0 = all, 1 = the calling one */
} SpektrelQcOptions;

/** @brief Fills the options with the defaults: D65 alone, 10°, no tolerances, no warn zone, the default columns, CMC 2:1, factors 1. */
SPEKTREL_QC_API void spektrel_qc_default_options(SpektrelQcOptions* options);

/* ------------------------------------------------------------------------ */
/* A comparison                                                             */
/* ------------------------------------------------------------------------ */

/** @brief An open comparison; opaque. */
typedef struct SpektrelQcComparison SpektrelQcComparison;

/**
 * @brief Opens a comparison with checked options.
 * @param[in]  options  The options (copied).
 * @param[out] status   #SPEKTREL_QC_OK or the error; its message is spektrel_qc_last_error(NULL).
 * @return The comparison, or null on error.
 */
SPEKTREL_QC_API SpektrelQcComparison* spektrel_qc_open(const SpektrelQcOptions* options, int32_t* status);

/** @brief Frees a comparison (null is ignored). */
SPEKTREL_QC_API void spektrel_qc_close(SpektrelQcComparison* comparison);

/**
 * @brief The message of the last failed call on this comparison, or of the
 * last failed spektrel_qc_open() on this thread when @p comparison is null.
 * Valid until the next call on it; "" when there is none.
 */
SPEKTREL_QC_API const char* spektrel_qc_last_error(const SpektrelQcComparison* comparison);

/**
 * @brief Adds standards (before the first sample). Their colours are
 * computed now; their own tolerances are checked now
 * (#SPEKTREL_QC_ERR_USAGE naming the standard and the text).
 * Duplicate ids are #SPEKTREL_QC_ERR_DATA naming both items' `where`.
 */
SPEKTREL_QC_API int32_t spektrel_qc_add_standards(SpektrelQcComparison* comparison,
                                                  const SpektrelQcItem* standards, int64_t count);

/**
 * @brief Ends the standards: checks that the standard id of the options
 * names one (#SPEKTREL_QC_ERR_USAGE otherwise) and that there is at least
 * one standard. Called once before the first samples.
 */
SPEKTREL_QC_API int32_t spektrel_qc_finish_standards(SpektrelQcComparison* comparison);

/** @brief Number of standards added. */
SPEKTREL_QC_API int64_t spektrel_qc_standard_count(const SpektrelQcComparison* comparison);

/** @brief A standard's id, name, CIELAB under illuminant @p illuminant (index into the options' list) and
 * its spectrum (null for a CIELAB standard); texts valid until close. Returns #SPEKTREL_QC_OK or #SPEKTREL_QC_ERR_ARGUMENT. */
SPEKTREL_QC_API int32_t spektrel_qc_standard(const SpektrelQcComparison* comparison, int64_t index,
                                             int32_t illuminant, const char** id, const char** name,
                                             double lab[3], const double** spectrum);

/** @brief Times samples were compared with a standard so far. */
SPEKTREL_QC_API int64_t spektrel_qc_standard_uses(const SpektrelQcComparison* comparison, int64_t index);

/** @brief Standards whose own tolerances the options' tolerances replace (the host says so in a note). */
SPEKTREL_QC_API int64_t spektrel_qc_standards_overridden(const SpektrelQcComparison* comparison);

/**
 * @brief The tightest upper bound that applies to one column for one
 * standard (a `<=` bound, or the larger end's magnitude of a range): what a
 * report draws as the tolerance ellipse. Returns 1 and sets @p limit when
 * there is one, else 0.
 */
SPEKTREL_QC_API int32_t spektrel_qc_standard_limit(const SpektrelQcComparison* comparison, int64_t standard,
                                                   const char* column, double* limit);

/**
 * @brief The tolerance contour of a total in the a*b* plane: for @p points
 * directions at equal angles from the +a* axis, the offset (Δa*, Δb*) at
 * which the column's difference from @p standardLab at the same L* reaches
 * @p limit (bisection on the library's _CalcDeltaE()); what a report draws
 * as the CIEDE2000 or CMC tolerance ellipse.
 * @param[in]  column  A total: `de`, `cmc(l:c)`, `de94`, `de00` (no `@`).
 * @param[out] ab      2 × @p points values: Δa*, Δb* of each direction.
 * @return #SPEKTREL_QC_OK, #SPEKTREL_QC_ERR_USAGE for a column that is no total, or an argument error.
 */
SPEKTREL_QC_API int32_t spektrel_qc_tolerance_contour(SpektrelQcComparison* comparison, const char* column,
                                                      const double standardLab[3], double limit, int32_t points,
                                                      double* ab);

/* ------------------------------------------------------------------------ */
/* Columns, verdicts, results                                               */
/* ------------------------------------------------------------------------ */

/** @brief Number of columns of each result: those of the options (or the
 * default list) and, after them, the ones a tolerance bounds that the list lacks. */
SPEKTREL_QC_API int32_t spektrel_qc_column_count(const SpektrelQcComparison* comparison);

/** @brief A column's name as tolerances write it ("de00", "cmc(2:1)", "de00@A"); valid until close; null out of range. */
SPEKTREL_QC_API const char* spektrel_qc_column_name(const SpektrelQcComparison* comparison, int32_t column);

/** @brief A column's heading for people ("ΔE00", "ΔE CMC(2:1)", "ΔE00 A"); valid until close; null out of range. */
SPEKTREL_QC_API const char* spektrel_qc_column_heading(const SpektrelQcComparison* comparison, int32_t column);

/** @brief Verdict: every bound met, none in its warn zone. */
#define SPEKTREL_QC_PASS 0
/** @brief Every bound met, one in its warn zone. */
#define SPEKTREL_QC_WARN 1
/** @brief A bound not met, or a bounded value missing. */
#define SPEKTREL_QC_FAIL 2
/** @brief No standard for the sample. */
#define SPEKTREL_QC_UNMATCHED 3
/** @brief The sample's colour could not be computed (a data error). */
#define SPEKTREL_QC_ERROR 4

/** @brief The sample's L* is 0 or below under an illuminant of the comparison: chroma and hue count as 0. */
#define SPEKTREL_QC_FLAG_BLACK_SAMPLE 1
/** @brief The standard's L* is 0 or below under an illuminant of the comparison. */
#define SPEKTREL_QC_FLAG_BLACK_STANDARD 2
/** @brief No tolerance applies to the pair: the verdict is pass by default. */
#define SPEKTREL_QC_FLAG_NO_TOLERANCE 4

/** @brief How the sample found its standard. */
#define SPEKTREL_QC_MATCH_NONE 0
#define SPEKTREL_QC_MATCH_ID 1       /**< by id */
#define SPEKTREL_QC_MATCH_NAME 2     /**< by name */
#define SPEKTREL_QC_MATCH_SINGLE 3   /**< the only standard */
#define SPEKTREL_QC_MATCH_CHOSEN 4   /**< the standard of the options' standard id */

/** @brief The result of one sample. */
typedef struct SpektrelQcPair {
    int64_t standard;        /**< index of its standard, -1 when unmatched */
    int32_t verdict;         /**< SPEKTREL_QC_PASS ... SPEKTREL_QC_ERROR */
    int32_t flags;           /**< SPEKTREL_QC_FLAG_* */
    int32_t matchedBy;       /**< SPEKTREL_QC_MATCH_* */
    int32_t reserved;        /**< 0 */
    double lab[3];           /**< the sample's CIELAB under the primary illuminant (NaN when none) */
    const char* bound;       /**< the bound that failed (or warned), as written ("de00<=1"); null for none; valid until close */
    const char* message;     /**< why a verdict is ERROR, else null; valid until the next call */
} SpektrelQcPair;

/**
 * @brief Compares a run of samples (after spektrel_qc_finish_standards()).
 * @param[out] pairs   @p count results.
 * @param[out] values  @p count × spektrel_qc_column_count() values, row by row; NaN where a value is missing.
 * @return #SPEKTREL_QC_OK (per-sample troubles are in the verdicts) or an argument error.
 */
SPEKTREL_QC_API int32_t spektrel_qc_compare(SpektrelQcComparison* comparison, const SpektrelQcItem* samples,
                                            int64_t count, SpektrelQcPair* pairs, double* values);

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

/** @brief Statistics of one column over every compared pair that has a value. */
typedef struct SpektrelQcStatistics {
    int64_t count;    /**< values */
    int64_t passes;   /**< pairs whose bounds on this column all passed (bounded columns only) */
    int64_t warns;    /**< pairs with a bound on this column in its warn zone */
    int64_t fails;    /**< pairs with a bound on this column failed */
    double mean;      /**< arithmetic mean */
    double median;    /**< the 50th percentile */
    double stddev;    /**< sample standard deviation (n − 1); 0 for one value */
    double minimum;   /**< smallest value */
    double maximum;   /**< largest value */
    double p90;       /**< 90th percentile: the worst 10 % begin here */
    double p95;       /**< 95th percentile */
} SpektrelQcStatistics;

/** @brief Percentiles interpolate linearly between the sorted values at rank p·(n − 1). NaN fields when count is 0. */
SPEKTREL_QC_API int32_t spektrel_qc_statistics(const SpektrelQcComparison* comparison, int32_t column,
                                               SpektrelQcStatistics* statistics);

/** @brief Pairs so far by verdict. */
typedef struct SpektrelQcCounts {
    int64_t samples, passes, warns, fails, unmatched, errors, black;
} SpektrelQcCounts;

/** @brief The counts of every sample compared so far. */
SPEKTREL_QC_API int32_t spektrel_qc_counts(const SpektrelQcComparison* comparison, SpektrelQcCounts* counts);

/** @brief "pass", "warn", "fail", "unmatched", "error"; null for another value. */
SPEKTREL_QC_API const char* spektrel_qc_verdict_name(int32_t verdict);

#ifdef __cplusplus
}
#endif

#endif
