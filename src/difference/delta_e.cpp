#include "difference/delta_e.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "colorimetry/color_spaces.h"

namespace spektrel {
namespace {

constexpr double kPi = 3.141592653589793;

// CIEDE2000 chroma scale: 25^7 sets where the a* stretch G and the rotation
// term RC switch between their limits.
constexpr double kChromaScale = 25.0;
constexpr double kChromaExponent = 7.0;

// CMC(l:c) takes the fourth power of the reference chroma in its F term.
constexpr double kCmcChromaExponent = 4.0;

// An angle of the formulas (degrees) in radians, for the trigonometric functions only.
double Radians(double degrees) { return degrees * kPi / 180.0; }

// An angle from the trigonometric functions (radians) in degrees.
double Degrees(double radians) { return radians * 180.0 / kPi; }

// The square of a difference term.
double Square(double value) { return value * value; }

// CIE94 (CIE 116-1995) total, with SC and SH from the reference chroma.
double DeltaECie94(double referenceChroma, double deltaLightness, double deltaChroma,
                   double deltaHue, double lightnessFactor, double chromaFactor,
                   double hueFactor) {
    const double chromaWeight = 1.0 + 0.045 * referenceChroma;
    const double hueWeight = 1.0 + 0.015 * referenceChroma;
    // SL is 1: the lightness term is divided by kL alone.
    return std::sqrt(Square(deltaLightness / lightnessFactor) +
                     Square(deltaChroma / (chromaFactor * chromaWeight)) +
                     Square(deltaHue / (hueFactor * hueWeight)));
}

// The sample's CIELCh for CMC(l:c) and CIE94. Its hue angle only decides the
// sign of Delta H*ab, and both totals take Delta H*ab squared: for finite
// colours that sign cannot change a bit of dE, so the angle is not worked out
// and the reference's stands in (no hue difference: Delta H*ab counts as
// positive). An infinite component can make Delta H*ab a NaN whose sign bit
// does reach dE; such colours get the full conversion. Returns what the
// conversion returns.
int SampleLchForSquaredHue(const double* labSample, const double* labReference,
                           const double* lchReference, double* lchSample) {
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
        finite = finite && std::isfinite(labSample[k]) && std::isfinite(labReference[k]);
    }
    if (!finite) return LabToLch(labSample[0], labSample[1], labSample[2], lchSample);
    // L* and C*ab exactly as the conversion gives them.
    lchSample[0] = labSample[0] < TINY ? 0.0 : labSample[0];
    lchSample[1] = LabChroma(labSample[0], labSample[1], labSample[2]);
    lchSample[2] = lchReference[2];
    return 1;
}

}  // namespace

// CIELCh differences Delta L*, Delta C*ab, Delta H*ab (CIE 15) of sample minus reference.
int LChDifference(const double* lchSample, const double* lchReference, double deltaA,
                  double deltaB, double* deltaLightness, double* deltaChroma, double* deltaHue) {
    if (lchSample == nullptr || lchReference == nullptr || deltaLightness == nullptr ||
        deltaChroma == nullptr || deltaHue == nullptr) {
        return 0;
    }
    const double lightnessDifference = lchSample[0] - lchReference[0];
    const double chromaDifference = lchSample[1] - lchReference[1];
    // Rounding can leave Delta a*^2 + Delta b*^2 a hair below Delta C*^2 for
    // colours of one hue; the absolute value keeps the root defined there.
    const double hueMagnitude = std::sqrt(
        std::fabs(deltaA * deltaA + deltaB * deltaB - chromaDifference * chromaDifference));
    double hueAngleDifference = lchSample[2] - lchReference[2];
    if (hueAngleDifference < 0.0) hueAngleDifference += 360.0;
    // The sign says which way round the hue circle the sample lies; the
    // totals only ever use the square.
    *deltaLightness = lightnessDifference;
    *deltaChroma = chromaDifference;
    *deltaHue = hueAngleDifference > 180.0 ? -hueMagnitude : hueMagnitude;
    return 1;
}

