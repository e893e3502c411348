// The spectra of a batch call, in single precision as the exports read them,
// or in double precision as numpy and most hosts hold them. Double spectra
// are rounded to float item by item on the thread that computes them, so an
// array is read from memory once and never copied whole; the same pass
// counts the items that hold a NaN or an infinity and finds the largest
// finite value, the checks a host makes before trusting the results.
#ifndef SPEKTREL_BATCH_SPECTRUM_INPUTS_H
#define SPEKTREL_BATCH_SPECTRUM_INPUTS_H

#include <cstdint>
#include <limits>
#include <mutex>

#include "spektrel_batch.h"

namespace spektrel_batch {

using Spectrum = float[SPEKTREL_SPECTRUM_BANDS];

// What the threads of one call found in double spectra, merged run by run.
struct SpectrumScanTotals {
    std::mutex lock;
    int64_t nonFiniteItems = 0;
    float largestFinite = -std::numeric_limits<float>::infinity();  // until a finite value is seen
};

// Where a call's spectra lie: `isDouble` tells the element type; `totals`
// (double spectra only) collects the scan.
struct SpectrumArray {
    const void* base;
    int64_t stride;
    bool isDouble;
    SpectrumScanTotals* totals;
};

// Reads the spectra of one run of items and, for double spectra, adds what
// it saw to the call's totals when the run ends.
class SpectrumReader {
public:
    explicit SpectrumReader(const SpectrumArray& spectra);
    ~SpectrumReader();
    SpectrumReader(const SpectrumReader&) = delete;
    SpectrumReader& operator=(const SpectrumReader&) = delete;

    // Item `index` as the exports read it.
    const Spectrum* At(int64_t index);

private:
    const SpectrumArray& spectra_;
    float scratch_[SPEKTREL_SPECTRUM_BANDS];
    int64_t nonFiniteItems_ = 0;
    float largestFinite_;
};

// The stride a call's spectra need at the least: 36 floats or 36 doubles.
inline int64_t SpectrumRecordSize(bool isDouble) {
    return static_cast<int64_t>(SPEKTREL_SPECTRUM_BANDS * (isDouble ? sizeof(double) : sizeof(float)));
}

// Hands the call's totals to the caller's record (which may be null).
void ReportScan(const SpectrumScanTotals& totals, SpektrelBatchInputScan* scan);

}  // namespace spektrel_batch

#endif
