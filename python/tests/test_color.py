"""Colour functions of the binding against the library, cross-checked by independent arithmetic."""

import math

import numpy
import pytest

import spektrel

WHITE = [1.0] * 36
GREY = [0.5] * 36


def _random_spectra(shape, seed=7):
    return numpy.random.default_rng(seed).uniform(0.05, 0.95, size=shape + (36,))


@pytest.mark.parametrize("illuminant", ["A", "C", "D50", "D65", "F2", "F11"])
@pytest.mark.parametrize("observer", [2, 10])
def test_white_is_lightness_100_and_neutral(lib, illuminant, observer):
    lab = spektrel.spectrum_to_color(WHITE, "lab", illuminant, observer)
    assert isinstance(lab, spektrel.Lab)
    assert lab.L == pytest.approx(100.0, abs=0.01)
    assert abs(lab.a) < 0.05 and abs(lab.b) < 0.05
    hunter = spektrel.spectrum_to_color(WHITE, "hunter", illuminant, observer)
    assert hunter.L == pytest.approx(100.0, abs=0.01)
    assert abs(hunter.a) < 0.05 and abs(hunter.b) < 0.05


def test_grey_follows_the_cielab_cube_root(lib):
    # Y = 50 of Yn = 100: L* = 116 * 0.5^(1/3) - 16, whatever the illuminant.
    expected = 116.0 * 0.5 ** (1.0 / 3.0) - 16.0
    for illuminant in ("A", "D65", "F11"):
        lch = spektrel.spectrum_to_color(GREY, "lch", illuminant, 2)
        assert lch.L == pytest.approx(expected, abs=0.002)
        assert lch.C < 0.05


@pytest.mark.parametrize("observer, white_point", [(2, (0.3127, 0.3290)), (10, (0.3138, 0.3310))])
def test_chromaticity_and_tristimulus_of_white_under_d65(lib, observer, white_point):
    yxy = spektrel.spectrum_to_color(WHITE, "yxy", "D65", observer)
    assert (yxy.x, yxy.y) == pytest.approx(white_point, abs=0.0005)
    assert yxy.Y == pytest.approx(100.0, abs=0.01)
    if observer == 2:
        xyz = spektrel.spectrum_to_color(WHITE, "xyz", "D65", 2)
        assert tuple(xyz) == pytest.approx((95.047, 100.0, 108.883), abs=0.01)


def test_illuminant_names_and_ids_are_the_same_selectors(lib):
    spectrum = _random_spectra(())
    assert spektrel.spectrum_to_color(spectrum, illuminant="d65") == spektrel.spectrum_to_color(spectrum, illuminant=3)
    assert spektrel.spectrum_to_color(spectrum, illuminant="A-UV") == spektrel.spectrum_to_color(spectrum, illuminant=160)
    assert spektrel.spectrum_to_color(spectrum, illuminant="a_uv") == spektrel.spectrum_to_color(spectrum, illuminant=160)
    assert spektrel.spectrum_to_color(spectrum, observer=2) != spektrel.spectrum_to_color(spectrum, observer=10)


@pytest.mark.parametrize("observer, temperature, distance", [(2, 5449.0, -0.0044), (10, 5479.0, -0.0039)])
def test_equal_energy_source_temperature(lib, observer, temperature, distance):
    cct = spektrel.source_color(WHITE, "cct", observer)
    assert isinstance(cct, spektrel.CCT)
    assert cct.Y == pytest.approx(72.98, abs=0.02)
    assert cct.temperature == pytest.approx(temperature, abs=2.0)
    assert cct.distance == pytest.approx(distance, abs=0.0002)


def test_source_without_colour_temperature_gives_nan_not_the_marker(lib):
    blue_line = [0.0] * 36
    blue_line[7] = 1.0  # 450 nm only: far from the Planckian locus
    cct = spektrel.source_color(blue_line, "cct", 2)
    assert math.isfinite(cct.Y) and cct.Y > 0
    assert math.isnan(cct.temperature) and math.isnan(cct.distance)
    many = spektrel.source_color(numpy.array([WHITE, blue_line]), "cct", 10)
    assert numpy.isfinite(many[0]).all() and numpy.isnan(many[1, 1:]).all()
    assert not (many == spektrel.NO_VALUE).any()


