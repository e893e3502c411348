#include "colorimetry/color_request.h"

#include "builtin_tables.h"
#include "colorimetry/color_spaces.h"
#include "colorimetry/color_temperature.h"
#include "colorimetry/tristimulus.h"
#include "colorimetry/weight_lookup.h"

namespace spektrel {
namespace {

// The only place a request's result fields are written: on success, all
// three at once, each rounded to single precision.
ResultCode StoreResults(ColorRequest* request, double first, double second, double third) {
    request->value1 = static_cast<float>(first);
    request->value2 = static_cast<float>(second);
    request->value3 = static_cast<float>(third);
    return RESULT_OK;
}

// Selector 5 is reserved and answered as unsupported, not as out of range.
constexpr int32_t kReservedColorSpace = 5;

// Ids 240 and 241 mark the spectrum as a light source's own spectral power.
bool IsLightSource(int32_t illuminant) {
    return illuminant == SPEKTREL_ILLUMINANT_LIGHT_SOURCE || illuminant == SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT;
}

}  // namespace

// Reflectance-path colour space of a tristimulus triple (CIE 15, Hunter Lab).
ResultCode ConvertColorSpace(ColorRequest* request, const double* xyz, const double* whitePoint) {
    if (request == nullptr || xyz == nullptr || whitePoint == nullptr) return CALCOLOR_ERR_ARGUMENT;
    double lab[3];
    double converted[3];
    switch (request->colorSpace) {
        case COLOR_LAB:
            if (!XyzToLab(xyz[0], xyz[1], xyz[2], whitePoint, lab)) return CALCOLOR_ERR_CONVERSION;
            return StoreResults(request, lab[0], lab[1], lab[2]);
        case COLOR_LCH:
            if (!XyzToLab(xyz[0], xyz[1], xyz[2], whitePoint, lab)) return CALCOLOR_ERR_CONVERSION;
            if (!LabToLch(lab[0], lab[1], lab[2], converted)) return CALCOLOR_ERR_CONVERSION;
            return StoreResults(request, converted[0], converted[1], converted[2]);
        case COLOR_XYZ:
            return StoreResults(request, xyz[0], xyz[1], xyz[2]);
        case COLOR_YXY:
            // The conversion gives Y, x, y; the request carries x, y, Y.
            if (!XyzToYxy(xyz[0], xyz[1], xyz[2], converted)) return CALCOLOR_ERR_CONVERSION;
            return StoreResults(request, converted[1], converted[2], converted[0]);
        case COLOR_HUNTER_LAB:
            if (!XyzToHunterLab(xyz, whitePoint, converted)) return CALCOLOR_ERR_CONVERSION;
            return StoreResults(request, converted[0], converted[1], converted[2]);
        case kReservedColorSpace:
            return CALCOLOR_ERR_UNSUPPORTED;
        default:
            return CALCOLOR_ERR_ARGUMENT;
    }
}

// Light-source colour: XYZ, xy with the 2 degree Y, or CCT with the 2 degree Y.
ResultCode ConvertSourceColor(ColorRequest* request, const double* xyz2, const double* xyz10) {
    if (request == nullptr || xyz2 == nullptr || xyz10 == nullptr) return CALCOLOR_ERR_ARGUMENT;
    const double* xyz = request->observer == OBSERVER_2_DEGREE ? xyz2 : xyz10;
    // Luminance is defined with the 2 degree observer whichever observer
    // gives the chromaticity.
    const double luminance2 = xyz2[1];
    switch (request->colorSpace) {
        case COLOR_XYZ:
            return StoreResults(request, xyz[0], xyz[1], xyz[2]);
        case COLOR_YXY: {
            // Chromaticity of the chosen observer, luminance of the 2 degree one.
            double converted[3];
            if (!XyzToYxy(xyz[0], xyz[1], xyz[2], converted)) return CALCOLOR_ERR_CONVERSION;
            return StoreResults(request, converted[1], converted[2], luminance2);
        }
        case COLOR_CCT: {
            // No answer from the method leaves both at "no value"; the
            // request still succeeds, the host reads the markers.
            float temperature = SPEKTREL_NO_VALUE;
            float distance = SPEKTREL_NO_VALUE;
            const float X = static_cast<float>(xyz[0]);
            const float Y = static_cast<float>(xyz[1]);
            const float Z = static_cast<float>(xyz[2]);
            if (request->observer == OBSERVER_2_DEGREE) {
                CctMethod2(X, Y, Z, &temperature, &distance);
            } else {
                CctMethod10(X, Y, Z, &temperature, &distance);
            }
            return StoreResults(request, luminance2, temperature, distance);
        }
        default:
            return CALCOLOR_ERR_ARGUMENT;
    }
}

// Colour values of a spectrum as the request selects: reflectance or light source.
ResultCode ComputeColor(const float* spectrum, ColorRequest* request) {
    if (spectrum == nullptr || request == nullptr) return CALCOLOR_ERR_ARGUMENT;

    if (IsLightSource(request->illuminant)) {
        float sourceSamples[kSourceSampleCount];
        SourceSpectrumOnFiveNanometreGrid(spectrum, sourceSamples);
        double xyz2[3];
        double xyz10[3];
        if (!SourceTristimulus(sourceSamples, colorMatching2Degree, xyz2)) {
            return CALCOLOR_ERR_CALCULATION;
        }
        if (!SourceTristimulus(sourceSamples, colorMatching10Degree, xyz10)) {
            return CALCOLOR_ERR_CALCULATION;
        }
        return ConvertSourceColor(request, xyz2, xyz10);
    }

    const double* weights = nullptr;
    const double* whitePoint = nullptr;
    if (!LookupWeightTable(request->illuminant, request->observer, &weights, &whitePoint)) {
        return CALCOLOR_ERR_CALCULATION;
    }
    double xyz[3];
    if (!WeightedTristimulus(spectrum, weights, xyz)) return CALCOLOR_ERR_CALCULATION;
    return ConvertColorSpace(request, xyz, whitePoint);
}

}  // namespace spektrel
