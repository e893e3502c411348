// The virtual radiance factor: a sample's radiance factor under a tabulated
// illuminant, estimated from its measurements under two illuminations.
#ifndef SPEKTREL_FLUORESCENCE_VIRTUAL_RADIANCE_FACTOR_H
#define SPEKTREL_FLUORESCENCE_VIRTUAL_RADIANCE_FACTOR_H

#include <cstdint>

#include "spektrel.h"

namespace spektrel {

// Radiance factor (36 values, 380 ... 730 nm) under the registered illuminant
// `illuminant`, blended from the two measurements of `input` by the
// reference's fluorescence. Returns 0, 104 (illuminant not registered) or 126
// (missing input or output); on failure `radianceFactor` is not written.
ResultCode ComputeVirtualRadianceFactor(const PreRadFactorResult* input, float* radianceFactor,
                                        int32_t illuminant);

}  // namespace spektrel

#endif
