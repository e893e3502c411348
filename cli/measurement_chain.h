// One measurement through the library's whole chain: raw readings to
// pre-radiance factors (_CalcPreRadFactor), then to the virtual radiance
// factor under an illuminant (_CalcVirRadianceFactor).
#ifndef SPEKTREL_CLI_MEASUREMENT_CHAIN_H
#define SPEKTREL_CLI_MEASUREMENT_CHAIN_H

#include <cstdint>
#include <string>
#include <vector>

#include "spektrel.h"

namespace spektrel::cli {

// Loads the library's illuminant table; needed once before any radiance factor.
void LoadIlluminants();

struct PreRadiance {
    ResultCode code = RESULT_OK;
    PreRadFactorResult result{};
};
// _CalcPreRadFactor; the calibration record receives the measured conditions
// and compensated offsets.
PreRadiance ComputePreRadiance(const RawSignalRecord& raw, const InstrumentRecord& instrument,
                               CalibrationData& calibration);

struct RadianceFactor {
    ResultCode code = RESULT_OK;
    std::vector<float> values;  // 36 bands, 380..730 nm
};
// _CalcVirRadianceFactor under one illuminant id.
RadianceFactor ComputeRadianceFactor(const PreRadFactorResult& preRadiance, int32_t illuminant);

}  // namespace spektrel::cli

#endif
