#include "demo_instrument.h"

#include <array>
#include <cmath>
#include <functional>

#include "pipeline/condition_factor.h"
#include "pipeline/instrument_model.h"
#include "support/spectral_shapes.h"
#include "support/synthetic_instrument.h"

namespace spektrel::cli {
namespace {

using PixelValues = std::array<double, SPEKTREL_PIXELS>;
// A reflectance (radiance) factor as a function of wavelength in nm.
using Reflectance = std::function<double(double)>;

using spektrel_support::GaussianBand;
using spektrel_support::LogisticStep;
using spektrel_support::RelativeBlackBody;

// Condition 1: the tungsten lamp behind an ultraviolet-cut filter.
double LampCondition1(double nm) {
    return RelativeBlackBody(nm, 3000.0) * (0.01 + 0.99 * LogisticStep(nm, 405.0, 6.0));
}
// Condition 2: the same lamp unfiltered, with an ultraviolet LED near 385 nm.
double LampCondition2(double nm) {
    return RelativeBlackBody(nm, 3000.0) + 0.30 * GaussianBand(nm, 385.0, 14.0);
}

// Relative sensitivity of the silicon sensor behind the grating.
double SensorSensitivity(double nm) {
    return 0.30 + 0.70 * GaussianBand(nm, 620.0, 210.0);
}

// Counts of a perfect white at full lamp power, to keep a 16-bit converter below saturation.
constexpr double kFullScaleCounts = 42000.0;

// Unevenly spaced pixel wavelengths from 350 to 737 nm: a grating spectrometer disperses less at long
// wavelengths.
double PixelWavelength(int pixel) {
    return spektrel_support::DispersedPixelWavelength(pixel, 350.0, 2.6, 0.0035);
}

// Value at `x` of the cubic through four neighbouring points of (xs, ys).
double Interpolate(const PixelValues& xs, const PixelValues& ys, double x) {
    int low = 0;
    while (low < SPEKTREL_PIXELS - 2 && xs[static_cast<std::size_t>(low + 1)] <= x) ++low;
    int first = std::min(std::max(low - 1, 0), SPEKTREL_PIXELS - 4);
    double sum = 0.0;
    for (int k = first; k < first + 4; ++k) {
        double term = ys[static_cast<std::size_t>(k)];
        for (int j = first; j < first + 4; ++j) {
            if (j != k)
                term *= (x - xs[static_cast<std::size_t>(j)]) /
                        (xs[static_cast<std::size_t>(k)] - xs[static_cast<std::size_t>(j)]);
        }
        sum += term;
    }
    return sum;
}

// Solves matrix * x = y for the pixels of one parity (64 equations) by
// Gaussian elimination with partial pivoting.
void SolveParity(const InstrumentRecord& instrument, int parity, const PixelValues& y, PixelValues& x) {
    constexpr int n = SPEKTREL_PIXELS / 2;
    std::array<std::array<double, n + 1>, n> system{};
    for (int i = 0; i < n; ++i) {
        const int row = 2 * i + parity;
        for (int j = 0; j < n; ++j) system[i][j] = instrument.interleaveMatrix[row * 64 + j];
        system[i][n] = y[static_cast<std::size_t>(row)];
    }
    for (int column = 0; column < n; ++column) {
        int pivot = column;
        for (int i = column + 1; i < n; ++i) {
            if (std::fabs(system[i][column]) > std::fabs(system[pivot][column])) pivot = i;
        }
        std::swap(system[column], system[pivot]);
        for (int i = column + 1; i < n; ++i) {
            const double factor = system[i][column] / system[column][column];
            for (int j = column; j <= n; ++j) system[i][j] -= factor * system[column][j];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double value = system[i][n];
        for (int j = i + 1; j < n; ++j) value -= system[i][j] * x[static_cast<std::size_t>(2 * j + parity)];
        x[static_cast<std::size_t>(2 * i + parity)] = value / system[i][i];
    }
}

// The instrument's characterisation: wavelengths, gain, condition and drift
// coefficients, and the even/odd readout cross-talk correction.
void FillInstrument(InstrumentRecord& instrument) {
    instrument.driftScale = 1.0f;
    instrument.driftReference = 25.0f;
    for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
        const double nm = PixelWavelength(p) + 0.04 * std::sin(0.7 * p);
        instrument.pixelWavelength[p] = static_cast<float>(nm);
        // The gain flattens the sensor's response, so that reference signals
        // are proportional to the lamp's spectral power.
        instrument.pixelGain[p] = static_cast<float>(1.0 / (kFullScaleCounts * SensorSensitivity(nm)));
        const double slope = (nm - 550.0) / 200.0;
        // Lamp output per condition unit (cond1 is the lamp current reading).
        instrument.linearCoefficients[0][p] = static_cast<float>(2.0e-5 * (1.0 + 0.3 * slope));
        instrument.linearCoefficients[1][p] = 0.0f;
        instrument.linearCoefficients[2][p] = static_cast<float>(1.0e-4);
        // Temperature dependence of the lamp slope; K3[0] is the reference temperature.
        instrument.linearCoefficients[3][p] = p == 0 ? 25.0f : 0.004f;
        // Lamp colour against the second condition (the lamp voltage reading).
        instrument.cubicCoefficients[0][p] = 1.0e-12f;
        instrument.cubicCoefficients[1][p] = -2.0e-9f;
        instrument.cubicCoefficients[2][p] = static_cast<float>(3.0e-5 * (1.0 + 0.5 * slope));
        instrument.cubicCoefficients[3][p] = 1.0f;
    }
    // Even and odd pixels are read out through separate amplifiers, each
    // leaking a little into its neighbours of the same parity; the matrix
    // takes the leak back out.
    constexpr double crossTalk = 0.012;
    spektrel_support::SetNeighbourInterleave(instrument, 1.0, crossTalk, -crossTalk);
}

// Conditions written into a set: cond0 (temperature), cond1, cond2 (lamp readings).
ConditionSet Conditions(double temperature, double lampCurrent, double lampVoltage) {
    ConditionSet set{};
    spektrel_support::SetConditions(set, static_cast<float>(temperature), static_cast<float>(lampCurrent),
                                    static_cast<float>(lampVoltage));
    return set;
}

// The counts of a perfect white under one condition, at the nominal pixel wavelengths.
PixelValues WhiteCounts(const InstrumentRecord& instrument, int condition) {
    PixelValues counts{};
    for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
        const double nm = instrument.pixelWavelength[p];
        const double lamp = condition == 1 ? LampCondition1(nm) : LampCondition2(nm);
        counts[static_cast<std::size_t>(p)] = kFullScaleCounts * 0.8 * lamp * SensorSensitivity(nm);
    }
    return counts;
}

// The matrix applied to one signal, as the instrument's correction does.
PixelValues ApplyMatrix(const InstrumentRecord& instrument, const PixelValues& values) {
    PixelValues out{};
    for (int r = 0; r < SPEKTREL_PIXELS; ++r) {
        double sum = 0.0;
        for (int c = r % 2; c < SPEKTREL_PIXELS; c += 2) {
            sum += values[static_cast<std::size_t>(c)] * instrument.interleaveMatrix[r * 64 + c / 2];
        }
        out[static_cast<std::size_t>(r)] = sum;
    }
    return out;
}

// The calibration: flags, band indices, displacement, reference signals of
// a white taken at the reference conditions, offsets and drift.
void FillCalibration(const InstrumentRecord& instrument, CalibrationData& calibration) {
    calibration.flags = 0x5;
    // Pixels 4..14 (360-389 nm) see the ultraviolet that only condition 2
    // has; its second diffraction order lands on pixels 100..127 (650-737 nm).
    spektrel_support::SetBandIndex(calibration, 4, 14, 100, 127);
    calibration.wavelengthOffset = 0.30f;
    calibration.wavelengthShift = -0.08f;
    calibration.referenceConditions1 = Conditions(24.6, 11120.0, 10950.0);
    calibration.referenceConditions2 = Conditions(24.6, 11130.0, 10960.0);
    for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
        const double fraction = p / 127.0;
        const bool secondOrder = p >= calibration.bandIndex[2] && p <= calibration.bandIndex[3];
        calibration.bandCoefficient1[p] = secondOrder ? 2.0e-6f : 0.0f;
        calibration.bandCoefficient2[p] = secondOrder ? static_cast<float>(2.0e-5 * (0.5 + fraction)) : 0.0f;
        calibration.driftCoefficient[p] = static_cast<float>(-0.0015 * (1.0 + fraction));
        calibration.signalOffset1[p] = static_cast<float>(3.0 + 1.0 * fraction);
        calibration.signalOffset2[p] = static_cast<float>(3.5 + 1.2 * fraction);
    }
    for (int condition = 1; condition <= 2; ++condition) {
        const PixelValues mixed = ApplyMatrix(instrument, WhiteCounts(instrument, condition));
        for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
            const double offset =
                condition == 1 ? calibration.signalOffset1[p] : calibration.signalOffset2[p];
            const double reference =
                (mixed[static_cast<std::size_t>(p)] - offset) * instrument.pixelGain[p] * static_cast<double>(spektrel::kReferenceScale);
            (condition == 1 ? calibration.referenceSignal1 : calibration.referenceSignal2)[p] =
                static_cast<float>(reference);
        }
    }
}

