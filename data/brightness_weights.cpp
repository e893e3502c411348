// ISO 2470 blue reflectance factor R457 (ISO brightness): weighting function
// of the reflectometer's effective spectral response, peaking at 460 nm.
// Columns: one weight per band, 380 ... 730 nm in 10 nm steps, six bands to a
// line. Only 400 to 510 nm carry weight; the twelve weights sum to 468.5.
#include "brightness_weights.h"

namespace spektrel {

const double brightnessWeights[kBrightnessBandCount] = {
    0.0,  0.0,  1.0,   6.7,   18.2, 34.5,  // 380-430 nm
    57.6, 82.5, 100.0, 88.7,  53.1, 20.3,  // 440-490 nm
    5.6,  0.3,  0.0,   0.0,   0.0,  0.0,   // 500-550 nm
    0.0,  0.0,  0.0,   0.0,   0.0,  0.0,   // 560-610 nm
    0.0,  0.0,  0.0,   0.0,   0.0,  0.0,   // 620-670 nm
    0.0,  0.0,  0.0,   0.0,   0.0,  0.0,   // 680-730 nm
};

}  // namespace spektrel
