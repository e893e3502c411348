#include "realistic_inputs.h"

#include "pipeline/instrument_model.h"
#include "support/spectral_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace spektrel_bench {
namespace {

constexpr int kBands = SPEKTREL_SPECTRUM_BANDS;
constexpr int kPixels = SPEKTREL_PIXELS;

using spektrel_support::GaussianBand;
using spektrel_support::LogisticStep;
using spektrel_support::RelativeBlackBody;

// Wavelength of band i of a Spectrum36.
double BandWavelength(int band) { return 380.0 + 10.0 * band; }

// Reflectance of one colour as a function of wavelength; the same function
// gives the 36 bands of a spectrum and the value a sensor pixel sees.
struct ReflectanceModel {
    double base;
    double bumpCentre[2];
    double bumpWidth[2];
    double bumpHeight[2];
    double edge;
    double edgeWidth;
    double edgeHeight;

    double operator()(double wavelength) const {
        double value = base;
        for (int k = 0; k < 2; ++k) {
            value += bumpHeight[k] * GaussianBand(wavelength, bumpCentre[k], bumpWidth[k]);
        }
        value += edgeHeight * LogisticStep(wavelength, edge, edgeWidth);
        return std::clamp(value, 0.005, 0.97);
    }
};

// The fixed list of colour models the reflectance set and the measurements draw from.
std::vector<ReflectanceModel> ReflectanceModels() {
    std::mt19937 generator(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ReflectanceModel> models;
    models.reserve(kSpectrumSetSize);
    for (int k = 0; k < kSpectrumSetSize; ++k) {
        ReflectanceModel model{};
        const int kind = k % 8;
        if (kind == 0) {
            // A grey with the slight slope of real neutrals.
            model.base = 0.03 + 0.85 * unit(generator);
            model.edge = 550.0;
            model.edgeWidth = 80.0;
            model.edgeHeight = 0.02 * (unit(generator) - 0.5);
        } else if (kind <= 3) {
            // Blues, greens, cyans, magentas: one or two reflectance peaks.
            model.base = 0.02 + 0.08 * unit(generator);
            for (int b = 0; b < 2; ++b) {
                model.bumpCentre[b] = 420.0 + 280.0 * unit(generator);
                model.bumpWidth[b] = 25.0 + 60.0 * unit(generator);
                model.bumpHeight[b] = (b == 0 ? 0.3 : 0.0) + 0.5 * unit(generator);
            }
            model.edgeWidth = 10.0;
        } else {
            // Yellows, oranges, reds, browns: an absorption edge.
            model.base = 0.02 + 0.1 * unit(generator);
            model.edge = 470.0 + 160.0 * unit(generator);
            model.edgeWidth = 6.0 + 14.0 * unit(generator);
            model.edgeHeight = 0.3 + 0.6 * unit(generator);
            model.bumpCentre[0] = 450.0;
            model.bumpWidth[0] = 40.0;
            model.bumpHeight[0] = 0.05 * unit(generator);
            model.bumpCentre[1] = 600.0;
            model.bumpWidth[1] = 30.0;
        }
        models.push_back(model);
    }
    return models;
}

// The 36 bands of one reflectance model.
Spectrum Sample(const ReflectanceModel& model) {
    Spectrum spectrum;
    for (int band = 0; band < kBands; ++band) {
        spectrum[band] = static_cast<float>(model(BandWavelength(band)));
    }
    return spectrum;
}

// Nominal wavelength of each pixel: a slightly non-linear dispersion, so the
// spacing grows from about 2.6 to 3.6 nm across the sensor.
float PixelWavelength(int pixel) {
    return static_cast<float>(spektrel_support::DispersedPixelWavelength(pixel, 350.0, 2.5633, 0.004));
}

// Relative lamp signal at the sensor for the two measurement conditions: an
// incandescent lamp seen through the sensor's response, with condition 2
// adding the ultraviolet part that condition 1 filters out.
double LampSignal(double wavelength, int condition) {
    const double response = 0.25 + 0.75 * GaussianBand(wavelength, 560.0, 170.0);
    double lamp = RelativeBlackBody(wavelength, 3000.0) * response;
    if (condition == 2) lamp += 0.15 * GaussianBand(wavelength, 365.0, 25.0);
    if (condition == 1) lamp *= LogisticStep(wavelength, 395.0, 6.0) * 0.9 + 0.1;
    return lamp;
}

}  // namespace

// Built once, on first use, from the fixed list of models.
const std::vector<Spectrum>& ReflectanceSpectra() {
    static const std::vector<Spectrum> spectra = [] {
        std::vector<Spectrum> set;
        for (const ReflectanceModel& model : ReflectanceModels()) set.push_back(Sample(model));
        return set;
    }();
    return spectra;
}

// A plateau near 0.9, the brightener's emission around 440 nm, an ultraviolet edge.
const std::vector<Spectrum>& WhitePaperSpectra() {
    static const std::vector<Spectrum> spectra = [] {
        std::mt19937 generator(7u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Spectrum> set;
        for (int k = 0; k < kSpectrumSetSize; ++k) {
            const double plateau = 0.86 + 0.06 * unit(generator);
            const double brightener = 0.04 + 0.08 * unit(generator);
            const double yellowing = 0.01 * unit(generator);
            Spectrum spectrum;
            for (int band = 0; band < kBands; ++band) {
                const double wavelength = BandWavelength(band);
                double value = plateau + brightener * GaussianBand(wavelength, 440.0, 22.0) -
                               yellowing * (1.0 - LogisticStep(wavelength, 480.0, 15.0));
                // The paper absorbs the ultraviolet end that excites the brightener.
                if (wavelength < 410.0) value -= 0.012 * (410.0 - wavelength);
                spectrum[band] = static_cast<float>(value);
            }
            set.push_back(spectrum);
        }
        return set;
    }();
    return spectra;
}

// Half Planckian radiators of 2700 ... 6500 K, half phosphor white LEDs.
const std::vector<Spectrum>& LightSourceSpectra() {
    static const std::vector<Spectrum> spectra = [] {
        std::mt19937 generator(11u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Spectrum> set;
        for (int k = 0; k < kSpectrumSetSize; ++k) {
            Spectrum spectrum;
            const double scale = 0.5 + 2.0 * unit(generator);
            if (k % 2 == 0) {
                const double temperature = 2700.0 + 3800.0 * unit(generator);
                for (int band = 0; band < kBands; ++band) {
                    spectrum[band] =
                        static_cast<float>(scale * RelativeBlackBody(BandWavelength(band), temperature));
                }
            } else {
                // A phosphor-converted white LED: blue pump and a broad phosphor band.
                const double pump = 0.5 + 0.5 * unit(generator);
                const double phosphorCentre = 560.0 + 40.0 * unit(generator);
                for (int band = 0; band < kBands; ++band) {
                    const double wavelength = BandWavelength(band);
                    spectrum[band] = static_cast<float>(
                        scale * (pump * GaussianBand(wavelength, 452.0, 14.0) +
                                 GaussianBand(wavelength, phosphorCentre, 75.0)));
                }
            }
            set.push_back(spectrum);
        }
        return set;
    }();
    return spectra;
}

// Standards from the reflectance set (D65, 10 degree), samples scattered about them.
const std::vector<LabPair>& LabPairs() {
    static const std::vector<LabPair> pairs = [] {
        std::mt19937 generator(3u);
        std::normal_distribution<double> tolerance(0.0, 1.2);
        const std::vector<Spectrum>& spectra = ReflectanceSpectra();
        std::vector<LabPair> set;
        for (int k = 0; k < kLabPairSetSize; ++k) {
            ColorRequest request = {COLOR_LAB, OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
            _SpectrumToColor(spectra[k % spectra.size()].data(), &request);
            LabPair pair;
            pair.reference = {request.value1, request.value2, request.value3};
            pair.sample = {static_cast<float>(request.value1 + tolerance(generator)),
                           static_cast<float>(request.value2 + tolerance(generator)),
                           static_cast<float>(request.value3 + tolerance(generator))};
            set.push_back(pair);
        }
        return set;
    }();
    return pairs;
}

// Blue pump at 450 nm, phosphor band around 580 nm, a little near-ultraviolet.
const IlluminantSpd& UserLedIlluminant() {
    static const IlluminantSpd led = [] {
        IlluminantSpd record{};
        record.id = SPEKTREL_ILLUMINANT_USER;
        for (int k = 0; k < SPEKTREL_ILLUMINANT_SAMPLES; ++k) {
            const double wavelength = 300.0 + 5.0 * k;
            const double power = 80.0 * GaussianBand(wavelength, 450.0, 13.0) +
                                 100.0 * GaussianBand(wavelength, 580.0, 70.0) +
                                 0.2 * LogisticStep(wavelength, 400.0, 10.0);
            record.power[k] = static_cast<float>(power);
        }
        return record;
    }();
    return led;
}

// The eight measurements, built once; writable because the calibration record is written.
std::vector<Measurement>& Measurements() {
    static std::vector<Measurement> measurements = [] {
        std::vector<Measurement> set(kMeasurementCount);
        const std::vector<ReflectanceModel> models = ReflectanceModels();
        for (int m = 0; m < kMeasurementCount; ++m) {
            Measurement& measurement = set[m];
            std::memset(&measurement, 0, sizeof measurement);
            InstrumentRecord& instrument = measurement.instrument;
            CalibrationData& calibration = measurement.calibration;
            RawSignalRecord& raw = measurement.raw;

            instrument.driftScale = 0.001f;
            instrument.driftReference = 25.0f;
            for (int p = 0; p < kPixels; ++p) {
                instrument.pixelWavelength[p] = PixelWavelength(p);
                instrument.pixelGain[p] = 1.0e-4f * (1.0f + 0.02f * std::sin(0.3f * p));
                // Linear part: K0 and K1 small, K2 a weak cross term, K3 the cond0 slope.
                instrument.linearCoefficients[0][p] = 1.0e-4f * (1.0f + 0.001f * p);
                instrument.linearCoefficients[1][p] = 2.0e-3f;
                instrument.linearCoefficients[2][p] = 1.0e-5f;
                instrument.linearCoefficients[3][p] = 1.0e-3f;
                // Cubic part: a constant 1 and small higher terms.
                instrument.cubicCoefficients[0][p] = 1.0e-10f;
                instrument.cubicCoefficients[1][p] = -2.0e-8f;
                instrument.cubicCoefficients[2][p] = 3.0e-4f;
                instrument.cubicCoefficients[3][p] = 1.0f;
            }
            // Row p mixes pixel p with its same-parity neighbours p - 2 and p + 2.
            spektrel_support::SetNeighbourInterleave(instrument, 0.96, 0.0, 0.02);
            // K3[0] is the reference value of cond0, not a pixel coefficient.
            instrument.linearCoefficients[3][0] = 25.0f;

            calibration.flags = 0x5;
            spektrel_support::SetBandIndex(calibration, 0, 3, 96, 127);
            calibration.wavelengthOffset = 0.35f;
            calibration.wavelengthShift = -0.12f;
            spektrel_support::SetConditions(calibration.referenceConditions1, 25.0f, spektrel::kConditionOrigin,
                                            spektrel::kConditionOrigin);
            spektrel_support::SetConditions(calibration.referenceConditions2, 25.1f, 11004.0f, 10998.0f);
            for (int p = 0; p < kPixels; ++p) {
                const double wavelength = PixelWavelength(p);
                calibration.bandCoefficient1[p] = 2.0e-5f;
                calibration.bandCoefficient2[p] = 3.0e-5f;
                calibration.driftCoefficient[p] = 0.8f + 0.004f * p;
                calibration.signalOffset1[p] = 12.0f + 0.05f * p;
                calibration.signalOffset2[p] = 10.0f + 0.04f * p;
                // The white standard as converted at calibration: counts times gain times 1000.
                const double gain = instrument.pixelGain[p] * static_cast<double>(spektrel::kReferenceScale);
                calibration.referenceSignal1[p] =
                    static_cast<float>((30000.0 * LampSignal(wavelength, 1) - 12.0) * gain);
                calibration.referenceSignal2[p] =
                    static_cast<float>((30000.0 * LampSignal(wavelength, 2) - 10.0) * gain);
            }

            // The sample: one of the reflectance models seen by every pixel.
            const ReflectanceModel& sample = models[(m * 37 + 5) % models.size()];
            for (int p = 0; p < kPixels; ++p) {
                const double wavelength = PixelWavelength(p);
                const double dark = 800.0 + 15.0 * std::cos(0.2 * p);
                raw.dark.pixels[p] = static_cast<float>(dark);
                const double counts = 30000.0 * sample(wavelength);
                raw.signal1.pixels[p] = static_cast<float>(dark + counts * LampSignal(wavelength, 1));
                raw.signal2.pixels[p] = static_cast<float>(dark + counts * LampSignal(wavelength, 2));
            }
            spektrel_support::SetBlockConditions(raw.dark, 24.0f, spektrel::kConditionOrigin, spektrel::kConditionOrigin);
            spektrel_support::SetBlockConditions(raw.signal1, 25.3f + 0.01f * m, 11012.0f, 10994.0f);
            spektrel_support::SetBlockConditions(raw.signal2, 25.4f + 0.01f * m, 11015.0f, 10990.0f);
        }
        return set;
    }();
    return measurements;
}

}  // namespace spektrel_bench
