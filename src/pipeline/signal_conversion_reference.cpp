#include "pipeline/signal_conversion_reference.h"

#include "pipeline/lagrange_resample_reference.h"
#include "pipeline/pipeline_context.h"
#include "pipeline/pixel_array.h"
#include "pipeline/signal_conversion.h"

namespace spektrel {
namespace {

constexpr int kInterleaveColumns = kPixelCount / 2;

}  // namespace

// One output pixel after the other, every input taken.
int ApplyInterleaveMatrixReference(float* values, const float* matrix) {
    if (values == nullptr || matrix == nullptr) return 0;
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

// The steps of the conversion in order, each on the whole array.
int ConvertSignalReference(float* out, const float* signal, float cond0, const float* shifted,
                           int condition) {
    if (out == nullptr || signal == nullptr || shifted == nullptr) return 0;
    const InstrumentRecord& instrument = *pipelineContext.instrument;
    float buffer[kPixelCount];
    CopyPixels(buffer, signal);
    // Value i becomes the signal at the nominal wavelength of pixel i,
    // through a private array so that a failure leaves the buffer intact.
    float resampled[kPixelCount];
    if (!LagrangeResampleReference(shifted, resampled, buffer, kPixelCount,
                                   instrument.pixelWavelength)) {
        return 0;
    }
    CopyPixels(buffer, resampled);
    if (!DivideByDrift(buffer, cond0)) return 0;
    if (!ApplyInterleaveMatrixReference(buffer, instrument.interleaveMatrix)) return 0;
    return ToReferenceDomain(out, buffer, condition);
}

}  // namespace spektrel
