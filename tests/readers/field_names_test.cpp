// The spellings of spectral fields in measurement files, in any letter case.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "spektrel_readers.hpp"

namespace spektrel::readers {
namespace {

// Two tables drive WavelengthOfFieldName: names that must yield an exact wavelength, and names
// that must yield nothing. SCOPED_TRACE puts the name being tried into a failure message.
TEST(FieldNames, EverySpellingNamesItsWavelength) {
    const std::vector<std::pair<std::string, double>> spellings = {
        {"SPECTRAL_NM380", 380}, {"spectral_nm_380", 380}, {"SPECTRAL_380", 380}, {"SPEC_380", 380},
        {"spec_730", 730},       {"NM380", 380},           {"nm_380", 380},       {"R380", 380},
        {"r_380", 380},          {"380", 380},             {"380nm", 380},        {"380 nm", 380},
        {" 382.5 NM ", 382.5},   {"Spectral_Nm1000", 1000},
    };
    for (const auto& [name, wavelength] : spellings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WavelengthOfFieldName(name), std::optional<double>(wavelength));
    }
}

TEST(FieldNames, OtherFieldsAreNotSpectral) {
    // 99 and 3001 are refused although a bare 380 is taken, so a plain number counts only within
    // bounds. SPECTRAL_NM, nm and R are prefixes without a number, and the nan case must not parse
    // as one.
    for (const char* name : {"SAMPLE_ID", "LAB_L", "RGB_R", "XYZ_X", "99", "3001", "SPECTRAL_NM", "nm", "R",
                             "380x", "SPECTRAL_NMnan", "-380", "SPEC_380_2"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WavelengthOfFieldName(name).has_value());
    }
}

}  // namespace
}  // namespace spektrel::readers
