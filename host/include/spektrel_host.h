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

/* ========================================================================
 * Record files
 * ======================================================================== */

#ifdef __cplusplus
}
#endif

#endif
