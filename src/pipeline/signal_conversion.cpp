#include "pipeline/signal_conversion.h"

#include "pipeline/instrument_model.h"
#include "pipeline/lagrange_resample.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/pixel_arithmetic.h"
#include "pipeline/signal_conversion_reference.h"

namespace spektrel {
namespace {

constexpr int kInterleaveColumns = 64;
// Output pixels of one parity whose sums are formed side by side.
constexpr int kInterleaveBlock = 16;

// The sums of a block of output pixels of one parity, all advancing together
// input by input in ascending order: for each column j of the matrix, the
// input of the pixels' own parity with its weights and the input of the other
// parity with weight 0, in the order the two inputs 2j and 2j + 1 come
// (`ownPhaseFirst` for even pixels). Every sum adds its 128 products exactly
// as a pass of its own would. The weights of one column for all pixels of the
// block are gathered once and serve every signal of the measurement
// (`signalCount` of them). The sums live in a local array, which nothing else
// can alias, so that they stay in registers: g++ vectorises the block across
// its pixels when it compiles the function on its own, not once it is inlined
// into the loop over the blocks, hence noinline.
template <bool ownPhaseFirst, int signalCount>
[[gnu::noinline]]
void AccumulateBlock(const float* blockRows, const float (*ownPhaseValues)[kInterleaveColumns],
                     const float (*otherPhaseZeroProducts)[kInterleaveColumns],
                     float (*sums)[kInterleaveBlock]) {
    float acc[signalCount][kInterleaveBlock] = {};
    for (int column = 0; column < kInterleaveColumns; ++column) {
        float weights[kInterleaveBlock];
        for (int k = 0; k < kInterleaveBlock; ++k) {
            weights[k] = blockRows[2 * k * kInterleaveColumns + column];
        }
        for (int s = 0; s < signalCount; ++s) {
            const float value = ownPhaseValues[s][column];
            const float product = otherPhaseZeroProducts[s][column];
            if (!ownPhaseFirst) {
                for (int k = 0; k < kInterleaveBlock; ++k) acc[s][k] = product + acc[s][k];
            }
            for (int k = 0; k < kInterleaveBlock; ++k) acc[s][k] = value * weights[k] + acc[s][k];
            if (ownPhaseFirst) {
                for (int k = 0; k < kInterleaveBlock; ++k) acc[s][k] = product + acc[s][k];
            }
        }
    }
    for (int s = 0; s < signalCount; ++s) {
        for (int k = 0; k < kInterleaveBlock; ++k) sums[s][k] = acc[s][k];
    }
}

// The interleave product of every signal of a measurement in place, the
// matrix read once for all of them.
template <int signalCount>
int MixSignals(float* const* signals, const float* matrix) {
    // Inputs by phase, and each input times the weight 0 of the other parity:
    // that product is the same for every output pixel, formed once per input.
    float phaseValues[2][signalCount][kInterleaveColumns];
    float otherParityProducts[2][signalCount][kInterleaveColumns];
    for (int s = 0; s < signalCount; ++s) {
        for (int column = 0; column < kInterleaveColumns; ++column) {
            for (int phase = 0; phase < 2; ++phase) {
                const float value = signals[s][2 * column + phase];
                phaseValues[phase][s][column] = value;
                otherParityProducts[phase][s][column] = value * 0.0f;
            }
        }
    }
    float mixed[signalCount][kPixelCount];
    for (int parity = 0; parity < 2; ++parity) {
        for (int block = 0; block < kPixelCount / 2; block += kInterleaveBlock) {
            const float* blockRows = matrix + (2 * block + parity) * kInterleaveColumns;
            float sums[signalCount][kInterleaveBlock];
            if (parity == 0) {
                AccumulateBlock<true, signalCount>(blockRows, phaseValues[0],
                                                   otherParityProducts[1], sums);
            } else {
                AccumulateBlock<false, signalCount>(blockRows, phaseValues[1],
                                                    otherParityProducts[0], sums);
            }
            for (int s = 0; s < signalCount; ++s) {
                for (int k = 0; k < kInterleaveBlock; ++k) {
                    mixed[s][2 * (block + k) + parity] = sums[s][k];
                }
            }
        }
    }
    for (int s = 0; s < signalCount; ++s) {
        // Which of two NaNs an addition passes on depends on how the compiler
        // lays out the sums: a signal with a NaN result is mixed again in the
        // reference form, whose NaNs the committed output table
        // (tests/interface/output_table.expected) pins.
        int anyNaN = 0;
        for (int r = 0; r < kPixelCount; ++r) anyNaN |= mixed[s][r] != mixed[s][r];
        if (anyNaN) {
            ApplyInterleaveMatrixReference(signals[s], matrix);
        } else {
            CopyPixels(signals[s], mixed[s]);
        }
    }
    return 1;
}

// A measurement signal up to the interleave matrix: copied, moved onto the
// nominal pixel wavelengths (through a private array, so that a failure
// leaves the buffer intact) and freed of drift. 0 when the resampling or the
// drift division fails.
int PrepareSignal(float* buffer, const float* signal, float cond0, const ResamplingPlan* plan) {
    CopyPixels(buffer, signal);
    float resampled[kPixelCount];
    if (plan == nullptr || !ResampleWithPlan(*plan, buffer, resampled)) return 0;
    CopyPixels(buffer, resampled);
    return DivideByDrift(buffer, cond0);
}

}  // namespace

// Actual pixel wavelengths: nominal minus the fixed and variable displacement.
int ShiftWavelengths(float* out, float shift) {
    if (out == nullptr) return 0;
    const InstrumentRecord& instrument = *pipelineContext.instrument;
    // The two parts of the displacement are added first, then subtracted once.
    const float displacement = pipelineContext.calibration->wavelengthOffset + shift;
    for (int i = 0; i < kPixelCount; ++i) out[i] = instrument.pixelWavelength[i] - displacement;
    return 1;
}

// Removes the sensor's drift with the condition value cond0.
int DivideByDrift(float* values, float cond0) {
    if (values == nullptr) return 0;
    const InstrumentRecord& instrument = *pipelineContext.instrument;
    const float* driftCoefficient = pipelineContext.calibration->driftCoefficient;
    const float driftTerm = (cond0 - instrument.driftReference) * instrument.driftScale;
    // Chosen without a branch, so that all pixels go side by side: a pixel
    // whose divisor is exactly 0 is divided by 1 instead and keeps its value,
    // so no division by zero is carried out.
    int zeroDivisors = 0;
    for (int i = 0; i < kPixelCount; ++i) {
        const float divisor = driftCoefficient[i] * driftTerm + 1.0f;
        const bool zero = divisor == 0.0f;
        const float quotient = values[i] / (zero ? 1.0f : divisor);
        values[i] = zero ? values[i] : quotient;
        zeroDivisors |= zero;
    }
    return zeroDivisors ? 0 : 1;
}

// The condition's offset removed, the pixel gain applied, in thousandths.
int ToReferenceDomain(float* out, const float* mixed, int condition) {
    if (out == nullptr || mixed == nullptr) return 0;
    const InstrumentRecord& instrument = *pipelineContext.instrument;
    const CalibrationData& calibration = *pipelineContext.calibration;
    CopyPixels(out, mixed);
    const float* offset = condition == 1 ? calibration.signalOffset1 : calibration.signalOffset2;
    if (!SubtractPerPixel(out, offset)) return 0;
    if (!MultiplyPerPixel(out, instrument.pixelGain)) return 0;
    for (int i = 0; i < kPixelCount; ++i) out[i] = out[i] * kReferenceScale;
    return 1;
}

// Both measurement signals converted, each exactly as ConvertSignalReference converts it.
void ConvertSignalPair(float (*converted)[kPixelCount], const float (*signals)[kPixelCount],
                       const float* cond0, const float* shifted, int* succeeded) {
    succeeded[0] = 0;
    succeeded[1] = 0;
    if (converted == nullptr || signals == nullptr || shifted == nullptr) return;
    // Both signals move between the same wavelengths, and both go through the
    // same matrix: the intervals are found once, and the matrix is read once.
    ResamplingPlan plan;
    const bool planned =
        PlanResampling(shifted, kPixelCount, pipelineContext.instrument->pixelWavelength, &plan);
    float buffers[2][kPixelCount];
    int prepared[2];
    for (int s = 0; s < 2; ++s) {
        prepared[s] = PrepareSignal(buffers[s], signals[s], cond0[s], planned ? &plan : nullptr);
    }
    const float* matrix = pipelineContext.instrument->interleaveMatrix;
    if (prepared[0] && prepared[1]) {
        float* const both[2] = {buffers[0], buffers[1]};
        MixSignals<2>(both, matrix);
    } else {
        for (int s = 0; s < 2; ++s) {
            float* const one[1] = {buffers[s]};
            if (prepared[s]) MixSignals<1>(one, matrix);
        }
    }
    for (int s = 0; s < 2; ++s) {
        if (prepared[s]) succeeded[s] = ToReferenceDomain(converted[s], buffers[s], s + 1);
    }
}

}  // namespace spektrel
