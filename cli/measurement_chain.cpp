#include "measurement_chain.h"

namespace spektrel::cli {

// The registry is process-wide; loading it twice does no harm.
void LoadIlluminants() {
    _LoadIlluminantTable();
}

// Works on the caller's calibration record, as a host does.
PreRadiance ComputePreRadiance(const RawSignalRecord& raw, const InstrumentRecord& instrument,
                               CalibrationData& calibration) {
    PreRadiance preRadiance;
    preRadiance.code = _CalcPreRadFactor(&raw, &instrument, &calibration, &preRadiance.result);
    return preRadiance;
}

// 36 values under the illuminant; untouched (zero) when the library refuses.
RadianceFactor ComputeRadianceFactor(const PreRadFactorResult& preRadiance, int32_t illuminant) {
    RadianceFactor factor;
    factor.values.assign(SPEKTREL_SPECTRUM_BANDS, 0.0f);
    factor.code = _CalcVirRadianceFactor(&preRadiance, factor.values.data(), illuminant);
    return factor;
}

}  // namespace spektrel::cli
