#include "spectrum_inputs.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "strided_records.h"

namespace spektrel_batch {

SpectrumReader::SpectrumReader(const SpectrumArray& spectra)
    : spectra_(spectra), largestFinite_(-std::numeric_limits<float>::infinity()) {}

SpectrumReader::~SpectrumReader() {
    if (spectra_.totals == nullptr) {
        return;
    }
    SpectrumScanTotals& totals = *spectra_.totals;
    const std::lock_guard<std::mutex> guard(totals.lock);
    totals.nonFiniteItems += nonFiniteItems_;
    if (largestFinite_ > totals.largestFinite) {
        totals.largestFinite = largestFinite_;
    }
}

const Spectrum* SpectrumReader::At(int64_t index) {
    if (!spectra_.isDouble) {
        return InputAt(spectra_.base, index, spectra_.stride, reinterpret_cast<Spectrum*>(scratch_));
    }
    double values[SPEKTREL_SPECTRUM_BANDS];
    std::memcpy(values, ItemAt(spectra_.base, index, spectra_.stride), sizeof values);
    // Round to nearest, as a host's own conversion to float does; a double
    // beyond the float range becomes an infinity and is counted.
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        scratch_[band] = static_cast<float>(values[band]);
    }
    // Four bands at a time (GCC's vector extensions: SSE2 or NEON), so that
    // the scan costs a few nanoseconds beside the export: a float is finite
    // unless its exponent bits are all set, and a value that is not finite
    // takes no part in the largest.
    using Floats = float __attribute__((vector_size(16)));
    using Words = int32_t __attribute__((vector_size(16)));
    static_assert(SPEKTREL_SPECTRUM_BANDS % 4 == 0, "whole vectors of bands");
    const float none = -std::numeric_limits<float>::infinity();
    const Floats noValue = {none, none, none, none};
    Floats largest = {largestFinite_, largestFinite_, largestFinite_, largestFinite_};
    Words nonFinite = {0, 0, 0, 0};
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; band += 4) {
        Floats four;
        Words bits;
        std::memcpy(&four, &scratch_[band], sizeof four);
        std::memcpy(&bits, &scratch_[band], sizeof bits);
        const Words exponentFull = (bits & 0x7f800000) == 0x7f800000;
        nonFinite |= exponentFull;
        const Floats candidate = exponentFull ? noValue : four;
        largest = candidate > largest ? candidate : largest;
    }
    for (int lane = 0; lane < 4; ++lane) {
        largestFinite_ = largest[lane] > largestFinite_ ? largest[lane] : largestFinite_;
    }
    const bool finite = (nonFinite[0] | nonFinite[1] | nonFinite[2] | nonFinite[3]) == 0;
    nonFiniteItems_ += finite ? 0 : 1;
    return reinterpret_cast<const Spectrum*>(scratch_);
}

void ReportScan(const SpectrumScanTotals& totals, SpektrelBatchInputScan* scan) {
    if (scan == nullptr) {
        return;
    }
    scan->nonFiniteItems = totals.nonFiniteItems;
    scan->largestFinite = totals.largestFinite;
    scan->reserved = 0;
}

}  // namespace spektrel_batch