// CMC(l:c) colour difference (BS 6923, ISO 105-J03) with reference-based weights.
int DeltaECmc(const double* lchReference, double deltaLightness, double deltaChroma,
              double deltaHue, double lightnessWeight, double chromaWeight, double* deltaE) {
    if (lchReference == nullptr || deltaE == nullptr) return 0;
    const double referenceLightness = lchReference[0];
    const double referenceChroma = lchReference[1];
    const double referenceHue = lchReference[2];

    // The hue weighting dips for blues and purples; both ends of that range
    // belong to it.
    double hueTerm;
    if (referenceHue >= 164.0 && referenceHue <= 345.0) {
        hueTerm = 0.56 + std::fabs(0.2 * std::cos(Radians(referenceHue + 168.0)));
    } else {
        hueTerm = 0.36 + std::fabs(0.4 * std::cos(Radians(referenceHue + 35.0)));
    }
    const double chromaPower = std::pow(referenceChroma, kCmcChromaExponent);
    const double chromaBlend = std::sqrt(chromaPower / (chromaPower + 1900.0));
    // Very dark references get a fixed lightness tolerance.
    const double lightnessTolerance =
        referenceLightness < 16.0
            ? 0.511
            : 0.040975 * referenceLightness / (1.0 + 0.01765 * referenceLightness);
    const double chromaTolerance = 0.0638 * referenceChroma / (1.0 + 0.0131 * referenceChroma) + 0.638;
    const double hueTolerance = chromaTolerance * (chromaBlend * hueTerm + 1.0 - chromaBlend);

    // A tolerance of zero would turn its term into a division by zero.
    if (lightnessTolerance < TINY) return 0;
    if (chromaTolerance < TINY) return 0;
    if (hueTolerance < TINY) return 0;

    *deltaE = std::sqrt(Square(deltaLightness / (lightnessWeight * lightnessTolerance)) +
                        Square(deltaChroma / (chromaWeight * chromaTolerance)) +
                        Square(deltaHue / hueTolerance));
    return 1;
}

// CIEDE2000 hue angle h' (CIE 142-2001), quadrant by quadrant from atan.
int HuePrime(double aPrime, double bPrime, double* hue) {
    if (hue == nullptr) return 0;
    // A component that is not a number has no quadrant: the hue is not a
    // number either and carries that into the total.
    double angle = std::numeric_limits<double>::quiet_NaN();
    if (aPrime > 0.0) {
        if (bPrime > 0.0) {
            angle = Degrees(std::atan(bPrime / aPrime));
        } else if (bPrime < 0.0) {
            angle = Degrees(std::atan(bPrime / aPrime)) + 360.0;
        } else if (bPrime == 0.0) {
            angle = 0.0;
        }
    } else if (aPrime < 0.0) {
        angle = Degrees(std::atan(bPrime / aPrime)) + 180.0;
    } else if (aPrime == 0.0) {
        if (bPrime > 0.0) {
            angle = 90.0;
        } else if (bPrime < 0.0) {
            angle = 270.0;
        } else if (bPrime == 0.0) {
            angle = 0.0;
        }
    }
    *hue = angle;
    return 1;
}

