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
 * ======================================================================== */

#ifdef __cplusplus
}
#endif

#endif
