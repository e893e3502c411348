"""Arrays through the batch library: the same bits as one call per item, input checks, locks."""

import os
import subprocess
import sys
import warnings

import numpy
import pytest

import spektrel
from spektrel import _batch, calibration, color

from conftest import PYTHON_DIR


def _spectra(shape, seed=3):
    """Random reflectances with items that fail: blacks (no chromaticity), no red (no density)."""
    values = numpy.random.default_rng(seed).uniform(0.0, 1.05, size=shape + (36,))
    flat = values.reshape(-1, 36)
    flat[::7] = 0.0
    flat[3::11, 18:] = 0.0
    flat[5::13] = numpy.linspace(0.9, 0.95, 36)  # near white: whiteness within its range
    return values


def _labs(shape, seed=4):
    generator = numpy.random.default_rng(seed)
    return numpy.concatenate([generator.uniform(0, 100, shape + (1,)),
                              generator.uniform(-100, 100, shape + (2,))], axis=-1)


#: Every array path of the binding, each with arguments that make some items fail.
ARRAY_CALLS = [
    ("lab", lambda s, **k: spektrel.spectrum_to_color(s, "lab", "D65", 10, errors="nan", **k)),
    ("yxy-black-fails", lambda s, **k: spektrel.spectrum_to_color(s, "yxy", "F12", 2, errors="nan", **k)),
    ("hunter", lambda s, **k: spektrel.spectrum_to_color(s, "hunter", "A", 2, errors="nan", **k)),
    ("cct", lambda s, **k: spektrel.source_color(s * 100, "cct", 2, errors="nan", **k)),
    ("source-yxy", lambda s, **k: spektrel.source_color(s, "yxy", 10, errors="nan", **k)),
    ("brightness", lambda s, **k: spektrel.brightness(s, errors="nan", **k)),
    ("whiteness", lambda s, **k: spektrel.whiteness_tint(s, "D65", 10, errors="nan", **k)),
    ("density", lambda s, **k: spektrel.density(s, 3, partial=True, errors="nan", **k)),
    ("density-strict", lambda s, **k: spektrel.density(s, errors="nan", **k)),
    ("de2000", lambda s, **k: spektrel.delta_e(_labs(s.shape[:-1]), _labs(s.shape[:-1], 5), errors="nan", **k)),
    ("cmc-one-reference", lambda s, **k: spektrel.delta_e(_labs(s.shape[:-1]), (50, 0, 0), "cmc", l=2, c=1,
                                                          components=True, errors="nan", **k)),
    ("cie94-broadcast", lambda s, **k: spektrel.delta_e((50, 10, 10), _labs(s.shape[:-1]), "cie94", **k)),
]
CALL_IDS = [name for name, _ in ARRAY_CALLS]
#: The calls above whose inputs hold items without a result (black, no red, coloured, off the locus).
FAILING_CALLS = ("yxy-black-fails", "hunter", "cct", "source-yxy", "whiteness", "density", "density-strict")


@pytest.fixture
def per_item(monkeypatch):
    """Switch the binding to one library call per item for the rest of a test."""
    def switch():
        monkeypatch.setattr(_batch, "batch_library", lambda: None)
    return switch


def test_batch_library_is_found_beside_the_library(lib):
    folder = os.path.dirname(spektrel.library_path())
    assert spektrel.batch_library_path() is not None, spektrel.batch_library_status()
    assert os.path.dirname(spektrel.batch_library_path()) == folder
    assert spektrel.batch_library_status() == "in use"


@pytest.mark.parametrize("name, call", ARRAY_CALLS, ids=CALL_IDS)
def test_batch_gives_the_bits_of_one_call_per_item_for_any_thread_count(lib, per_item, name, call):
    spectra = _spectra((3, 1500))  # enough items for several threads
    through_batch = {threads: call(spectra, threads=threads) for threads in (1, 2, 0)}
    per_item()
    expected = call(spectra)
    for threads, result in through_batch.items():
        assert result.shape == expected.shape
        assert result.tobytes() == expected.tobytes(), "threads=%d" % threads
    # The failing items are really there, so that their NaN is compared too.
    assert numpy.isnan(expected).any() == (name in FAILING_CALLS)