// The factor by which the lamp's output at measurement conditions B differs
// from that at reference conditions A, per pixel: the library's own condition
// polynomials, with the conditions recorded as measured (as the pipeline
// records them before it compensates).
PixelValues ConditionFactor(const InstrumentRecord& instrument, const ConditionSet& a,
                            const ConditionSet& b) {
    PixelValues factor{};
    const spektrel::ConditionTerms terms = spektrel::FormConditionTerms(
        a, b, b, instrument.linearCoefficients, instrument.cubicCoefficients);
    for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
        float now = 0.0f, then = 0.0f;
        spektrel::PixelPolynomials(terms, p, &now, &then);
        factor[static_cast<std::size_t>(p)] = static_cast<double>(now) / then;
    }
    return factor;
}

// The dark reading: amplifier offset with a slow fixed pattern.
PixelValues DarkCounts() {
    PixelValues dark{};
    for (int p = 0; p < SPEKTREL_PIXELS; ++p)
        dark[static_cast<std::size_t>(p)] = 350.0 + 15.0 * std::sin(p / 9.0) + 0.02 * p;
    return dark;
}

// Raw readings of a sample whose radiance factor under condition 1 and 2 is
// given: the instrument's signal path run backwards from the ratio to the
// compensated reference down to the counts each pixel delivers.
RawSignalRecord SynthesiseReadings(const InstrumentRecord& instrument, const CalibrationData& calibration,
                                   const Reflectance& condition1, const Reflectance& condition2,
                                   double temperature) {
    const ConditionSet measured1 = Conditions(temperature, 11080.0, 10990.0);
    const ConditionSet measured2 = Conditions(temperature + 0.1, 11090.0, 10995.0);
    // The library compensates reference 1 by the condition factor and moves
    // reference 2 by the same absolute change.
    const PixelValues factor = ConditionFactor(instrument, calibration.referenceConditions1, measured1);
    PixelValues compensated1{}, compensated2{};
    for (std::size_t p = 0; p < SPEKTREL_PIXELS; ++p) {
        compensated1[p] = calibration.referenceSignal1[p] * factor[p];
        compensated2[p] =
            calibration.referenceSignal2[p] + (compensated1[p] - calibration.referenceSignal1[p]);
    }
    PixelValues nominal{}, shifted{};
    const double displacement =
        static_cast<double>(calibration.wavelengthOffset) + calibration.wavelengthShift;
    for (std::size_t p = 0; p < SPEKTREL_PIXELS; ++p) {
        nominal[p] = instrument.pixelWavelength[p];
        shifted[p] = nominal[p] - displacement;
    }
    std::array<PixelValues, 2> atPixels{};
    for (int condition = 1; condition <= 2; ++condition) {
        const Reflectance& reflectance = condition == 1 ? condition1 : condition2;
        const PixelValues& compensated = condition == 1 ? compensated1 : compensated2;
        const double conditionTemperature = condition == 1 ? measured1.cond0 : measured2.cond0;
        PixelValues mixed{};
        for (std::size_t p = 0; p < SPEKTREL_PIXELS; ++p) {
            const double converted = reflectance(nominal[p]) * compensated[p];
            const double offset =
                condition == 1 ? calibration.signalOffset1[p] : calibration.signalOffset2[p];
            mixed[p] = converted / (instrument.pixelGain[p] * static_cast<double>(spektrel::kReferenceScale)) + offset;
        }
        PixelValues unmixed{};
        SolveParity(instrument, 0, mixed, unmixed);
        SolveParity(instrument, 1, mixed, unmixed);
        PixelValues drifted{};
        const double drift = (conditionTemperature - instrument.driftReference) * instrument.driftScale;
        for (std::size_t p = 0; p < SPEKTREL_PIXELS; ++p) {
            drifted[p] = unmixed[p] * (calibration.driftCoefficient[p] * drift + 1.0);
        }
        // Each pixel really sees a slightly displaced wavelength.
        for (std::size_t p = 0; p < SPEKTREL_PIXELS; ++p) {
            atPixels[static_cast<std::size_t>(condition - 1)][p] = Interpolate(nominal, drifted, shifted[p]);
        }
    }
    // Second-order light of the ultraviolet band, which the difference-band
    // correction removes again.
    double ultraviolet = 0.0;
    for (int k = calibration.bandIndex[0]; k <= calibration.bandIndex[1]; ++k) {
        ultraviolet += atPixels[1][static_cast<std::size_t>(k)] - atPixels[0][static_cast<std::size_t>(k)];
    }
    for (int k = calibration.bandIndex[2]; k <= calibration.bandIndex[3]; ++k) {
        atPixels[0][static_cast<std::size_t>(k)] += calibration.bandCoefficient1[k] * ultraviolet;
        atPixels[1][static_cast<std::size_t>(k)] += calibration.bandCoefficient2[k] * ultraviolet;
    }
    const PixelValues dark = DarkCounts();
    RawSignalRecord raw{};
    for (int p = 0; p < SPEKTREL_PIXELS; ++p) {
        const std::size_t i = static_cast<std::size_t>(p);
        raw.dark.pixels[p] = static_cast<float>(dark[i]);
        raw.signal1.pixels[p] = static_cast<float>(atPixels[0][i] + dark[i]);
        raw.signal2.pixels[p] = static_cast<float>(atPixels[1][i] + dark[i]);
    }
    const ConditionSet darkConditions = Conditions(temperature, spektrel::kConditionOrigin, spektrel::kConditionOrigin);
    spektrel_support::SetBlockConditions(raw.dark, darkConditions.cond0, darkConditions.cond1, darkConditions.cond2);
    spektrel_support::SetBlockConditions(raw.signal1, measured1.cond0, measured1.cond1, measured1.cond2);
    spektrel_support::SetBlockConditions(raw.signal2, measured2.cond0, measured2.cond1, measured2.cond2);
    return raw;
}

