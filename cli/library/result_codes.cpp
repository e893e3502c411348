#include "result_codes.h"

namespace spektrel::cli {
namespace {

struct ResultCodeText {
    ResultCode code;
    const char* name;
    const char* meaning;
};

// Every code of include/spektrel.h, in words.
constexpr ResultCodeText kResultCodes[] = {
    {RESULT_OK, "RESULT_OK", "success"},
    {CALIB_ERR_SIGNAL_COPY, "CALIB_ERR_SIGNAL_COPY", "a measurement signal could not be copied"},
    {CALIB_ERR_ILLUMINANT, "CALIB_ERR_ILLUMINANT", "the illuminant is not in the library's illuminant table"},
    {CALIB_ERR_CALIBRATION_FLAGS, "CALIB_ERR_CALIBRATION_FLAGS", "the calibration flags lack bit 0x1 or 0x4"},
    {CALIB_ERR_OUTPUT, "CALIB_ERR_OUTPUT", "output record or pixel wavelengths missing"},
    {CALIB_ERR_DARK_SUBTRACTION, "CALIB_ERR_DARK_SUBTRACTION", "the dark subtraction failed"},
    {CALIB_ERR_DIFFERENCE_BAND, "CALIB_ERR_DIFFERENCE_BAND",
     "the band indices are not 0 <= i0 < i1 < i2 < i3 <= 127"},
    {CALIB_ERR_REFERENCE_COMPENSATION, "CALIB_ERR_REFERENCE_COMPENSATION", "a condition polynomial is not above 0"},
    {CALIB_ERR_RATIO, "CALIB_ERR_RATIO", "a zero drift divisor or a failed resampling"},
    {CALIB_ERR_FLUORESCENCE, "CALIB_ERR_FLUORESCENCE", "a step of the fluorescence model had no input"},
    {CALCOLOR_ERR_CALCULATION, "CALCOLOR_ERR_CALCULATION",
     "no weighting table for the illuminant, or a failed sum or weighting function"},
    {CALCOLOR_ERR_ARGUMENT, "CALCOLOR_ERR_ARGUMENT", "a missing argument or a selector out of range"},
    {CALCOLOR_ERR_DENSITY, "CALCOLOR_ERR_DENSITY", "a filter-weighted sum was not positive"},
    {CALCOLOR_ERR_CONVERSION, "CALCOLOR_ERR_CONVERSION", "a colour-space conversion had no result"},
    {CALCOLOR_ERR_INDEX, "CALCOLOR_ERR_INDEX", "whiteness and tint cannot be given for this sample and illuminant"},
    {CALCOLOR_ERR_UNSUPPORTED, "CALCOLOR_ERR_UNSUPPORTED", "not supported"},
};

}  // namespace

// Looks the code up in the table; unknown codes are shown as such.
std::string DescribeResultCode(ResultCode code) {
    for (const ResultCodeText& entry : kResultCodes) {
        if (entry.code == code) {
            return std::to_string(code) + " (" + entry.name + ": " + entry.meaning + ")";
        }
    }
    return std::to_string(code) + " (not a code the library documents)";
}

// Export name and described code.
std::string DescribeCall(const std::string& exportName, ResultCode code) {
    return exportName + " returned " + DescribeResultCode(code);
}

}  // namespace spektrel::cli
