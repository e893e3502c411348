// Colour values of a 36-band spectrum as a ColorRequest selects them.
#ifndef SPEKTREL_COLORIMETRY_COLOR_REQUEST_H
#define SPEKTREL_COLORIMETRY_COLOR_REQUEST_H

#include "spektrel.h"

namespace spektrel {

// The whole colour dispatch: reflectance path for every illuminant but 240
// and 241, light-source path for those two. Returns 0, 201, 204, 208 or 212;
// on failure the request is not written.
ResultCode ComputeColor(const float* spectrum, ColorRequest* request);

// Reflectance path: X, Y, Z of the weighting table with its white point into
// the colour space the request selects. 0, 204, 208 or 212.
ResultCode ConvertColorSpace(ColorRequest* request, const double* xyz, const double* whitePoint);

// Light-source path: the 2 and 10 degree X, Y, Z into XYZ, xyY or correlated
// colour temperature as the request selects. 0, 204 or 208.
ResultCode ConvertSourceColor(ColorRequest* request, const double* xyz2, const double* xyz10);

}  // namespace spektrel

#endif
