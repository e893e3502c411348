// The demo's synthetic instrument (its common parts in support/): realistic
// characterisation and calibration records and the raw readings of a few
// samples of known reflectance, made so that the library's chain gives those
// reflectances back.
#ifndef SPEKTREL_CLI_DEMO_INSTRUMENT_H
#define SPEKTREL_CLI_DEMO_INSTRUMENT_H

#include <memory>
#include <string>
#include <vector>

#include "spektrel.h"

namespace spektrel::cli {

struct DemoSample {
    std::string name;         // file-name friendly: "brightened-paper"
    std::string description;  // for people
    RawSignalRecord raw{};
};

struct DemoInstrument {
    InstrumentRecord instrument{};
    CalibrationData calibration{};
    std::vector<DemoSample> samples;
};

// Builds the instrument, its calibration and the raw readings of the samples.
std::unique_ptr<DemoInstrument> BuildDemoInstrument();

}  // namespace spektrel::cli

#endif