#: Arrays as callers hold them: converted piece by piece or read in place.
LAYOUTS = [
    ("float64", lambda s: s),
    ("float32", lambda s: s.astype(numpy.float32)),
    ("float32-every-other-row", lambda s: numpy.repeat(s.astype(numpy.float32), 2, axis=0)[::2]),
    ("float64-every-other-row", lambda s: numpy.repeat(s, 2, axis=0)[::2]),
    ("fortran-order", lambda s: numpy.asfortranarray(s)),
    ("integers", lambda s: (s > 0.5).astype(numpy.int16)),
    ("list-of-lists", lambda s: s.tolist()),
]


@pytest.mark.parametrize("layout, make", LAYOUTS, ids=[name for name, _ in LAYOUTS])
def test_every_array_layout_gives_the_bits_of_one_call_per_item(lib, per_item, layout, make):
    spectra = make(_spectra((4501,)))
    labs = make(_labs((4501,)))
    calls = [lambda **k: spektrel.spectrum_to_color(spectra, "lch", "C", 2, errors="nan", **k),
             lambda **k: spektrel.density(spectra, partial=True, errors="nan", **k),
             lambda **k: spektrel.delta_e(labs, labs[::-1], "cie94", **k)]
    through_batch = [[call(threads=threads) for call in calls] for threads in (1, 3, 0)]
    per_item()
    expected = [call() for call in calls]
    for results in through_batch:
        for result, wanted in zip(results, expected):
            assert result.tobytes() == wanted.tobytes()


@pytest.mark.parametrize("name, call", ARRAY_CALLS[:8], ids=CALL_IDS[:8])
def test_float64_spectra_read_in_place_give_the_bits_of_converted_ones(lib, monkeypatch, name, call):
    spectra = _spectra((2, 2500))
    spectra[1, 7, 3] = numpy.nan  # a flagged item, found again by the binding
    handle = _batch.batch_library()
    assert _batch.reads_directly(handle, spectra.reshape(-1, 36))
    in_place = {threads: call(spectra, threads=threads) for threads in (1, 0)}
    monkeypatch.setattr(handle, "reads_double", False)  # as a library of interface 1.0
    expected = call(spectra)
    for threads, result in in_place.items():
        assert result.tobytes() == expected.tobytes(), "threads=%d" % threads
    assert numpy.isnan(expected[1, 7]).all()


@pytest.mark.parametrize("threads", [-1, 1.5, True, "2", 2 ** 31])
def test_thread_count_must_be_a_non_negative_integer(lib, threads):
    with pytest.raises(ValueError, match="threads"):
        spektrel.spectrum_to_color(_spectra((4,)), threads=threads)


#: The functions that take spectra, and what their NaN result looks like.
SPECTRUM_CALLS = [
    ("spectrum_to_color", lambda s, **k: spektrel.spectrum_to_color(s, **k)),
    ("source_color", lambda s, **k: spektrel.source_color(s, **k)),
    ("brightness", lambda s, **k: spektrel.brightness(s, **k)),
    ("whiteness_tint", lambda s, **k: spektrel.whiteness_tint(s, **k)),
    ("density", lambda s, **k: spektrel.density(s, **k)),
]


@pytest.mark.parametrize("path", ["batch", "per item"])
@pytest.mark.parametrize("name, call", SPECTRUM_CALLS, ids=[name for name, _ in SPECTRUM_CALLS])
@pytest.mark.parametrize("bad", [numpy.nan, numpy.inf, -numpy.inf, 1e39], ids=["nan", "inf", "-inf", "beyond-float"])
def test_non_finite_spectra_raise_with_the_first_position_or_give_nan(lib, per_item, path, name, call, bad):
    if path == "per item":
        per_item()
    spectra = numpy.full((3, 4, 36), 0.9)
    spectra[1, 2, 30] = bad
    spectra[2, 0, 0] = bad
    with pytest.raises(spektrel.NonFiniteInputError) as raised:
        call(spectra)
    assert raised.value.position == (1, 2)
    assert "(1, 2)" in str(raised.value) and name in str(raised.value)
    result = call(spectra, errors="nan")
    assert numpy.isnan(result[1, 2]).all() and numpy.isnan(result[2, 0]).all()
    clean = call(numpy.full((36,), 0.9))
    assert numpy.array_equal(result[0, 0], numpy.asarray(clean, dtype=float))
    # One spectrum alone, as a plain list.
    single = [0.9] * 36
    single[4] = bad
    with pytest.raises(spektrel.NonFiniteInputError):
        call(single)
    assert numpy.isnan(numpy.asarray(call(single, errors="nan"), dtype=float)).all()


