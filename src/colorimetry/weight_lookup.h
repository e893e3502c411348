// Maps an illuminant id and an observer to a tristimulus weighting table.
#ifndef SPEKTREL_COLORIMETRY_WEIGHT_LOOKUP_H
#define SPEKTREL_COLORIMETRY_WEIGHT_LOOKUP_H

#include <cstdint>

namespace spektrel {

// The weights (X, Y, Z runs of 43 for 360 ... 780 nm) and white point of the
// table for this illuminant and observer. Returns 1, or 0 when `weights` is
// missing or the id has no table (anything but 0 to 14 and 160). Observer 0
// is 2 degree; any other value is 10 degree.
int LookupWeightTable(int32_t id, int32_t observer, const double** weights,
                      const double** whitePoint);

}  // namespace spektrel

#endif