// Paper without its brightener: slightly yellowish, absorbing in the ultraviolet.
double PaperBase(double nm) {
    return 0.90 - 0.10 * (1.0 - LogisticStep(nm, 440.0, 18.0)) - 0.25 * GaussianBand(nm, 370.0, 22.0);
}

// The blue emission of the optical brightener, per unit of excitation.
double BrightenerEmission(double nm) {
    return GaussianBand(nm, 442.0, 20.0) + 0.35 * GaussianBand(nm, 475.0, 25.0);
}

struct SampleDefinition {
    const char* name;
    const char* description;
    Reflectance condition1;
    Reflectance condition2;
};

// The demo's samples; all but the brightened paper look the same under both conditions.
std::vector<SampleDefinition> SampleDefinitions() {
    const auto same = [](Reflectance r) { return std::make_pair(r, r); };
    std::vector<SampleDefinition> samples;
    auto add = [&](const char* name, const char* description, std::pair<Reflectance, Reflectance> r) {
        samples.push_back({name, description, r.first, r.second});
    };
    add("white-tile", "ceramic white tile",
        same([](double nm) { return 0.83 + 0.05 * LogisticStep(nm, 420.0, 15.0); }));
    add("brightened-paper", "office paper with optical brightener",
        {[](double nm) { return PaperBase(nm) + 0.02 * BrightenerEmission(nm); },
         [](double nm) { return PaperBase(nm) + 0.22 * BrightenerEmission(nm); }});
    add("red-ink", "red print", same([](double nm) {
            return 0.05 + 0.80 * LogisticStep(nm, 600.0, 12.0) + 0.02 * GaussianBand(nm, 420.0, 30.0);
        }));
    add("green-ink", "green print", same([](double nm) { return 0.05 + 0.42 * GaussianBand(nm, 525.0, 40.0); }));
    add("cyan-ink", "cyan print", same([](double nm) {
            return 0.06 + 0.62 * GaussianBand(nm, 480.0, 55.0) + 0.05 * LogisticStep(nm, 700.0, 15.0);
        }));
    add("black-ink", "black print", same([](double nm) { return 0.025 + 0.003 * (nm - 380.0) / 350.0; }));
    return samples;
}

}  // namespace

// Instrument, calibration, then one measurement per sample as the lamp warms up.
std::unique_ptr<DemoInstrument> BuildDemoInstrument() {
    auto demo = std::make_unique<DemoInstrument>();
    FillInstrument(demo->instrument);
    FillCalibration(demo->instrument, demo->calibration);
    double temperature = 26.2;
    for (const SampleDefinition& definition : SampleDefinitions()) {
        DemoSample sample;
        sample.name = definition.name;
        sample.description = definition.description;
        sample.raw = SynthesiseReadings(demo->instrument, demo->calibration, definition.condition1,
                                        definition.condition2, temperature);
        demo->samples.push_back(std::move(sample));
        temperature += 0.05;
    }
    return demo;
}

}  // namespace spektrel::cli
