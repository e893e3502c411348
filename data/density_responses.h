// Spectral responses of the densitometer channels on the 36 bands of a
// Spectrum36 (index 0 = 380 nm, index 35 = 730 nm): the visual response and
// the red, green and blue responses of the five densitometric statuses. Each
// response is normalised to a sum of 100, so a perfect diffuser reads density 0.
#ifndef SPEKTREL_DATA_DENSITY_RESPONSES_H
#define SPEKTREL_DATA_DENSITY_RESPONSES_H

namespace spektrel {

constexpr int kDensityBandCount = 36;    // 380, 390, ..., 730 nm
constexpr int kDensityStatusCount = 5;   // statuses 0 to 4
constexpr int kDensityChannelCount = 3;  // red, green, blue

// Channel slots of a status: red reads cyan colorants, green magenta, blue yellow.
constexpr int kDensityRedChannel = 0;
constexpr int kDensityGreenChannel = 1;
constexpr int kDensityBlueChannel = 2;

// Visual density response (ISO visual: CIE illuminant A times V(lambda)),
// shared by every status.
extern const float visualDensityResponse[kDensityBandCount];

// Entry [status][channel][band]; channel as the slots above.
extern const float statusDensityResponses[kDensityStatusCount][kDensityChannelCount]
                                         [kDensityBandCount];

}  // namespace spektrel

#endif
