// Inputs for the batch tests: arrays of records laid out with any byte
// stride (aligned or not), filled with random spectra and colours that
// include the values a careless host sends (NaN, infinities, negatives,
// black, percent instead of factors), and the per-item reference the batch
// must reproduce bit for bit.
#ifndef SPEKTREL_TESTS_BATCH_INPUTS_H
#define SPEKTREL_TESTS_BATCH_INPUTS_H

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "spektrel.h"

namespace spektrel_batch_test {

// `count` records of `recordSize` bytes, `stride` apart, starting `offset`
// bytes into the buffer (an odd offset or stride makes them unaligned).
class StridedBuffer {
public:
    StridedBuffer(int64_t count, int64_t stride, std::size_t recordSize, std::size_t offset = 0)
        : bytes_(offset + static_cast<std::size_t>(count > 0 ? (count - 1) * stride : 0) + recordSize + 8),
          count_(count), stride_(stride), recordSize_(recordSize), offset_(offset) {
        // Every byte starts as a pattern no export writes, so that bytes a
        // failing item leaves alone are seen to stay as they were.
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<unsigned char>(0xA5 ^ (i * 7));
    }
    template <class T = void>
    T* first() { return reinterpret_cast<T*>(bytes_.data() + offset_); }
    unsigned char* item(int64_t index) { return bytes_.data() + offset_ + index * stride_; }
    int64_t stride() const { return stride_; }
    int64_t count() const { return count_; }
    std::size_t recordSize() const { return recordSize_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    int64_t count_;
    int64_t stride_;
    std::size_t recordSize_;
    std::size_t offset_;
};

// The layouts every call is tried with: packed; rows of a wider table; and
// records at an odd address with an odd stride.
struct Layout {
    int64_t inputPadding;
    int64_t outputPadding;
    std::size_t offset;
};
constexpr Layout kLayouts[] = {{0, 0, 0}, {8, 4, 0}, {1, 3, 1}};

// A random spectrum; one in eight carries a value no reflectance has.
inline void RandomSpectrum(std::mt19937& random, float* spectrum) {
    std::uniform_real_distribution<float> reflectance(0.0f, 1.05f);
    const int kind = static_cast<int>(random() % 16);
    for (int band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) spectrum[band] = reflectance(random);
    const int band = static_cast<int>(random() % SPEKTREL_SPECTRUM_BANDS);
    switch (kind) {
        case 0: spectrum[band] = std::numeric_limits<float>::quiet_NaN(); break;
        case 1: spectrum[band] = std::numeric_limits<float>::infinity(); break;
        case 2: spectrum[band] = -std::numeric_limits<float>::infinity(); break;
        case 3: for (int b = 0; b < SPEKTREL_SPECTRUM_BANDS; ++b) spectrum[b] = 0.0f; break;   // black
        case 4: for (int b = 0; b < SPEKTREL_SPECTRUM_BANDS; ++b) spectrum[b] *= -1.0f; break; // negative
        case 5: for (int b = 0; b < SPEKTREL_SPECTRUM_BANDS; ++b) spectrum[b] *= 100.0f; break; // percent
        case 6: for (int b = 0; b < SPEKTREL_SPECTRUM_BANDS; ++b) spectrum[b] = 0.92f + 0.01f * (b < 10); break; // near white
        case 7: spectrum[band] = 3.0e38f; break;
        default: break;
    }
}

// `count` random spectra in the given layout.
inline StridedBuffer RandomSpectra(int64_t count, const Layout& layout, uint32_t seed) {
    const std::size_t record = sizeof(float) * SPEKTREL_SPECTRUM_BANDS;
    StridedBuffer buffer(count, static_cast<int64_t>(record) + layout.inputPadding, record, layout.offset);
    std::mt19937 random(seed);
    float spectrum[SPEKTREL_SPECTRUM_BANDS];
    for (int64_t i = 0; i < count; ++i) {
        RandomSpectrum(random, spectrum);
        std::memcpy(buffer.item(i), spectrum, record);
    }
    return buffer;
}

// `count` random CIELAB colours; some carry NaN, infinities or a zero chroma.
inline StridedBuffer RandomLab(int64_t count, const Layout& layout, uint32_t seed) {
    StridedBuffer buffer(count, static_cast<int64_t>(sizeof(LabColor)) + layout.inputPadding,
                         sizeof(LabColor), layout.offset);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> lightness(0.0f, 100.0f);
    std::uniform_real_distribution<float> axis(-120.0f, 120.0f);
    for (int64_t i = 0; i < count; ++i) {
        LabColor color = {lightness(random), axis(random), axis(random)};
        switch (random() % 16) {
            case 0: color.a = std::numeric_limits<float>::quiet_NaN(); break;
            case 1: color.L = std::numeric_limits<float>::infinity(); break;
            case 2: color.a = 0.0f; color.b = 0.0f; break;  // neutral: hue undefined
            case 3: color.L = 0.0f; color.a = 0.0f; color.b = 0.0f; break;
            default: break;
        }
        std::memcpy(buffer.item(i), &color, sizeof color);
    }
    return buffer;
}

// An output array in the layout, pre-filled with the pattern.
inline StridedBuffer OutputArray(int64_t count, std::size_t record, const Layout& layout) {
    return StridedBuffer(count, static_cast<int64_t>(record) + layout.outputPadding, record, layout.offset);
}

// The thread counts every equivalence is checked with: the calling thread,
// a few, more than the items allow, and all.
constexpr int32_t kThreadCounts[] = {1, 2, 3, 8, 1000, 0};

// Enough items that every thread count above really uses 8 threads.
constexpr int64_t kManyItems = 8 * 1024 + 37;

}  // namespace spektrel_batch_test

#endif
