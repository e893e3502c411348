#include "pipeline/pixel_array.h"
#include "pipeline/pre_rad_factor.h"
#include "spektrel.h"

namespace spektrel {
namespace {

// Copies the 128 pixels and 3 condition values of one raw block; the
// reserved word after them belongs to the host and is not read.
void CopyRawBlock(const RawSignalBlock& block, float* workingBlock) {
    for (int i = 0; i < kPixelCount; ++i) workingBlock[i] = block.pixels[i];
    for (int c = 0; c < 3; ++c) workingBlock[kPixelCount + c] = block.conditions[c];
}

}  // namespace
}  // namespace spektrel

// Pre-radiance factors from one measurement; result codes as documented in spektrel.h.
extern "C" SPEKTREL_API ResultCode _CalcPreRadFactor(const RawSignalRecord* raw,
                                                     const InstrumentRecord* instrument,
                                                     CalibrationData* calibration,
                                                     PreRadFactorResult* output) {
    // Nothing is read or written without all three input records; a missing
    // output is the pipeline's own case (109, after the run).
    if (raw == nullptr || instrument == nullptr || calibration == nullptr) {
        return CALCOLOR_ERR_ARGUMENT;
    }
    float workingBlocks[3][spektrel::kBlockValues];
    spektrel::CopyRawBlock(raw->dark, workingBlocks[spektrel::DARK_BLOCK]);
    spektrel::CopyRawBlock(raw->signal1, workingBlocks[spektrel::SIGNAL1_BLOCK]);
    spektrel::CopyRawBlock(raw->signal2, workingBlocks[spektrel::SIGNAL2_BLOCK]);
    return spektrel::ComputePreRadFactor(workingBlocks, instrument, calibration, output);
}
