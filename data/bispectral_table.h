// Bispectral radiance factor of the fluorescent reference material: rows are
// emission wavelengths 370, 380, ..., 610 nm, columns excitation wavelengths
// 300, 310, ..., 450 nm, each entry in 1/nm (radiance factor emitted at the
// row's wavelength per nanometre of exciting light at the column's).
#ifndef SPEKTREL_DATA_BISPECTRAL_TABLE_H
#define SPEKTREL_DATA_BISPECTRAL_TABLE_H

namespace spektrel {

constexpr int kBispectralEmissionRows = 25;       // 370 ... 610 nm
constexpr int kBispectralExcitationColumns = 16;  // 300 ... 450 nm
constexpr int kBispectralFirstEmission = 370;     // nm
constexpr int kBispectralLastEmission = 610;      // nm
constexpr int kBispectralFirstExcitation = 300;   // nm
constexpr int kBispectralLastExcitation = 450;    // nm
// Both wavelength axes step by 10 nm; a sum over excitation multiplies each
// entry by this spacing to turn "per nanometre" into a band contribution.
constexpr float kBispectralStep = 10.0f;          // nm

// Entry [r][j]: emission 370 + 10 r nm, excitation 300 + 10 j nm.
extern const float bispectralTable[kBispectralEmissionRows][kBispectralExcitationColumns];

}  // namespace spektrel

#endif