@pytest.mark.parametrize("path", ["batch", "per item"])
def test_non_finite_colours_raise_in_a_colour_difference(lib, per_item, path):
    if path == "per item":
        per_item()
    samples = _labs((5,))
    samples[3, 1] = numpy.nan
    with pytest.raises(spektrel.NonFiniteInputError) as raised:
        spektrel.delta_e(samples, (50, 0, 0))
    assert raised.value.position == (3,)
    result = spektrel.delta_e(samples, (50, 0, 0), errors="nan")
    assert numpy.isnan(result[3]) and numpy.isfinite(numpy.delete(result, 3)).all()
    with pytest.raises(spektrel.NonFiniteInputError, match="reference"):
        spektrel.delta_e(_labs((5,)), (50, numpy.inf, 0))
    assert numpy.isnan(spektrel.delta_e(_labs((5,)), (50, numpy.inf, 0), errors="nan")).all()
    with pytest.raises(spektrel.NonFiniteInputError):
        spektrel.delta_e((50, 0, float("nan")), (50, 0, 0))


@pytest.mark.parametrize("path", ["batch", "per item"])
def test_percent_values_warn_but_factors_and_light_sources_do_not(lib, per_item, path):
    if path == "per item":
        per_item()
    spectra = _spectra((10,))
    for call in (spektrel.spectrum_to_color, spektrel.brightness, spektrel.density, spektrel.whiteness_tint):
        for values in (spectra * 100, list(spectra[4] * 100)):
            with pytest.warns(spektrel.PercentScaleWarning, match="percent") as caught:
                call(values, errors="nan")
            assert caught[0].filename == __file__, call  # the warning points at the caller's line
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        spektrel.spectrum_to_color(numpy.full((3, 36), 2.0))  # a brightened paper's peak is below 2
        spektrel.source_color(spectra * 100)                   # spectral power has any scale


def test_density_defaults_to_status_0(lib):
    spectra = _spectra((6,))
    assert numpy.array_equal(spektrel.density(spectra, partial=True), spektrel.density(spectra, 0, partial=True),
                             equal_nan=True)


class _RecordingLock:
    """Stands in for the state lock and records whether it is held."""

    def __init__(self):
        self.held = False

    def __enter__(self):
        self.held = True

    def __exit__(self, *exception):
        self.held = False


class _RecordingLibrary:
    """Stands in for the library: every export records whether the lock was held."""

    def __init__(self, lock):
        self.lock = lock
        self.calls = []

    def __getattr__(self, name):
        def export(*arguments):
            self.calls.append((name, self.lock.held))
            return 0
        return export


STATE_WRITERS = [
    ("_SetVfsThreshold", lambda: spektrel.set_vfs_threshold(0.5)),
    ("_RegUserIlluminant", lambda: spektrel.register_user_illuminant([1.0] * 97)),
    ("_LoadIlluminantTable", spektrel.load_illuminant_table),
    ("_CalcPreRadFactor", lambda: spektrel.pre_radiance_factor(spektrel.RawSignal(), spektrel.Instrument(),
                                                               spektrel.Calibration(flags=5))),
]


@pytest.mark.parametrize("export, call", STATE_WRITERS, ids=[name for name, _ in STATE_WRITERS])
def test_every_call_that_writes_process_wide_state_holds_the_lock(lib, monkeypatch, export, call):
    lock = _RecordingLock()
    fake = _RecordingLibrary(lock)
    for module in (color, calibration):
        monkeypatch.setattr(module, "state_lock", lock)
        monkeypatch.setattr(module, "library", lambda: fake)
    # What the fake calls would make the binding believe is undone afterwards.
    monkeypatch.setattr(calibration, "_registry_loaded", calibration._registry_loaded)
    monkeypatch.setattr(color, "_user_registered", color._user_registered)
    call()
    assert (export, True) in fake.calls, fake.calls


