/*
 * Chooses among built-in, user and UV-cut tables by illuminant id and hands out pointers into the
 * tables themselves, so no weights are copied.
 */
#include "colorimetry/weight_lookup.h"

#include "builtin_tables.h"
#include "colorimetry/user_weight_tables.h"
#include "spektrel.h"

namespace spektrel {

int LookupWeightTable(int32_t id, int32_t observer, const double** weights,
                      const double** whitePoint) {
    if (weights == nullptr) return 0;
    // Only two observers exist: whatever the value, the lookup stays inside
    // the pair, with every non-zero value meaning 10 degree.
    const int observerSlot = observer == OBSERVER_2_DEGREE ? 0 : 1;
    const double* tableWeights = nullptr;
    const double* tableWhitePoint = nullptr;
    if (id >= SPEKTREL_ILLUMINANT_A && id < kBuiltInWeightedIlluminants) {
        tableWeights = builtInWeights[id][observerSlot];
        tableWhitePoint = builtInWhitePoints[id][observerSlot];
    } else if (id == SPEKTREL_ILLUMINANT_USER) {
        // These point at the live user arrays: a later registration changes what earlier callers
        // see, and before the first one the lookup still succeeds but yields zeros.
        tableWeights = userWeights[observerSlot];
        tableWhitePoint = userWhitePoints[observerSlot];
    } else if (id == SPEKTREL_ILLUMINANT_A_UV_CUT) {
        tableWeights = uvCutWeights[observerSlot];
        tableWhitePoint = uvCutWhitePoints[observerSlot];
    } else {
        // An unknown id leaves both outputs untouched.
        return 0;
    }
    *weights = tableWeights;
    // Callers needing only weights may pass null here.
    if (whitePoint != nullptr) *whitePoint = tableWhitePoint;
    return 1;
}

}  // namespace spektrel
