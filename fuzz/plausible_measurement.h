// A measurement that runs through the whole raw signal pipeline, the
// synthetic instrument's plausible one (support/), and a plausible
// pre-radiance factor result. The fuzz targets start from them and spoil
// parts, so that most inputs get past the early checks and reach the deep steps.
#ifndef SPEKTREL_FUZZ_PLAUSIBLE_MEASUREMENT_H
#define SPEKTREL_FUZZ_PLAUSIBLE_MEASUREMENT_H

#include <cmath>
#include <cstring>

#include "spektrel.h"
#include "support/synthetic_instrument.h"

namespace spektrel_fuzz {

using Measurement = spektrel_support::MeasurementRecords;

// The synthetic instrument's plausible measurement, which succeeds. The
// host's own bytes (reserved regions) carry a pattern the library must
// neither need nor change.
inline void MakePlausibleMeasurement(Measurement& m) {
    std::memset(&m, 0x5A, sizeof m);
    spektrel_support::SetPlausibleMeasurement(m);
}

// A pre-radiance factor result as the pipeline delivers one: a sample that
// fluoresces a little, and references shaped like the two illuminations.
inline void MakePlausiblePreRadFactor(PreRadFactorResult& result) {
    for (int k = 0; k < SPEKTREL_GRID_POINTS; ++k) {
        const double position = k / 37.0;
        result.preRadFactor1[k] = static_cast<float>(0.3 + 0.5 * position);
        result.preRadFactor2[k] = static_cast<float>(0.32 + 0.5 * position + 0.05 * std::sin(k * 0.4));
        result.reference1[k] = static_cast<float>(600.0 + 400.0 * position);
        result.reference2[k] = static_cast<float>(300.0 + 700.0 * position * position);
    }
}

}  // namespace spektrel_fuzz

#endif