FRESH_PROCESS = r"""
import sys
sys.path.insert(0, %r)
import numpy, spektrel
white = [0.9] * 36
for call in (lambda: spektrel.spectrum_to_color(white, "lab", "USER"),
             lambda: spektrel.spectrum_to_color(numpy.ones((4, 36)), "xyz", 14),
             lambda: spektrel.whiteness_tint(white, "USER"),
             lambda: spektrel.virtual_radiance_factor(numpy.ones((4, 38)), "USER")):
    try:
        call()
    except spektrel.UserIlluminantNotRegisteredError as error:
        assert "register_user_illuminant" in str(error), error
    else:
        raise AssertionError("USER before registration did not raise")
spektrel.register_user_illuminant([1.0] * 97)
assert abs(spektrel.spectrum_to_color(white, "lab", "USER").L - 95.9) < 0.1
print(spektrel.batch_library_status())
"""


def _run_fresh(script, **environment):
    completed = subprocess.run([sys.executable, "-c", script % PYTHON_DIR], capture_output=True, text=True,
                               env=dict(os.environ, SPEKTREL_LIBRARY=spektrel.library_path(), **environment),
                               timeout=120)
    assert completed.returncode == 0, completed.stderr
    return completed.stdout.strip()


def test_user_illuminant_before_registration_raises_a_clear_error(lib):
    assert _run_fresh(FRESH_PROCESS) == "in use"


def test_batch_library_can_be_turned_off_or_named_and_is_checked(lib):
    turned_off = FRESH_PROCESS.replace("print(spektrel.batch_library_status())",
                                       "print(spektrel.batch_library_status()); "
                                       "print(spektrel.spectrum_to_color(numpy.ones((2, 36))).shape)")
    assert _run_fresh(turned_off, SPEKTREL_BATCH_LIBRARY="off").splitlines() == [
        "turned off by SPEKTREL_BATCH_LIBRARY", "(2, 3)"]
    # libspektrel itself is not a batch library: refused with the reason, arrays still work.
    status = _run_fresh(turned_off, SPEKTREL_BATCH_LIBRARY=spektrel.library_path()).splitlines()
    assert "is not the batch library" in status[0] and status[1] == "(2, 3)"


@pytest.mark.parametrize("platform, names", [
    ("linux", ["libspektrel_batch.so", "libspektrel_batch.so.1"]),
    ("win32", ["spektrel_batch.dll", "libspektrel_batch.dll"]),
])
def test_batch_candidates_lie_beside_the_library(tmp_path, platform, names):
    for name in names:
        (tmp_path / name).write_bytes(b"")
    library = str(tmp_path / "libspektrel.so.1")
    assert _batch.candidates(library, {}, platform) == [str(tmp_path / name) for name in names]
    assert _batch.candidates(library, {"SPEKTREL_BATCH_LIBRARY": "/x/b.so"}, platform) == ["/x/b.so"]
    assert _batch.candidates(library, {"SPEKTREL_BATCH_LIBRARY": "off"}, platform) == []
    # A library from the system loader: the batch library is asked of the loader too.
    assert _batch.candidates("libspektrel.so.1", {}, "linux") == ["libspektrel_batch.so.1"]
    assert _batch.candidates(str(tmp_path / "elsewhere" / "libspektrel.so"), {}, platform) == []


def _lab_in_child(spectra):
    return spektrel.spectrum_to_color(spectra, threads=4)


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork on this platform")
def test_a_forked_child_computes_on_threads_of_its_own(lib):
    import multiprocessing
    spectra = _spectra((20000,))
    expected = spektrel.spectrum_to_color(spectra, threads=4)  # the parent's pool exists now
    with multiprocessing.get_context("fork").Pool(1) as pool:
        result = pool.apply_async(_lab_in_child, (spectra,)).get(timeout=60)
    assert result.tobytes() == expected.tobytes()
