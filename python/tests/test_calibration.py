"""The measurement chain: raw readings to pre-radiance factors to a virtual radiance factor.

The synthetic instrument of conftest.py mixes nothing, has unit gain and a
flat condition factor, so a dark-subtracted signal s over a reference of 400
gives the ratio 1000 s / 400 at every pixel that sees 360 nm or more.
"""

import numpy
import pytest

import spektrel

from conftest import REFERENCE_LEVEL, synthetic_raw


def test_chain_runs_and_gives_the_expected_flat_ratio(lib, raw, instrument, calibration):
    pre, updated = spektrel.pre_radiance_factor(raw, instrument, calibration)
    assert isinstance(pre, spektrel.PreRadFactor)
    expected = 1000.0 * (0.5 - 0.1) / REFERENCE_LEVEL
    # From 380 nm on no pixel below 360 nm (ratio 0) reaches the smoothing.
    assert pre.preRadFactor1[2:] == pytest.approx(numpy.full(36, expected), abs=1e-5)
    assert pre.preRadFactor2[2:] == pytest.approx(numpy.full(36, expected), abs=1e-5)
    assert pre.reference1 == pytest.approx(numpy.full(38, REFERENCE_LEVEL), rel=1e-6)
    assert pre.reference2 == pytest.approx(numpy.full(38, REFERENCE_LEVEL), rel=1e-6)
    assert pre.as_array().shape == (4, 38)
    with pytest.raises(ValueError):
        pre.preRadFactor1[0] = 2.0  # the views are read-only


def test_caller_calibration_stays_as_it_was_and_the_update_is_returned(lib, instrument, calibration):
    raw = synthetic_raw()
    raw.signal1.conditions = (0.0, 11010.0, 11020.0)
    raw.signal2.conditions = (0.0, 11030.0, 11040.0)
    before = calibration.to_bytes()
    _, updated = spektrel.pre_radiance_factor(raw, instrument, calibration)
    assert calibration.to_bytes() == before
    assert updated.measuredConditions1.values() == (0.0, 11010.0, 11020.0)
    assert updated.measuredConditions2.values() == (0.0, 11030.0, 11040.0)
    assert list(updated.measuredConditions1.reserved) == [0, 0]
    assert updated.flags == 0x5 and list(updated.bandIndex) == [2, 6, 120, 126]
    # The raw records and the ctypes records are accepted as they stand.
    pre, _ = spektrel.pre_radiance_factor(raw.record, instrument.record, calibration.record)
    assert pre.reference1[5] > 0


def _flags(calibration):
    calibration.flags = 0x1


def _bands(calibration):
    calibration.bandIndex = (10, 20, 20, 30)


def _polynomial(instrument):
    instrument.cubicCoefficients = numpy.zeros((4, 128))


def _drift(instrument):
    instrument.driftScale = 1.0
    instrument.driftReference = -1.0  # cond0 0 minus -1: every divisor is 1 + coefficient


PIPELINE_FAILURES = [
    (spektrel.CalibrationFlagsError, 106, _flags, None, False),
    (spektrel.DifferenceBandError, 120, _bands, None, True),
    (spektrel.ReferenceCompensationError, 123, None, _polynomial, True),
    (spektrel.RatioError, 124, None, _drift, True),
]


@pytest.mark.parametrize("error_type, code, spoil_calibration, spoil_instrument, records_conditions",
                         PIPELINE_FAILURES, ids=[str(case[1]) for case in PIPELINE_FAILURES])
def test_pipeline_failures_raise_their_classes(lib, raw, instrument, calibration, error_type, code,
                                               spoil_calibration, spoil_instrument, records_conditions):
    if spoil_calibration:
        spoil_calibration(calibration)
    if spoil_instrument:
        spoil_instrument(instrument)
    if code == 124:
        calibration.driftCoefficient = numpy.full(128, -1.0)
    raw.signal1.conditions = (0.0, 11005.0, 11000.0)
    with pytest.raises(error_type) as raised:
        spektrel.pre_radiance_factor(raw, instrument, calibration)
    error = raised.value
    assert isinstance(error, spektrel.CalibError)
    assert (error.code, error.function) == (code, "_CalcPreRadFactor")
    assert isinstance(error.result, spektrel.Calibration)
    if records_conditions:
        assert error.result.measuredConditions1.values() == (0.0, 11005.0, 11000.0)
    else:
        assert error.result == calibration


def test_virtual_radiance_factor_of_identical_measurements_is_the_measurement(lib, raw, instrument, calibration):
    pre, _ = spektrel.pre_radiance_factor(raw, instrument, calibration)
    for illuminant in ("D65", "A", "F11", 160):
        factor = spektrel.virtual_radiance_factor(pre, illuminant)
        assert factor.shape == (36,) and factor.dtype == numpy.float64
        assert factor == pytest.approx(numpy.full(36, 1.0), abs=1e-4)
    # A white measurement is white.
    assert spektrel.spectrum_to_color(factor, "lab").L == pytest.approx(100.0, abs=0.05)


def test_illuminant_reaches_the_library(lib, instrument, calibration):
    pre, _ = spektrel.pre_radiance_factor(synthetic_raw(0.5, 0.3), instrument, calibration)
    uv_cut = spektrel.virtual_radiance_factor(pre, "A-UV")
    record_only = spektrel.virtual_radiance_factor(pre, 161)
    # Only 160 carries the ultraviolet-cut adjustment: 380 and 390 nm take the 400 nm value.
    assert uv_cut[0] == uv_cut[1] == uv_cut[2]
    assert record_only[0] == pytest.approx(pre.preRadFactor2[2], abs=1e-6)
    with pytest.raises(spektrel.IlluminantError) as raised:
        spektrel.virtual_radiance_factor(pre, 22)
    assert raised.value.code == 104


def test_virtual_radiance_factor_of_many_results_agrees_with_single_calls(lib, instrument, calibration):
    first, _ = spektrel.pre_radiance_factor(synthetic_raw(0.5, 0.3), instrument, calibration)
    second, _ = spektrel.pre_radiance_factor(synthetic_raw(0.4, 0.45), instrument, calibration)
    stack = numpy.stack([first.as_array(), second.as_array()])
    many = spektrel.virtual_radiance_factor(stack, "D50")
    assert many.shape == (2, 36)
    numpy.testing.assert_array_equal(many[0], spektrel.virtual_radiance_factor(first, "D50"))
    numpy.testing.assert_array_equal(many[1], spektrel.virtual_radiance_factor(second.record, "D50"))
    rebuilt = spektrel.PreRadFactor.from_arrays(*second.as_array())
    numpy.testing.assert_array_equal(spektrel.virtual_radiance_factor(rebuilt, "D50"), many[1])
    failed = spektrel.virtual_radiance_factor(stack, 22, errors="nan")
    assert numpy.isnan(failed).all()
    with pytest.raises(ValueError):
        spektrel.virtual_radiance_factor(numpy.zeros((4, 37)), "D65")
