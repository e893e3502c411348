// The library's own writable state: the illuminant table (whose user record
// _RegUserIlluminant fills), the user weighting tables and the registry. A
// computation must never write any of it, so the targets compare it before
// and after every call; only the registration may change the user parts.
#ifndef SPEKTREL_FUZZ_LIBRARY_STATE_H
#define SPEKTREL_FUZZ_LIBRARY_STATE_H

#include <cstring>

#include "builtin_tables.h"
#include "colorimetry/illuminant_registry.h"
#include "colorimetry/user_weight_tables.h"

namespace spektrel_fuzz {

struct LibraryState {
    IlluminantSpd illuminants[spektrel::kIlluminantRecordCount];
    double userWeights[2][spektrel::kWeightCount];
    double userWhitePoints[2][3];
    spektrel::IlluminantRegistry registry;
};

// A copy of the library's writable state as it is now.
inline void TakeLibraryState(LibraryState& state) {
    std::memset(&state, 0, sizeof state);
    std::memcpy(state.illuminants, spektrel::illuminantTable, sizeof state.illuminants);
    std::memcpy(state.userWeights, spektrel::userWeights, sizeof state.userWeights);
    std::memcpy(state.userWhitePoints, spektrel::userWhitePoints, sizeof state.userWhitePoints);
    state.registry.first = spektrel::illuminantRegistry.first;
    state.registry.count = spektrel::illuminantRegistry.count;
}

// Whether everything but the user illuminant is as in `before`.
inline bool BuiltInStateUnchanged(const LibraryState& before) {
    for (int r = 0; r < spektrel::kIlluminantRecordCount; ++r) {
        const IlluminantSpd& now = spektrel::illuminantTable[r];
        if (r == SPEKTREL_ILLUMINANT_USER) {
            if (now.id != before.illuminants[r].id) return false;
            continue;
        }
        if (std::memcmp(&now, &before.illuminants[r], sizeof now) != 0) return false;
    }
    return spektrel::illuminantRegistry.first == before.registry.first &&
           spektrel::illuminantRegistry.count == before.registry.count;
}

// Whether all of it, the user illuminant included, is as in `before`.
inline bool LibraryStateUnchanged(const LibraryState& before) {
    LibraryState now;
    TakeLibraryState(now);
    return std::memcmp(&now, &before, sizeof now) == 0;
}

}  // namespace spektrel_fuzz

#endif