// CIEDE2000 colour difference (CIE 142-2001, ISO/CIE 11664-6).
int DeltaE2000(const double* labSample, const double* labReference, double chromaSample,
               double chromaReference, double lightnessFactor, double chromaFactor,
               double hueFactor, double* deltaE) {
    if (labSample == nullptr || labReference == nullptr || deltaE == nullptr) return 0;
    const double chromaScalePower = std::pow(kChromaScale, kChromaExponent);

    // Near-neutral colours get their a* stretched so that their hue
    // differences weigh as the visual data say.
    const double meanChroma = (chromaSample + chromaReference) / 2.0;
    const double meanChromaPower = std::pow(meanChroma, kChromaExponent);
    const double aStretch =
        0.5 * (1.0 - std::sqrt(meanChromaPower / (meanChromaPower + chromaScalePower)));

    const double lightnessSample = labSample[0];
    const double lightnessReference = labReference[0];
    const double aPrimeSample = (1.0 + aStretch) * labSample[1];
    const double aPrimeReference = (1.0 + aStretch) * labReference[1];
    const double bPrimeSample = labSample[2];
    const double bPrimeReference = labReference[2];
    const double chromaPrimeSample =
        std::sqrt(aPrimeSample * aPrimeSample + bPrimeSample * bPrimeSample);
    const double chromaPrimeReference =
        std::sqrt(aPrimeReference * aPrimeReference + bPrimeReference * bPrimeReference);
    double huePrimeSample = 0.0;
    double huePrimeReference = 0.0;
    if (!HuePrime(aPrimeSample, bPrimeSample, &huePrimeSample)) return 0;
    if (!HuePrime(aPrimeReference, bPrimeReference, &huePrimeReference)) return 0;

    const double deltaLightnessPrime = lightnessSample - lightnessReference;
    const double deltaChromaPrime = chromaPrimeSample - chromaPrimeReference;
    // The hue difference goes the short way round the circle.
    double deltaHueAngle = huePrimeSample - huePrimeReference;
    if (deltaHueAngle > 180.0) deltaHueAngle -= 360.0;
    if (deltaHueAngle < -180.0) deltaHueAngle += 360.0;
    const double deltaHuePrime = 2.0 * std::sqrt(chromaPrimeSample * chromaPrimeReference) *
                                 std::sin(Radians(deltaHueAngle / 2.0));

    const double meanLightness = (lightnessSample + lightnessReference) / 2.0;
    const double meanChromaPrime = (chromaPrimeSample + chromaPrimeReference) / 2.0;
    // The mean hue, too, is taken across the short arc.
    double meanHue;
    if (std::fabs(huePrimeSample - huePrimeReference) <= 180.0) {
        meanHue = (huePrimeSample + huePrimeReference) / 2.0;
    } else if (huePrimeSample + huePrimeReference < 360.0) {
        meanHue = (huePrimeSample + huePrimeReference + 360.0) / 2.0;
    } else {
        meanHue = (huePrimeSample + huePrimeReference - 360.0) / 2.0;
    }

    const double lightnessOffsetSquared = Square(meanLightness - 50.0);
    const double lightnessWeight =
        1.0 + 0.015 * lightnessOffsetSquared / std::sqrt(20.0 + lightnessOffsetSquared);
    const double chromaWeight = 1.0 + 0.045 * meanChromaPrime;
    const double hueShape = 1.0 - 0.17 * std::cos(Radians(meanHue - 30.0)) +
                            0.24 * std::cos(Radians(2.0 * meanHue)) +
                            0.32 * std::cos(Radians(3.0 * meanHue + 6.0)) -
                            0.20 * std::cos(Radians(4.0 * meanHue - 63.0));
    const double hueWeight = 1.0 + 0.015 * meanChromaPrime * hueShape;

    // Blue region: chroma and hue differences interact through a rotation.
    const double rotationAngle = 30.0 * std::exp(-Square((meanHue - 275.0) / 25.0));
    const double meanChromaPrimePower = std::pow(meanChromaPrime, kChromaExponent);
    const double rotationChroma =
        2.0 * std::sqrt(meanChromaPrimePower / (meanChromaPrimePower + chromaScalePower));
    const double rotationTerm = -std::sin(Radians(2.0 * rotationAngle)) * rotationChroma;

    const double lightnessTerm = deltaLightnessPrime / (lightnessFactor * lightnessWeight);
    const double chromaTerm = deltaChromaPrime / (chromaFactor * chromaWeight);
    const double hueTerm = deltaHuePrime / (hueFactor * hueWeight);
    *deltaE = std::sqrt(lightnessTerm * lightnessTerm + chromaTerm * chromaTerm +
                        hueTerm * hueTerm + rotationTerm * chromaTerm * hueTerm);
    return 1;
}

