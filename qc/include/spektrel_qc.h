/**
 * @file spektrel_qc.h
 * @brief Quality control: samples against standards with tolerances, verdicts and statistics.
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

/** The version of this interface: major * 100 + minor. */
SPEKTREL_QC_API int32_t spektrel_qc_version(void);

#ifdef __cplusplus
}
#endif

#endif
