// Turns the fuzzer's arbitrary bytes into the things a host hands the
// library: reals that include every awkward IEEE value, selectors that are
// mostly valid but sometimes any 32-bit pattern, and spectra that are either
// raw noise or a plausible curve with a few bad values dropped in. When the
// bytes run out every further read gives zero, so any input decodes.
#ifndef SPEKTREL_FUZZ_FUZZ_INPUT_H
#define SPEKTREL_FUZZ_FUZZ_INPUT_H

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace spektrel_fuzz {

// The values that break numeric code: signed zeros, not-a-numbers with and
// without payload, infinities, the ends of the normal and subnormal ranges,
// the library's own thresholds and the instrument's working points.
inline float SpecialReal(unsigned pick) {
    static const uint32_t kBitPatterns[] = {
        0x00000000u,  // +0
        0x80000000u,  // -0
        0x7fc00000u,  // quiet NaN
        0xffc00000u,  // negative quiet NaN
        0x7fa00001u,  // signalling NaN with payload
        0x7f800000u,  // +infinity
        0xff800000u,  // -infinity
        0x7f7fffffu,  // largest finite (the library's "no value")
        0xff7fffffu,  // most negative finite
        0x00800000u,  // smallest normal
        0x80800000u,  // smallest normal, negative
        0x00000001u,  // smallest subnormal
        0x80000001u,  // smallest subnormal, negative
        0x007fffffu,  // largest subnormal
    };
    static const float kValues[] = {
        1.0f,   -1.0f,  0.5f,     2.0f,   100.0f,  -100.0f, 1e-37f, -1e-37f, 1e-7f,
        1e30f,  -1e30f, 11000.0f, 25.0f,  360.0f,  730.0f,  1e-3f,  0.02f,   -0.02f,
        50.0f,  1e19f,  3e38f,    1.5f,   0.9f,    1e-20f,
    };
    constexpr unsigned kPatternCount = sizeof kBitPatterns / sizeof kBitPatterns[0];
    constexpr unsigned kValueCount = sizeof kValues / sizeof kValues[0];
    pick %= kPatternCount + kValueCount;
    if (pick < kPatternCount) {
        float value;
        std::memcpy(&value, &kBitPatterns[pick], sizeof value);
        return value;
    }
    return kValues[pick - kPatternCount];
}

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next byte, 0 once the input is used up.
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

    // Whether every byte has been read.
    bool AtEnd() const { return position_ >= size_; }

    // The next two bytes, little-endian.
    uint16_t Half() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }

    // The next four bytes, little-endian.
    uint32_t Word() {
        uint32_t word = 0;
        for (int shift = 0; shift < 32; shift += 8) word |= static_cast<uint32_t>(Byte()) << shift;
        return word;
    }

    // One real: a raw bit pattern (every float there is), a special value,
    // or a plain number on a reflectance-like or a colour-like scale.
    float Real() {
        const uint8_t mode = Byte();
        if (mode < 64) {
            const uint32_t bits = Word();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        if (mode < 128) return SpecialReal(Byte());
        const int16_t step = static_cast<int16_t>(Half());
        if (mode < 192) return static_cast<float>(step) / 16384.0f;  // about -2 to 2
        return static_cast<float>(step) * 0.1f;                       // about -3277 to 3277
    }

    // A selector: mostly one of the usual values, sometimes any 32 bits.
    int32_t Selector(std::initializer_list<int32_t> usual) {
        const uint8_t mode = Byte();
        if (mode >= 224 || usual.size() == 0) return static_cast<int32_t>(Word());
        return usual.begin()[mode % usual.size()];
    }

    // Fills `count` values: all raw, one constant, a ramp, or the given
    // plausible curve with a handful of values replaced.
    void Array(float* values, int count, const float* plausible) {
        switch (Byte() % 4) {
            case 0:
                for (int i = 0; i < count; ++i) values[i] = Real();
                return;
            case 1: {
                const float constant = Real();
                for (int i = 0; i < count; ++i) values[i] = constant;
                return;
            }
            case 2: {
                const float first = Real();
                const float last = Real();
                for (int i = 0; i < count; ++i) {
                    const float position = static_cast<float>(i) / static_cast<float>(count - 1);
                    values[i] = first + (last - first) * position;
                }
                return;
            }
            default: {
                std::memcpy(values, plausible, sizeof(float) * static_cast<size_t>(count));
                const int replaced = Byte() % 8;
                for (int r = 0; r < replaced; ++r) {
                    const int index = Byte() % count;
                    values[index] = Real();
                }
                return;
            }
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Two reals are the same result when their bits are the same.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A plausible reflectance: a smooth rise from a dark blue to a light red.
inline void PlausibleReflectance(float* spectrum, int count) {
    for (int i = 0; i < count; ++i) {
        spectrum[i] = 0.2f + 0.6f * static_cast<float>(i) / static_cast<float>(count - 1);
    }
}

// A spectrum of 36 bands decoded around the plausible reflectance.
inline void DecodeReflectance(FuzzInput& input, float* spectrum) {
    float plausible[36];
    PlausibleReflectance(plausible, 36);
    input.Array(spectrum, 36, plausible);
}

}  // namespace spektrel_fuzz

#endif
