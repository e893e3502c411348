// Measurement-like inputs for the benchmarks: the same sets feed the
// library's exports, the peer library and the arithmetic-limit kernels, so
// that every ratio compares the same work on the same numbers.
#ifndef SPEKTREL_BENCH_REALISTIC_INPUTS_H
#define SPEKTREL_BENCH_REALISTIC_INPUTS_H

#include <array>
#include <vector>

#include "spektrel.h"
#include "support/synthetic_instrument.h"

namespace spektrel_bench {

using Spectrum = std::array<float, SPEKTREL_SPECTRUM_BANDS>;

// One pair of CIELAB colours as the instrument's host would compare them:
// a production sample against its standard.
struct LabPair {
    LabColor sample;
    LabColor reference;
};

// How many items one benchmark iteration works through; large enough that the
// loop overhead of the harness vanishes, small enough to stay in L1.
constexpr int kSpectrumSetSize = 256;
constexpr int kLabPairSetSize = 1024;

// Reflectance factors of printed, painted and textile colours, greys and whites.
const std::vector<Spectrum>& ReflectanceSpectra();

// Near-white papers with optical brightening, inside the whiteness formula's range.
const std::vector<Spectrum>& WhitePaperSpectra();

// Spectral power of lamps near the Planckian locus (incandescent to daylight
// correlated colour temperatures, and phosphor white LEDs).
const std::vector<Spectrum>& LightSourceSpectra();

// Sample/standard pairs a few CIELAB units apart, standards from the reflectance set.
const std::vector<LabPair>& LabPairs();

// A white LED as a host would register it: 97 values 300 ... 780 nm, id 14.
const IlluminantSpd& UserLedIlluminant();

// The records of one measurement with a plausible 128-pixel instrument:
// unevenly spaced pixel wavelengths 350 ... 740 nm, an interleave matrix close
// to the identity, positive condition polynomials, flags 0x5, valid bands.
using Measurement = spektrel_support::MeasurementRecords;

// Eight measurements of different samples on the same instrument.
constexpr int kMeasurementCount = 8;
std::vector<Measurement>& Measurements();

}  // namespace spektrel_bench

#endif
