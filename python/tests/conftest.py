"""Shared fixtures of the binding's tests.

The tests exercise the package in this source tree (not an installed copy)
against the library named by SPEKTREL_LIBRARY, which the ctest registration
sets to the library it has just built. With SPEKTREL_TEST_INSTALLED=1 they
exercise the installed package instead, with the libraries it carries
(tools/test-wheel.sh); the source tree then serves only the test data.
"""

import os
import sys

import pytest

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_ROOT = os.path.dirname(PYTHON_DIR)
HEADER = os.path.join(SOURCE_ROOT, "include", "spektrel.h")
TESTING_INSTALLED = os.environ.get("SPEKTREL_TEST_INSTALLED") == "1"
if not TESTING_INSTALLED:
    sys.path.insert(0, PYTHON_DIR)

import numpy  # noqa: E402

import spektrel  # noqa: E402

if TESTING_INSTALLED and os.path.realpath(spektrel.__file__).startswith(os.path.realpath(SOURCE_ROOT) + os.sep):
    raise RuntimeError("SPEKTREL_TEST_INSTALLED=1, but spektrel was imported from the source tree: %s"
                       % spektrel.__file__)

PIXELS = 128


@pytest.fixture(scope="session")
def lib():
    """The loaded library; the whole run fails clearly when it cannot be found."""
    return spektrel.load_library()


def synthetic_instrument():
    """A well-behaved instrument: identity mixing, unit gain, flat condition factor."""
    instrument = spektrel.Instrument()
    instrument.pixelWavelength = numpy.linspace(350.0, 740.0, PIXELS)
    matrix = numpy.zeros((PIXELS, 64), dtype=numpy.float32)
    matrix[numpy.arange(PIXELS), numpy.arange(PIXELS) // 2] = 1.0
    instrument.interleaveMatrix = matrix
    cubic = numpy.zeros((4, PIXELS))
    cubic[3] = 1.0  # L3 = 1: both condition polynomials are 1
    instrument.cubicCoefficients = cubic
    instrument.pixelGain = numpy.ones(PIXELS)
    instrument.driftScale = 1.0
    instrument.driftReference = 0.0
    return instrument


REFERENCE_LEVEL = 400.0


def synthetic_calibration():
    """Calibration with positive references, no band or drift correction, no offsets."""
    calibration = spektrel.Calibration(flags=0x5, bandIndex=(2, 6, 120, 126))
    calibration.referenceSignal1 = numpy.full(PIXELS, REFERENCE_LEVEL)
    calibration.referenceSignal2 = numpy.full(PIXELS, REFERENCE_LEVEL)
    calibration.referenceConditions1 = (0.0, 11000.0, 11000.0)
    calibration.referenceConditions2 = (0.0, 11000.0, 11000.0)
    return calibration


def synthetic_raw(level1=0.5, level2=0.5, dark=0.1):
    """A measurement whose dark-subtracted signals are flat: ratio 1000 (s - d) / 400."""
    conditions = (0.0, 11000.0, 11000.0)
    return spektrel.RawSignal(
        dark=(numpy.full(PIXELS, dark), conditions),
        signal1=(numpy.full(PIXELS, level1), conditions),
        signal2=(numpy.full(PIXELS, level2), conditions),
    )


@pytest.fixture
def instrument():
    return synthetic_instrument()


@pytest.fixture
def calibration():
    return synthetic_calibration()


@pytest.fixture
def raw():
    return synthetic_raw()
