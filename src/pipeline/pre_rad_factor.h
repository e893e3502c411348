// From one measurement (dark, signal 1, signal 2) and the host's instrument
// and calibration records to pre-radiance factors and compensated references
// on the 38-point grid 360..730 nm.
#ifndef SPEKTREL_PIPELINE_PRE_RAD_FACTOR_H
#define SPEKTREL_PIPELINE_PRE_RAD_FACTOR_H

#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel {

// Index of each working block: 128 pixels, then cond0, cond1, cond2.
enum WorkingBlock { DARK_BLOCK = 0, SIGNAL1_BLOCK = 1, SIGNAL2_BLOCK = 2 };

// Runs the pixel stages in order: dark subtraction, difference band, the two
// reference compensations, the ratios. Fills ratios and references (condition
// 1, then 2) and returns 0, or the code of the first failing stage
// (103, 119, 120, 123, 124). calibration and instrument must be present.
ResultCode RunSignalPipeline(float (*ratios)[kPixelCount], float (*references)[kPixelCount],
                             const float* const* blocks, const ConditionSet* conditionSets,
                             CalibrationData* calibration, const InstrumentRecord* instrument);

// Checks the calibration flags (106), records the measured conditions, runs
// the pipeline and resamples its four arrays into output (109 when output is
// missing). 204 for missing blocks, instrument or calibration, before any work.
ResultCode ComputePreRadFactor(const float (*blocks)[kBlockValues],
                               const InstrumentRecord* instrument, CalibrationData* calibration,
                               PreRadFactorResult* output);

}  // namespace spektrel

#endif