// Colour difference of sample against reference in the selected formula.
ResultCode ComputeDeltaE(DeltaEResult* result, const LabColor* sample, const LabColor* reference,
                         int32_t formula, const DeltaEFactors* factors) {
    if (result == nullptr || sample == nullptr || reference == nullptr) {
        return CALCOLOR_ERR_ARGUMENT;
    }
    const double labSample[3] = {sample->L, sample->a, sample->b};
    const double labReference[3] = {reference->L, reference->a, reference->b};
    const double deltaLightness = labSample[0] - labReference[0];
    const double deltaA = labSample[1] - labReference[1];
    const double deltaB = labSample[2] - labReference[2];
    // The plain components are reported whatever becomes of the total.
    result->dL = static_cast<float>(deltaLightness);
    result->da = static_cast<float>(deltaA);
    result->db = static_cast<float>(deltaB);

    // Compared as unsigned, so negative selectors are out of range too.
    if (static_cast<uint32_t>(formula) > static_cast<uint32_t>(DELTA_E_CIE76_ALT)) {
        return CALCOLOR_ERR_ARGUMENT;
    }
    if (formula == DELTA_E_CIE76 || formula == DELTA_E_CIE76_ALT) {
        result->dE = static_cast<float>(std::sqrt(
            deltaLightness * deltaLightness + deltaA * deltaA + deltaB * deltaB));
        return RESULT_OK;
    }

    // The parametric formulas cannot go on without their factors.
    if (factors == nullptr) return CALCOLOR_ERR_ARGUMENT;
    const double firstFactor = factors->kL;
    const double secondFactor = factors->kC;

    double deltaE = 0.0;
    if (formula == DELTA_E_CIEDE2000) {
        // Of the CIELCh of the two colours CIEDE2000 takes only C*ab; its hue
        // angles are its own h'. The chroma is that of the full conversion,
        // which cannot fail, without the hue angles nobody reads.
        const double chromaSample = LabChroma(labSample[0], labSample[1], labSample[2]);
        const double chromaReference =
            LabChroma(labReference[0], labReference[1], labReference[2]);
        if (!DeltaE2000(labSample, labReference, chromaSample, chromaReference, firstFactor,
                        secondFactor, factors->kH, &deltaE)) {
            return CALCOLOR_ERR_CALCULATION;
        }
        result->dE = static_cast<float>(deltaE);
        return RESULT_OK;
    }

    double lchSample[3];
    double lchReference[3];
    if (!LabToLch(labReference[0], labReference[1], labReference[2], lchReference)) {
        return CALCOLOR_ERR_CONVERSION;
    }
    if (!SampleLchForSquaredHue(labSample, labReference, lchReference, lchSample)) {
        return CALCOLOR_ERR_CONVERSION;
    }

    double lchDeltaLightness = 0.0;
    double deltaChroma = 0.0;
    double deltaHue = 0.0;
    if (!LChDifference(lchSample, lchReference, deltaA, deltaB, &lchDeltaLightness, &deltaChroma,
                       &deltaHue)) {
        return CALCOLOR_ERR_CALCULATION;
    }
    if (formula == DELTA_E_CMC) {
        // CMC reads l and c only; the third factor plays no part.
        if (!DeltaECmc(lchReference, lchDeltaLightness, deltaChroma, deltaHue, firstFactor,
                       secondFactor, &deltaE)) {
            return CALCOLOR_ERR_CALCULATION;
        }
    } else {
        deltaE = DeltaECie94(lchReference[1], lchDeltaLightness, deltaChroma, deltaHue,
                             firstFactor, secondFactor, factors->kH);
    }
    result->dE = static_cast<float>(deltaE);
    return RESULT_OK;
}

}  // namespace spektrel
