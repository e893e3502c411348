// Every result code of include/spektrel.h with its name and a one-line text,
// for the messages of the tools around the library. The header is the source
// of the codes and names (an entry names the header's constant, so a code
// the header drops stops the build); the binding's texts in
// python/spektrel/errors.py are checked against this list by its tests.
#ifndef SPEKTREL_SUPPORT_RESULT_CODES_H
#define SPEKTREL_SUPPORT_RESULT_CODES_H

#include "spektrel.h"

// One entry per line, ENTRY(constant, "text"), so that a script can read the list.
#define SPEKTREL_RESULT_CODE_LIST(ENTRY) \
    ENTRY(RESULT_OK, "success") \
    ENTRY(CALIB_ERR_SIGNAL_COPY, "a measurement signal could not be copied") \
    ENTRY(CALIB_ERR_ILLUMINANT, "the illuminant id is not in the illuminant registry") \
    ENTRY(CALIB_ERR_CALIBRATION_FLAGS, "the calibration flags lack bit 0x1 or bit 0x4") \
    ENTRY(CALIB_ERR_OUTPUT, "the output record or the pixel wavelength table is missing") \
    ENTRY(CALIB_ERR_DARK_SUBTRACTION, "the dark subtraction failed") \
    ENTRY(CALIB_ERR_DIFFERENCE_BAND, "the band indices are not 0 <= i0 < i1 < i2 < i3 <= 127") \
    ENTRY(CALIB_ERR_REFERENCE_COMPENSATION, "a condition polynomial is not above 0") \
    ENTRY(CALIB_ERR_RATIO, "a zero drift divisor or a failed resampling") \
    ENTRY(CALIB_ERR_FLUORESCENCE, "a step of the fluorescence model had no input") \
    ENTRY(CALCOLOR_ERR_CALCULATION, "no weighting table for the illuminant, a failed sum, or a CMC weight below 1e-37") \
    ENTRY(CALCOLOR_ERR_ARGUMENT, "a missing argument or a selector out of range") \
    ENTRY(CALCOLOR_ERR_DENSITY, "a filter-weighted sum was not positive") \
    ENTRY(CALCOLOR_ERR_CONVERSION, "a colour-space conversion had no result") \
    ENTRY(CALCOLOR_ERR_INDEX, "whiteness and tint cannot be given for this sample and illuminant") \
    ENTRY(CALCOLOR_ERR_UNSUPPORTED, "colour space 5, or a user illuminant id other than 14")

namespace spektrel_support {

struct ResultCodeText {
    ResultCode code;
    const char* name;  // the header's constant: "CALCOLOR_ERR_CONVERSION"
    const char* text;  // what it means, for a message
};

#define SPEKTREL_RESULT_CODE_TEXT(constant, text) {constant, #constant, text},
inline constexpr ResultCodeText kResultCodeTexts[] = {SPEKTREL_RESULT_CODE_LIST(SPEKTREL_RESULT_CODE_TEXT)};
#undef SPEKTREL_RESULT_CODE_TEXT

// The entry of a code, or nullptr for a code the header does not list.
inline const ResultCodeText* FindResultCode(ResultCode code) {
    for (const ResultCodeText& entry : kResultCodeTexts) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

}  // namespace spektrel_support

#endif
