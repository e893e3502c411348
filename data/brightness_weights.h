// ISO 2470 weighting of the blue reflectance factor R457 on the 36 bands of a
// Spectrum36 (index 0 = 380 nm, index 35 = 730 nm).
#ifndef SPEKTREL_DATA_BRIGHTNESS_WEIGHTS_H
#define SPEKTREL_DATA_BRIGHTNESS_WEIGHTS_H

namespace spektrel {

constexpr int kBrightnessBandCount = 36;  // 380, 390, ..., 730 nm

// Relative weights; 400 to 510 nm carry weight, the rest is zero. Sum 468.5.
extern const double brightnessWeights[kBrightnessBandCount];

}  // namespace spektrel

#endif