def test_source_chromaticity_carries_the_two_degree_luminance(lib):
    two = spektrel.source_color(WHITE, "yxy", 2)
    ten = spektrel.source_color(WHITE, "yxy", 10)
    assert two.Y == ten.Y
    assert (two.x, two.y) != (ten.x, ten.y)
    xyz2 = spektrel.source_color(WHITE, "xyz", 2)
    assert two.x == pytest.approx(xyz2.X / sum(xyz2), rel=1e-6)


# Published CIEDE2000 test data (CIE 142-2001 supplement, pairs 1, 2, 3, 7, 17, 25, 26, 32).
CIEDE2000_PAIRS = [
    ((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
    ((50.0, 3.1571, -77.2803), (50.0, 0.0, -82.7485), 2.8615),
    ((50.0, 2.8361, -74.0200), (50.0, 0.0, -82.7485), 3.4412),
    ((50.0, 0.0, 0.0), (50.0, -1.0, 2.0), 2.3669),
    ((50.0, 2.49, -0.001), (50.0, -2.49, 0.0009), 7.1792),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
    ((63.0109, -31.0961, -5.8663), (62.8187, -29.7946, -4.0864), 1.2630),
    ((2.0776, 0.0795, -1.1350), (0.9033, -0.0636, -0.5514), 0.9082),
]


@pytest.mark.parametrize("sample, reference, expected", CIEDE2000_PAIRS)
def test_ciede2000_reproduces_published_pairs(lib, sample, reference, expected):
    assert spektrel.delta_e(sample, reference) == pytest.approx(expected, abs=1e-4)


def test_ciede2000_table_in_one_call(lib):
    samples = numpy.array([pair[0] for pair in CIEDE2000_PAIRS])
    references = numpy.array([pair[1] for pair in CIEDE2000_PAIRS])
    table = spektrel.delta_e(samples, references, components=True)
    assert table.shape == (len(CIEDE2000_PAIRS), 4)
    assert table[:, 0] == pytest.approx([pair[2] for pair in CIEDE2000_PAIRS], abs=1e-4)
    assert table[:, 1:] == pytest.approx(samples - references, abs=1e-5)


def _lch(lab):
    L, a, b = lab
    return L, math.hypot(a, b), math.degrees(math.atan2(b, a)) % 360.0


def _cie94(sample, reference, kL, kC, kH):
    dL = sample[0] - reference[0]
    dC = _lch(sample)[1] - _lch(reference)[1]
    dH2 = (sample[1] - reference[1]) ** 2 + (sample[2] - reference[2]) ** 2 - dC ** 2
    Cr = _lch(reference)[1]
    return math.sqrt((dL / kL) ** 2 + (dC / (kC * (1 + 0.045 * Cr))) ** 2 + abs(dH2) / (kH * (1 + 0.015 * Cr)) ** 2)


def _cmc(sample, reference, l, c):
    Lr, Cr, hr = _lch(reference)
    dL = sample[0] - Lr
    dC = _lch(sample)[1] - Cr
    dH2 = abs((sample[1] - reference[1]) ** 2 + (sample[2] - reference[2]) ** 2 - dC ** 2)
    if 164 <= hr <= 345:
        T = 0.56 + abs(0.2 * math.cos(math.radians(hr + 168)))
    else:
        T = 0.36 + abs(0.4 * math.cos(math.radians(hr + 35)))
    F = math.sqrt(Cr ** 4 / (Cr ** 4 + 1900))
    SL = 0.511 if Lr < 16 else 0.040975 * Lr / (1 + 0.01765 * Lr)
    SC = 0.0638 * Cr / (1 + 0.0131 * Cr) + 0.638
    SH = SC * (F * T + 1 - F)
    return math.sqrt((dL / (l * SL)) ** 2 + (dC / (c * SC)) ** 2 + dH2 / SH ** 2)


COLOUR_PAIRS = [
    ((50.0, 20.0, -10.0), (52.0, 18.0, -12.0)),
    ((70.0, -30.0, 40.0), (68.0, -25.0, 45.0)),
    ((10.0, 5.0, 5.0), (12.0, 4.0, 6.0)),
]


@pytest.mark.parametrize("sample, reference", COLOUR_PAIRS)
def test_cie94_cmc_and_cie76_match_their_formulas(lib, sample, reference):
    assert spektrel.delta_e(sample, reference, "cie76") == pytest.approx(math.dist(sample, reference), abs=1e-4)
    assert spektrel.delta_e(sample, reference, "cie94", kL=2, kC=1, kH=1) == pytest.approx(
        _cie94(sample, reference, 2, 1, 1), abs=1e-4)
    assert spektrel.delta_e(sample, reference, "cmc", l=2, c=1) == pytest.approx(_cmc(sample, reference, 2, 1), abs=1e-4)
    # kL and kC stand in for l and c when those are not given.
    assert spektrel.delta_e(sample, reference, "cmc", kL=2, kC=1) == spektrel.delta_e(sample, reference, "cmc", l=2, c=1)


def test_delta_e_broadcasts_samples_against_one_reference(lib):
    samples = numpy.array([pair[0] for pair in COLOUR_PAIRS])
    reference = (50.0, 0.0, 0.0)
    table = spektrel.delta_e(samples, reference, "cie76")
    assert table.shape == (3,)
    for row, sample in zip(table, samples):
        assert row == spektrel.delta_e(tuple(sample), reference, "cie76")


def test_cmc_weights_only_with_the_cmc_formula(lib):
    with pytest.raises(ValueError):
        spektrel.delta_e((50, 0, 0), (50, 1, 1), "cie94", l=2)


def test_brightness_is_the_r457_weighted_mean(lib):
    weights = {400: 1.0, 410: 6.7, 420: 18.2, 430: 34.5, 440: 57.6, 450: 82.5, 460: 100.0,
               470: 88.7, 480: 53.1, 490: 20.3, 500: 5.6, 510: 0.3}
    ramp = [0.2 + 0.02 * band for band in range(36)]
    expected = 100.0 * sum(ramp[(nm - 380) // 10] * w for nm, w in weights.items()) / sum(weights.values())
    assert spektrel.brightness(ramp) == pytest.approx(expected, abs=1e-4)
    assert spektrel.brightness(WHITE) == pytest.approx(100.0, abs=1e-4)


@pytest.mark.parametrize("illuminant", ["C", "D50", "D65"])
@pytest.mark.parametrize("observer", [2, 10])
def test_white_has_whiteness_100_and_no_tint(lib, illuminant, observer):
    result = spektrel.whiteness_tint(WHITE, illuminant, observer)
    assert result.whiteness == pytest.approx(100.0, abs=0.1)
    assert result.tint == pytest.approx(0.0, abs=0.1)


def test_whiteness_of_a_batch_with_coloured_samples(lib):
    spectra = numpy.array([WHITE, [0.9] * 18 + [0.1] * 18])
    with pytest.raises(spektrel.IndexUnavailableError) as raised:
        spektrel.whiteness_tint(spectra)
    assert raised.value.position == (1,)
    result = spektrel.whiteness_tint(spectra, errors="nan")
    assert numpy.isfinite(result[0]).all() and numpy.isnan(result[1]).all()


@pytest.mark.parametrize("status", range(5))
def test_density_of_flat_greys(lib, status):
    assert tuple(spektrel.density([0.1] * 36, status)) == pytest.approx((1.0,) * 4, abs=1e-4)
    assert tuple(spektrel.density(WHITE, status)) == pytest.approx((0.0,) * 4, abs=1e-4)


def test_density_partial_result_has_nan_in_the_failed_channel(lib):
    no_red = [0.5] * 18 + [0.0] * 18  # zero from 560 nm upwards
    with pytest.raises(spektrel.DensityError) as raised:
        spektrel.density(no_red, 0)
    partial = spektrel.density(no_red, 0, partial=True)
    assert math.isnan(partial.red)
    assert all(math.isfinite(value) for value in (partial.green, partial.blue, partial.visual))
    assert raised.value.result.green == partial.green and math.isnan(raised.value.result.red)
    batch = spektrel.density(numpy.array([GREY, no_red]), 0, partial=True)
    assert numpy.isfinite(batch[0]).all()
    assert numpy.isnan(batch[1, 0]) and numpy.isfinite(batch[1, 1:]).all()
    assert not (batch == spektrel.NO_VALUE).any()


def test_user_illuminant_of_equal_energy(lib):
    spektrel.register_user_illuminant(numpy.ones(97))
    white = spektrel.spectrum_to_color(WHITE, "yxy", "USER", 2)
    assert (white.x, white.y) == pytest.approx((1 / 3, 1 / 3), abs=0.002)
    assert spektrel.spectrum_to_color(WHITE, "lab", "USER", 10).L == pytest.approx(100.0, abs=0.01)
    # A plain list is accepted as well, and a second registration replaces the first.
    spektrel.register_user_illuminant([1.0] * 97)
    assert spektrel.spectrum_to_color(WHITE, "yxy", 14, 2) == white
    with pytest.raises(ValueError):
        spektrel.register_user_illuminant([1.0] * 96)


VECTORISED_CALLS = [
    ("lab", lambda s: spektrel.spectrum_to_color(s, "lab", "D50", 2)),
    ("lch", lambda s: spektrel.spectrum_to_color(s, "lch", "F11", 10)),
    ("hunter", lambda s: spektrel.spectrum_to_color(s, "hunter", "C", 2)),
    ("source", lambda s: spektrel.source_color(s, "cct", 10)),
    ("brightness", spektrel.brightness),
    ("density", lambda s: spektrel.density(s, 3)),
]


@pytest.mark.parametrize("name, call", VECTORISED_CALLS, ids=[name for name, _ in VECTORISED_CALLS])
def test_vectorised_and_single_calls_agree_exactly(lib, name, call):
    spectra = _random_spectra((2, 3))
    many = call(spectra)
    for index in numpy.ndindex(2, 3):
        single = call(list(spectra[index]))
        numpy.testing.assert_array_equal(many[index], numpy.asarray(single, dtype=float))
    assert many.shape[:2] == (2, 3)
    assert call(spectra[:0]).shape[0] == 0


def test_caller_arrays_are_not_changed(lib):
    spectra = numpy.ascontiguousarray(_random_spectra((4,)), dtype=numpy.float32)
    before = spectra.copy()
    spektrel.spectrum_to_color(spectra)
    spektrel.brightness(spectra)
    spektrel.density(spectra, 0)
    numpy.testing.assert_array_equal(spectra, before)


@pytest.mark.parametrize("call", [
    lambda: spektrel.spectrum_to_color([1.0] * 35),
    lambda: spektrel.spectrum_to_color(numpy.ones((3, 37))),
    lambda: spektrel.spectrum_to_color(WHITE, "luv"),
    lambda: spektrel.spectrum_to_color(WHITE, illuminant="D75"),
    lambda: spektrel.spectrum_to_color(WHITE, observer=1),
    lambda: spektrel.source_color(WHITE, "lab"),
    lambda: spektrel.delta_e((50, 0), (50, 0, 0)),
    lambda: spektrel.delta_e((50, 0, 0), (50, 0, 0), "cie2000"),
    lambda: spektrel.spectrum_to_color(WHITE, errors="ignore"),
], ids=["short", "wide", "space", "illuminant", "observer", "source-space", "lab-length", "formula",
        "policy"])
def test_python_side_argument_errors_are_value_errors(lib, call):
    with pytest.raises(ValueError):
        call()


def test_vfs_threshold_and_registry_loading_change_no_result(lib):
    spectra = _random_spectra((3,))
    before = spektrel.spectrum_to_color(spectra, "lab")
    spektrel.set_vfs_threshold(1.0)
    spektrel.load_illuminant_table()
    spektrel.load_illuminant_table()
    numpy.testing.assert_array_equal(spektrel.spectrum_to_color(spectra, "lab"), before)
    spektrel.set_vfs_threshold(0.006)
