// Host rules on the values a host passes: the screening of spectra (NaN,
// infinities, percent), the user illuminant and the colour-difference
// factors. The library checks none of them: a NaN gives a wrong number with
// result 0, an all-zero illuminant gives black for every sample, a zero
// factor divides by 0.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rule_message.h"
#include "spektrel.h"
#include "spektrel_host.h"
#include "spektrel_readers.hpp"
#include "support/interface_rules.h"

namespace {

// A single-precision value for a message, in the fewest digits that give it
// back ("-1", "1e+38", "nan").
std::string Number(float value) {
    char buffer[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (!std::isfinite(value) || std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

// The refusal: the message into the caller's buffer.
int32_t Refuse(const std::string& message, char* buffer, std::size_t size) {
    spektrel_host::CopyMessage(message, buffer, size);
    return SPEKTREL_HOST_REFUSED;
}

}  // namespace

extern "C" SPEKTREL_HOST_API double spektrel_host_largest_reflectance_factor(void) {
    return spektrel_support::kLargestReflectanceFactor;
}

// One pass: the first value that is not finite and the largest finite one.
extern "C" SPEKTREL_HOST_API void spektrel_host_screen_values(const float* values, size_t count, int32_t reflectance,
                                                              SpektrelHostScreening* screening) {
    if (screening == nullptr) return;
    screening->firstNonFinite = -1;
    screening->largestFinite = -FLT_MAX;
    screening->looksLikePercent = 0;
    if (values == nullptr) return;
    for (size_t i = 0; i < count; ++i) {
        const float value = values[i];
        if (!std::isfinite(value)) {
            if (screening->firstNonFinite < 0) screening->firstNonFinite = static_cast<int64_t>(i);
        } else if (value > screening->largestFinite) {
            screening->largestFinite = value;
        }
    }
    screening->looksLikePercent =
        reflectance != 0 && static_cast<double>(screening->largestFinite) > spektrel_support::kLargestReflectanceFactor;
}

// Power that a light can have, on the illuminant record's grid (300 + 5 k nm).
extern "C" SPEKTREL_HOST_API int32_t spektrel_host_check_user_illuminant(const float* power, size_t count,
                                                                         char* message, size_t messageSize) {
    if (power == nullptr || count != SPEKTREL_ILLUMINANT_SAMPLES) {
        return Refuse("a user illuminant has " + std::to_string(SPEKTREL_ILLUMINANT_SAMPLES) +
                          " values, 300 to 780 nm in 5 nm steps, not " + std::to_string(power ? count : 0),
                      message, messageSize);
    }
    bool anyPositive = false;
    for (size_t i = 0; i < count; ++i) {
        const std::string where = "the power at " + std::to_string(300 + 5 * i) + " nm";
        const float value = power[i];
        if (!std::isfinite(value)) return Refuse(where + " is not a finite number", message, messageSize);
        if (std::fabs(static_cast<double>(value)) > spektrel::readers::Limits::kLargestValue)
            return Refuse(where + " is out of range (" + Number(value) + ")", message, messageSize);
        if (value < 0.0f) return Refuse(where + " is negative (" + Number(value) + ")", message, messageSize);
        anyPositive |= value > 0.0f;
    }
    if (!anyPositive) return Refuse("the illuminant has no power at any wavelength", message, messageSize);
    return SPEKTREL_HOST_ACCEPTED;
}

// The factors each formula reads, by their names in CIE 116 (CIE94), CIE 142
// (CIEDE2000) and BS 6923 (CMC l:c).
extern "C" SPEKTREL_HOST_API int32_t spektrel_host_check_delta_e_factors(int32_t formula, float kL, float kC, float kH,
                                                                         char* message, size_t messageSize) {
    const float values[3] = {kL, kC, kH};
    const char* const* names = nullptr;
    static const char* const kCmc[] = {"l", "c"};
    static const char* const kParametric[] = {"kL", "kC", "kH"};
    std::size_t read = 0;
    const char* title = "";
    if (formula == DELTA_E_CMC) {
        names = kCmc, read = 2, title = "the CMC factors l:c";
    } else if (formula == DELTA_E_CIE94) {
        names = kParametric, read = 3, title = "the CIE94 factors kL:kC:kH";
    } else if (formula == DELTA_E_CIEDE2000) {
        names = kParametric, read = 3, title = "the CIEDE2000 factors kL:kC:kH";
    }
    for (std::size_t i = 0; i < read; ++i) {
        if (!(std::isfinite(values[i]) && values[i] > 0.0f)) {
            return Refuse(std::string(title) + " must be positive numbers; " + names[i] + " is " + Number(values[i]),
                          message, messageSize);
        }
    }
    return SPEKTREL_HOST_ACCEPTED;
}
