/**
 * @file spektrel_qc_standards.h
 * @brief The standards library: standards, their tolerances and the verdicts recorded against them, kept in one SQLite file.
 */
#ifndef SPEKTREL_QC_STANDARDS_H
#define SPEKTREL_QC_STANDARDS_H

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

#ifdef __cplusplus
}
#endif

#endif
