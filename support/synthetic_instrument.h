// The parts of a synthetic 128-pixel instrument that the tests, the fuzz
// targets, the benchmarks and the demo share: the records of one measurement,
// pixel wavelength tables, the interleave matrix of the sensor's two readout
// phases, condition values, and the plausible measurement that the pipeline
// tests and the fuzz targets start from. Each of them adds what is its own
// (the demo runs the signal path backwards from known reflectances, the
// benchmarks draw samples from colour models).
#ifndef SPEKTREL_SUPPORT_SYNTHETIC_INSTRUMENT_H
#define SPEKTREL_SUPPORT_SYNTHETIC_INSTRUMENT_H

#include "spektrel.h"

namespace spektrel_support {

// The three records _CalcPreRadFactor reads: raw readings, instrument, calibration.
struct MeasurementRecords {
    RawSignalRecord raw;
    InstrumentRecord instrument;
    CalibrationData calibration;
};

// A grating sensor's nominal pixel wavelengths: first + step * pixel +
// curvature * pixel^2 nm, spacing that grows towards the long wavelengths.
double DispersedPixelWavelength(int pixel, double first, double step, double curvature);

// The plausible sensor's pixel wavelength: about 350 + 3.07 nm per pixel with
// a ripple, so that the spacing is uneven but the table strictly increasing.
float RipplePixelWavelength(int pixel);

// Sets every weight of the interleave matrix: row r (pixel r) weights its own
// pixel, column r / 2, by centre + centrePerNeighbour * n, where n (1 or 2) is
// the number of same-parity neighbours it has, and each neighbour, columns
// r / 2 - 1 and r / 2 + 1, by `neighbour`; all other weights are 0.
void SetNeighbourInterleave(InstrumentRecord& instrument, double centre, double centrePerNeighbour,
                            double neighbour);

// The three condition values of a set: cond0 (temperature), cond1, cond2 (lamp readings).
void SetConditions(ConditionSet& set, float cond0, float cond1, float cond2);

// The three condition values that follow a raw block's pixels.
void SetBlockConditions(RawSignalBlock& block, float cond0, float cond1, float cond2);

// The four pixel indices i0 < i1 < i2 < i3 of the difference bands.
void SetBandIndex(CalibrationData& calibration, int i0, int i1, int i2, int i3);

// Sets every field the library reads of a measurement that runs through the
// whole pipeline: pixels from about 350 to 740 nm (RipplePixelWavelength),
// an identity interleave matrix, positive condition polynomials, flags 0x5,
// bands 2, 6, 100, 127, and three raw readings near 0.8 and 0.85 of the
// references. The bytes the library has no business with are left as they are.
void SetPlausibleMeasurement(MeasurementRecords& records);

}  // namespace spektrel_support

#endif
