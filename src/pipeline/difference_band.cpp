#include "pipeline/difference_band.h"

#include "pipeline/pixel_array.h"

namespace spektrel {

// Difference-band correction of the two dark-subtracted signals.
int CorrectDifferenceBand(float* s2, float* s1, const float* coefficient2,
                          const float* coefficient1, const int32_t* bandIndex) {
    if (s2 == nullptr || s1 == nullptr || coefficient2 == nullptr || coefficient1 == nullptr ||
        bandIndex == nullptr) {
        return 0;
    }
    const int32_t sumFirst = bandIndex[0];
    const int32_t sumLast = bandIndex[1];
    const int32_t correctionFirst = bandIndex[2];
    const int32_t correctionLast = bandIndex[3];
    // The indices come from the host's record: they are checked before any
    // pixel is read through them, so a bad record can neither reach outside
    // the arrays nor leave a half-corrected signal.
    if (!(0 <= sumFirst && sumFirst < sumLast && sumLast < correctionFirst &&
          correctionFirst < correctionLast && correctionLast <= kPixelCount - 1)) {
        return 0;
    }

    // The differences are taken before any pixel changes: the sum band and
    // the correction band never overlap, but the order must not depend on it.
    float difference[kPixelCount];
    for (int k = 0; k < kPixelCount; ++k) difference[k] = s2[k] - s1[k];
    float bandSum = 0.0f;
    for (int k = sumFirst; k <= sumLast; ++k) bandSum = bandSum + difference[k];

    for (int k = correctionFirst; k <= correctionLast; ++k) {
        s1[k] = s1[k] - coefficient1[k] * bandSum;
        s2[k] = s2[k] - coefficient2[k] * bandSum;
    }
    return 1;
}

}  // namespace spektrel
