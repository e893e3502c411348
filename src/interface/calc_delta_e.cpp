#include "difference/delta_e.h"
#include "spektrel.h"

// Colour difference of two CIELAB colours; the computation checks its own
// arguments, the components are written before the formula is judged.
extern "C" SPEKTREL_API ResultCode _CalcDeltaE(DeltaEResult* result, const LabColor* sample,
                                               const LabColor* reference, int32_t formula,
                                               const DeltaEFactors* factors) {
    return spektrel::ComputeDeltaE(result, sample, reference, formula, factors);
}
