#include "pipeline/pre_rad_factor.h"

#include "pipeline/difference_band.h"
#include "pipeline/lagrange_resample.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/pixel_arithmetic.h"
#include "pipeline/ratio_to_reference.h"
#include "pipeline/reference_compensation.h"

namespace spektrel {
namespace {

// The two validity bits that must both be set; the other bits are the host's.
constexpr int32_t kRequiredFlags = 0x1 | 0x4;
constexpr int kBlockCount = 3;

// A condition set from the three condition values after a block's pixels.
ConditionSet ConditionsOfBlock(const float* block) {
    ConditionSet conditions;
    conditions.cond0 = block[kPixelCount];
    conditions.cond1 = block[kPixelCount + 1];
    conditions.cond2 = block[kPixelCount + 2];
    conditions.reserved[0] = 0;
    conditions.reserved[1] = 0;
    return conditions;
}

}  // namespace

// The pixel-domain stages of one measurement, each failure mapped to its code here.
ResultCode RunSignalPipeline(float (*ratios)[kPixelCount], float (*references)[kPixelCount],
                             const float* const* blocks, const ConditionSet* conditionSets,
                             CalibrationData* calibration, const InstrumentRecord* instrument) {
    SetPipelineContext(calibration, instrument, conditionSets);

    // The two measurement signals side by side: the ratio stage walks them as one pair.
    float signals[2][kPixelCount];
    if (blocks == nullptr) return CALIB_ERR_SIGNAL_COPY;
    if (!CopyPixels(signals[0], blocks[SIGNAL1_BLOCK]) ||
        !CopyPixels(signals[1], blocks[SIGNAL2_BLOCK])) {
        return CALIB_ERR_SIGNAL_COPY;
    }

    const float* dark = blocks[DARK_BLOCK];
    float darkSubtracted[kPixelCount];
    if (!SubtractSignals(dark, signals[0], darkSubtracted) ||
        !CopyPixels(signals[0], darkSubtracted) || !SubtractDark(signals[1], dark)) {
        return CALIB_ERR_DARK_SUBTRACTION;
    }

    if (!CorrectDifferenceBand(signals[1], signals[0], calibration->bandCoefficient2,
                               calibration->bandCoefficient1, calibration->bandIndex)) {
        return CALIB_ERR_DIFFERENCE_BAND;
    }

    if (!CompensateReference(references[0], calibration->referenceSignal1,
                             calibration->referenceConditions1, conditionSets[SIGNAL1_BLOCK],
                             calibration->measuredConditions1, COMPENSATE_FIRST_REFERENCE,
                             instrument->linearCoefficients, instrument->cubicCoefficients,
                             calibration->signalOffset1, calibration->compensatedOffset1,
                             calibration->compensatedOffset2)) {
        return CALIB_ERR_REFERENCE_COMPENSATION;
    }
    // The second reference takes the change recorded by the first, applied to
    // the condition-1 offset as well.
    if (!CompensateReference(references[1], calibration->referenceSignal2,
                             calibration->referenceConditions2, conditionSets[SIGNAL2_BLOCK],
                             calibration->measuredConditions2, COMPENSATE_SECOND_REFERENCE,
                             instrument->linearCoefficients, instrument->cubicCoefficients,
                             calibration->signalOffset1, calibration->compensatedOffset1,
                             calibration->compensatedOffset2)) {
        return CALIB_ERR_REFERENCE_COMPENSATION;
    }

    if (!ComputeRatios(ratios, references, signals, calibration->wavelengthShift)) {
        return CALIB_ERR_RATIO;
    }
    return RESULT_OK;
}

// Entry step of the pre-radiance factor: validation, measured conditions, pipeline, output grid.
ResultCode ComputePreRadFactor(const float (*blocks)[kBlockValues],
                               const InstrumentRecord* instrument, CalibrationData* calibration,
                               PreRadFactorResult* output) {
    if (blocks == nullptr || instrument == nullptr || calibration == nullptr) {
        return CALCOLOR_ERR_ARGUMENT;
    }
    ConditionSet conditionSets[kBlockCount];
    for (int b = 0; b < kBlockCount; ++b) conditionSets[b] = ConditionsOfBlock(blocks[b]);

    if ((calibration->flags & kRequiredFlags) != kRequiredFlags) {
        return CALIB_ERR_CALIBRATION_FLAGS;
    }

    // Recorded before any stage runs: the compensation reads them back from
    // the record, and the host keeps them even when a later stage fails.
    calibration->measuredConditions1 = conditionSets[SIGNAL1_BLOCK];
    calibration->measuredConditions2 = conditionSets[SIGNAL2_BLOCK];

    float ratios[2][kPixelCount];
    float references[2][kPixelCount];
    const float* blockAddresses[kBlockCount] = {blocks[DARK_BLOCK], blocks[SIGNAL1_BLOCK],
                                                blocks[SIGNAL2_BLOCK]};
    const ResultCode pipelineResult = RunSignalPipeline(ratios, references, blockAddresses,
                                                        conditionSets, calibration, instrument);
    if (pipelineResult != RESULT_OK) return pipelineResult;

    if (output == nullptr) return CALIB_ERR_OUTPUT;
    const float* pixelArrays[4] = {ratios[0], ratios[1], references[0], references[1]};
    float* gridArrays[4] = {output->preRadFactor1, output->preRadFactor2, output->reference1,
                            output->reference2};
    // All four arrays move between the same wavelengths: the intervals and
    // nodes are found once and serve each of them.
    ResamplingPlan plan;
    if (!PlanResampling(instrument->pixelWavelength, kOutputGridPoints, nullptr, &plan)) {
        return CALIB_ERR_OUTPUT;
    }
    for (int a = 0; a < 4; ++a) {
        if (!ResampleWithPlan(plan, pixelArrays[a], gridArrays[a])) return CALIB_ERR_OUTPUT;
    }
    return RESULT_OK;
}

}  // namespace spektrel
