#!/usr/bin/env python3
"""A walk through the Python binding of Spektrel.

1. A reflectance spectrum to CIELAB and CIELCh.
2. A colour-difference table: trial colours against a standard, four formulas.
3. A measurement through the whole chain, with a synthetic instrument: raw
   sensor readings, the host's instrument and calibration records (written to
   record files and read back, as a host keeps them), pre-radiance factors,
   the virtual radiance factor under D65 and its colour.

Run it with the built library, for example:

    SPEKTREL_LIBRARY=build/libspektrel.so python3 examples/python_walkthrough.py
"""

import os
import sys
import tempfile

try:
    import spektrel
except ImportError:
    # Run from a source checkout without installing the package.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
    import spektrel

import numpy

WAVELENGTHS = numpy.array(spektrel.SPECTRUM_WAVELENGTHS, dtype=float)


def orange_reflectance(wavelengths):
    """A smooth orange: dark in the blue, rising through 580 nm to a high red plateau."""
    return 0.06 + 0.80 / (1.0 + numpy.exp(-(wavelengths - 580.0) / 18.0))


def spectrum_to_lab():
    print("1. Spectrum to colour (D65, 10 degrees)")
    reflectance = orange_reflectance(WAVELENGTHS)
    lab = spektrel.spectrum_to_color(reflectance, "lab", "D65", observer=10)
    lch = spektrel.spectrum_to_color(reflectance, "lch", "D65", observer=10)
    print("   L* %.2f  a* %.2f  b* %.2f    C*ab %.2f  hab %.1f deg" % (lab.L, lab.a, lab.b, lch.C, lch.h))
    return lab


def delta_e_table(standard):
    print("2. Colour differences against the standard")
    trials = numpy.array([
        [standard.L + 1.0, standard.a, standard.b],
        [standard.L, standard.a + 2.0, standard.b - 1.0],
        [standard.L - 0.5, standard.a - 1.0, standard.b + 3.0],
    ])
    formulas = ("cie76", "cmc", "cie94", "ciede2000")
    print("   trial  " + "".join("%10s" % name for name in formulas))
    columns = [spektrel.delta_e(trials, standard, formula, l=2, c=1) if formula == "cmc"
               else spektrel.delta_e(trials, standard, formula) for formula in formulas]
    for number, row in enumerate(numpy.stack(columns, axis=1), start=1):
        print("   %5d  " % number + "".join("%10.3f" % value for value in row))
    return columns


def synthetic_records(reflectance_at_pixels):
    """An instrument, its calibration and one measurement of a non-fluorescent sample."""
    pixels = spektrel.records.PIXELS
    instrument = spektrel.Instrument(driftScale=1.0, driftReference=0.0, pixelGain=numpy.ones(pixels))
    instrument.pixelWavelength = numpy.linspace(350.0, 740.0, pixels)
    mixing = numpy.zeros((pixels, 64))
    mixing[numpy.arange(pixels), numpy.arange(pixels) // 2] = 1.0  # each pixel keeps its own signal
    instrument.interleaveMatrix = mixing
    instrument.cubicCoefficients[3] = 1.0  # no dependence on the measurement conditions

    reference = 400.0
    conditions = (0.0, 11000.0, 11000.0)
    calibration = spektrel.Calibration(flags=0x5, bandIndex=(2, 6, 120, 126))
    calibration.referenceSignal1 = numpy.full(pixels, reference)
    calibration.referenceSignal2 = numpy.full(pixels, reference)
    calibration.referenceConditions1 = conditions
    calibration.referenceConditions2 = conditions

    # The converted signal is 1000 x (signal - dark): this signal gives the sample's
    # reflectance as its ratio to the reference under both illuminations.
    dark = numpy.full(pixels, 0.02)
    signal = dark + reference * reflectance_at_pixels / 1000.0
    raw = spektrel.RawSignal(dark=(dark, conditions), signal1=(signal, conditions),
                             signal2=(signal, conditions))
    return instrument, calibration, raw


def measurement_chain(expected_lab):
    print("3. A measurement through the chain")
    pixel_wavelengths = numpy.linspace(350.0, 740.0, spektrel.records.PIXELS)
    instrument, calibration, raw = synthetic_records(orange_reflectance(pixel_wavelengths))
    with tempfile.TemporaryDirectory() as folder:
        for name, record in (("instrument", instrument), ("calibration", calibration), ("raw", raw)):
            path = os.path.join(folder, name + ".bin")
            record.save(path)
            print("   %-16s %6d bytes" % (name + ".bin", os.path.getsize(path)))
        instrument = spektrel.Instrument.load(os.path.join(folder, "instrument.bin"))
        calibration = spektrel.Calibration.load(os.path.join(folder, "calibration.bin"))
        raw = spektrel.RawSignal.load(os.path.join(folder, "raw.bin"))

    pre, calibration = spektrel.pre_radiance_factor(raw, instrument, calibration)
    print("   measured conditions recorded: %s" % (calibration.measuredConditions1.values(),))
    factor = spektrel.virtual_radiance_factor(pre, "D65")
    lab = spektrel.spectrum_to_color(factor, "lab", "D65", observer=10)
    difference = spektrel.delta_e(lab, expected_lab)
    print("   radiance factor at 450, 550, 650 nm: %.3f %.3f %.3f" % (factor[7], factor[17], factor[27]))
    print("   L* %.2f  a* %.2f  b* %.2f   dE00 to the spectrum's own colour %.3f" % (lab.L, lab.a, lab.b, difference))
    return lab, difference


def main():
    spektrel.load_library()
    print("Spektrel library: %s" % spektrel.library_path())
    standard = spectrum_to_lab()
    delta_e_table(standard)
    measurement_chain(standard)


if __name__ == "__main__":
    main()
