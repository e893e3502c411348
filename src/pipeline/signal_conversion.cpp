#include "pipeline/signal_conversion.h"

#include "pipeline/lagrange_resample.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/pixel_arithmetic.h"

namespace spektrel {
namespace {

constexpr int kInterleaveColumns = 64;
// The references are kept in thousandths of the converted signal's unit.
constexpr float kReferenceScale = 1000.0f;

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
    int allDivided = 1;
    for (int i = 0; i < kPixelCount; ++i) {
        const float divisor = driftCoefficient[i] * driftTerm + 1.0f;
        if (divisor == 0.0f) {
            allDivided = 0;
            continue;
        }
        values[i] = values[i] / divisor;
    }
    return allDivided;
}

// Interleave-matrix product of the sensor's two pixel phases: every input
// pixel is taken, those of the other parity with weight 0, so that a
// non-finite pixel reaches every output and nothing depends on skipping.
int ApplyInterleaveMatrix(float* values) {
    if (values == nullptr) return 0;
    const float* matrix = pipelineContext.instrument->interleaveMatrix;
    float mixed[kPixelCount];
    for (int r = 0; r < kPixelCount; ++r) {
        float acc = 0.0f;
        for (int c = 0; c < kPixelCount; ++c) {
            const bool sameParity = (r % 2) == (c % 2);
            const float weight = sameParity ? matrix[r * kInterleaveColumns + c / 2] : 0.0f;
            acc = values[c] * weight + acc;
        }
        mixed[r] = acc;
    }
    return CopyPixels(values, mixed);
}

// Measurement signal of one condition converted into the reference domain.
int ConvertSignal(float* out, const float* signal, float cond0, const float* shifted,
                  int condition) {
    if (out == nullptr || signal == nullptr || shifted == nullptr) return 0;
    const InstrumentRecord& instrument = *pipelineContext.instrument;
    const CalibrationData& calibration = *pipelineContext.calibration;
    float buffer[kPixelCount];
    CopyPixels(buffer, signal);
    // Value i becomes the signal at the nominal wavelength of pixel i.
    if (!ResampleInPlace(shifted, buffer, instrument.pixelWavelength)) return 0;
    if (!DivideByDrift(buffer, cond0)) return 0;
    if (!ApplyInterleaveMatrix(buffer)) return 0;
    CopyPixels(out, buffer);
    const float* offset = condition == 1 ? calibration.signalOffset1 : calibration.signalOffset2;
    if (!SubtractPerPixel(out, offset)) return 0;
    if (!MultiplyPerPixel(out, instrument.pixelGain)) return 0;
    for (int i = 0; i < kPixelCount; ++i) out[i] = out[i] * kReferenceScale;
    return 1;
}

}  // namespace spektrel
