"""Result codes of the colour side as exceptions, raised by real library calls.

The calibration side's codes are raised in test_calibration.py; the codes
that need a null pointer (103, 109, 119, 126) cannot be provoked through the
binding, which always passes complete records: their classes are checked
against the header in test_layout.py.
"""

import math
import pickle

import numpy
import pytest

import spektrel

WHITE = [1.0] * 36
BLACK = [0.0] * 36

COLOUR_SIDE_FAILURES = [
    (spektrel.CalculationError, 201, lambda: spektrel.spectrum_to_color(WHITE, illuminant=161)),
    (spektrel.CalculationError, 201, lambda: spektrel.spectrum_to_color(WHITE, illuminant=23)),
    (spektrel.ArgumentError, 204, lambda: spektrel.density(WHITE, 5)),
    (spektrel.ArgumentError, 204, lambda: spektrel.density(WHITE, -1)),
    (spektrel.ArgumentError, 204, lambda: spektrel.spectrum_to_color(WHITE, space=6)),
    (spektrel.ArgumentError, 204, lambda: spektrel.source_color(WHITE, space=0)),
    (spektrel.ArgumentError, 204, lambda: spektrel.delta_e((50, 0, 0), (50, 1, 1), formula=5)),
    (spektrel.DensityError, 207, lambda: spektrel.density(BLACK, 2)),
    (spektrel.ConversionError, 208, lambda: spektrel.spectrum_to_color(BLACK, "yxy")),
    (spektrel.ConversionError, 208, lambda: spektrel.spectrum_to_color(BLACK, "hunter")),
    (spektrel.ConversionError, 208, lambda: spektrel.source_color(BLACK, "yxy")),
    (spektrel.IndexUnavailableError, 209, lambda: spektrel.whiteness_tint(WHITE, "A")),
    (spektrel.IndexUnavailableError, 209, lambda: spektrel.whiteness_tint([0.5] * 36, "D65")),
    (spektrel.UnsupportedError, 212, lambda: spektrel.spectrum_to_color(WHITE, space=5)),
]


@pytest.mark.parametrize("error_type, code, call", COLOUR_SIDE_FAILURES,
                         ids=["%d-%d" % (case[1], number) for number, case in enumerate(COLOUR_SIDE_FAILURES)])
def test_library_codes_raise_their_classes(lib, error_type, code, call):
    with pytest.raises(error_type) as raised:
        call()
    error = raised.value
    assert type(error) is error_type
    assert isinstance(error, spektrel.ColorError) and isinstance(error, spektrel.SpektrelError)
    assert error.code == code and error.name == spektrel.CODE_NAMES[code]
    assert error.function.startswith("_")


def test_argument_error_is_also_a_value_error(lib):
    with pytest.raises(ValueError):
        spektrel.density(WHITE, 9)


def test_all_black_density_carries_four_nan_channels(lib):
    with pytest.raises(spektrel.DensityError) as raised:
        spektrel.density(BLACK, 0)
    assert all(math.isnan(value) for value in raised.value.result)
    assert all(math.isnan(value) for value in spektrel.density(BLACK, 0, partial=True))


def test_batch_failure_names_the_position_and_nan_policy_keeps_the_rest(lib):
    spectra = numpy.array([[WHITE, WHITE], [WHITE, BLACK]])
    with pytest.raises(spektrel.ConversionError) as raised:
        spektrel.spectrum_to_color(spectra, "yxy")
    assert raised.value.position == (1, 1)
    assert "position (1, 1)" in str(raised.value)
    values = spektrel.spectrum_to_color(spectra, "yxy", errors="nan")
    assert numpy.isnan(values[1, 1]).all() and numpy.isfinite(values[:, 0]).all()
    single = spektrel.spectrum_to_color(BLACK, "yxy", errors="nan")
    assert all(math.isnan(value) for value in single)


def test_partial_density_does_not_hide_other_failures(lib):
    with pytest.raises(spektrel.ArgumentError):
        spektrel.density(BLACK, 7, partial=True)


def test_errors_survive_pickling(lib):
    with pytest.raises(spektrel.ConversionError) as raised:
        spektrel.spectrum_to_color(BLACK, "yxy")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is spektrel.ConversionError
    assert (copy.code, copy.name, copy.function) == (208, "CALCOLOR_ERR_CONVERSION", "_SpectrumToColor")


def test_unlisted_codes_keep_their_side():
    assert spektrel.error_class(150) is spektrel.CalibError
    assert spektrel.error_class(250) is spektrel.ColorError
    assert spektrel.error_class(-1) is spektrel.SpektrelError
    assert spektrel.error_class(250)(250).name == "UNKNOWN"
