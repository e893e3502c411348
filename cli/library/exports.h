// The tool's one door to the Spektrel library: every call of the nine
// exports goes through these functions, which fill the request records and
// hand back the results with the library's result code. Runs of spectra go
// through the batch library (libspektrel_batch), which calls the same
// exports once per item on several threads and gives the same bits.
#ifndef SPEKTREL_CLI_EXPORTS_H
#define SPEKTREL_CLI_EXPORTS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spektrel.h"
#include "spektrel_batch.h"

namespace spektrel::cli {

// Loads the library's illuminant table; needed once before any radiance factor.
void LoadIlluminants();

// _RegUserIlluminant: makes the distribution illuminant 14 for every later call.
ResultCode RegisterUserIlluminant(const IlluminantSpd& illuminant);

// The three values of a colour request, or the library's refusal.
struct ColorResult {
    ResultCode code = RESULT_OK;
    std::array<float, 3> values{};
};

// One _SpectrumToColor call on a 36-band spectrum.
ColorResult SpectrumColor(const std::vector<float>& spectrum, int32_t colorSpace, int32_t observer,
                          int32_t illuminant);

struct BrightnessResult {
    ResultCode code = RESULT_OK;
    float brightness = 0.0f;  // ISO 2470 R457, percent
};
// _SpectrumToIndex with index type 0.
BrightnessResult SpectrumBrightness(const std::vector<float>& spectrum);

struct WhitenessResult {
    ResultCode code = RESULT_OK;
    float whiteness = 0.0f;  // CIE W
    float tint = 0.0f;       // CIE T
};
// _SpectrumToIndex with index type 1 (illuminant C, D50 or D65).
WhitenessResult SpectrumWhiteness(const std::vector<float>& spectrum, int32_t observer, int32_t illuminant);

struct DensityValues {
    ResultCode code = RESULT_OK;
    DensityResult densities{};
};
// _SpectrumToDensity of one status (0 to 4).
DensityValues SpectrumDensity(const std::vector<float>& spectrum, int32_t status);

// The channels of a result that hold no density ("red, visual").
std::string ChannelsWithoutDensity(const DensityResult& densities);

// The four densities in field order red, green, blue, visual.
std::array<float, 4> DensityChannels(const DensityResult& densities);

// Whether the whiteness index is defined for an illuminant (C, D50, D65).
bool WhitenessAccepts(int32_t illuminant);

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

// Spectra as the batch calls take them: `count` runs of 36 floats, one after the other.
struct SpectraRun {
    const float* values = nullptr;
    std::size_t count = 0;
};

// Per-item results of a batch call: one library result code per item, and
// the item's output record (as the export leaves it where the code is not 0).
template <typename Record>
struct BatchResults {
    std::vector<Record> values;
    std::vector<ResultCode> codes;
};

// The thread count of a batch call: 0 all hardware threads, 1 the calling thread only.
struct Threads {
    int32_t count = 0;
};

// _SpectrumToColor of every spectrum of the run with one request.
void ColorsOfSpectra(const SpectraRun& spectra, int32_t colorSpace, int32_t observer, int32_t illuminant,
                     Threads threads, BatchResults<SpektrelBatchColor>& results);

// _CalcDeltaE of every sample against one reference with one formula.
void DifferencesToReference(const std::vector<LabColor>& samples, const LabColor& reference, int32_t formula,
                            const DeltaEFactors* factors, Threads threads,
                            BatchResults<DeltaEResult>& results);

// ISO brightness (_SpectrumToIndex type 0) of every spectrum of the run.
void BrightnessOfSpectra(const SpectraRun& spectra, Threads threads, BatchResults<float>& results);

// CIE whiteness and tint (_SpectrumToIndex type 1) of every spectrum of the run.
void WhitenessOfSpectra(const SpectraRun& spectra, int32_t observer, int32_t illuminant, Threads threads,
                        BatchResults<SpektrelBatchWhitenessTint>& results);

// _SpectrumToDensity of one status for every spectrum of the run.
void DensitiesOfSpectra(const SpectraRun& spectra, int32_t status, Threads threads,
                        BatchResults<DensityResult>& results);

}  // namespace spektrel::cli

#endif
