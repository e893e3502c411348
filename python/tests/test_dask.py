"""spektrel.dask: the array functions over Dask blocks, in-process and on a two-process cluster."""

import os

import numpy
import pytest

import spektrel

dask_array = pytest.importorskip("dask.array", reason="Dask is not installed (Debian: python3-dask)")
import spektrel.dask as spektrel_dask  # noqa: E402

from conftest import PYTHON_DIR  # noqa: E402


def _spectra(shape, seed=9):
    values = numpy.random.default_rng(seed).uniform(0.0, 1.0, size=shape + (36,))
    values.reshape(-1, 36)[::17] = 0.0  # blacks: Yxy fails, densities have no value
    return values


def _labs(shape, seed=10):
    generator = numpy.random.default_rng(seed)
    return numpy.concatenate([generator.uniform(0, 100, shape + (1,)),
                              generator.uniform(-90, 90, shape + (2,))], axis=-1)


#: Each function on Dask blocks beside the in-process call on the whole array.
PAIRS = [
    ("lab", lambda s: spektrel_dask.spectrum_to_color(s, "lab", "D50", 2),
     lambda s: spektrel.spectrum_to_color(s, "lab", "D50", 2)),
    ("yxy", lambda s: spektrel_dask.spectrum_to_color(s, "yxy", errors="nan"),
     lambda s: spektrel.spectrum_to_color(s, "yxy", errors="nan")),
    ("cct", lambda s: spektrel_dask.source_color(s, "cct", 2), lambda s: spektrel.source_color(s, "cct", 2)),
    ("brightness", spektrel_dask.brightness, spektrel.brightness),
    ("whiteness", lambda s: spektrel_dask.whiteness_tint(s, errors="nan"),
     lambda s: spektrel.whiteness_tint(s, errors="nan")),
    ("density", lambda s: spektrel_dask.density(s, partial=True), lambda s: spektrel.density(s, partial=True)),
]


def _as_dask(values, chunks):
    return dask_array.from_array(values, chunks=chunks)


@pytest.mark.parametrize("name, on_blocks, whole", PAIRS, ids=[name for name, _, _ in PAIRS])
def test_blocks_give_the_bits_of_the_whole_array(lib, name, on_blocks, whole):
    spectra = _spectra((5, 301))
    lazy = on_blocks(_as_dask(spectra, (2, 100, 12)))  # the bands split too: joined per block
    assert isinstance(lazy, dask_array.Array)
    result = lazy.compute(scheduler="threads")
    expected = whole(spectra)
    assert result.shape == expected.shape and result.tobytes() == expected.tobytes()


def test_colour_difference_against_one_reference_or_an_array(lib):
    samples, references = _labs((4, 250)), _labs((4, 250), 11)
    lazy = spektrel_dask.delta_e(_as_dask(samples, (3, 64, 3)), _as_dask(references, (2, 100, 3)))
    assert lazy.compute().tobytes() == spektrel.delta_e(samples, references).tobytes()
    lazy = spektrel_dask.delta_e(_as_dask(samples, (3, 64, 3)), (50, 0, 0), "cmc", l=2, c=1, components=True)
    expected = spektrel.delta_e(samples, (50, 0, 0), "cmc", l=2, c=1, components=True)
    assert lazy.shape == expected.shape and lazy.compute().tobytes() == expected.tobytes()


def test_errors_name_the_position_in_the_whole_array(lib):
    spectra = _spectra((6, 40))
    spectra[4, 33, 7] = numpy.nan
    with pytest.raises(spektrel.NonFiniteInputError) as raised:
        spektrel_dask.spectrum_to_color(_as_dask(spectra, (3, 16, 36))).compute(scheduler="sync")
    assert raised.value.position == (4, 33)
    with pytest.raises(spektrel.ConversionError) as raised:
        spektrel_dask.spectrum_to_color(_as_dask(_spectra((6, 40)), (3, 16, 36)), "yxy").compute(scheduler="sync")
    assert raised.value.position == (0, 0)  # the first black
    with pytest.raises(ValueError, match="36"):
        spektrel_dask.brightness(_as_dask(numpy.ones((4, 35)), (2, 35)))


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # Debian's tornado and distributed disagree
def test_two_worker_processes_each_load_the_library_and_agree_bit_for_bit(lib, monkeypatch):
    distributed = pytest.importorskip("distributed", reason="dask.distributed is not installed "
                                                            "(Debian: python3-distributed)")
    # The workers are new processes: they find the package and the library as this one does.
    monkeypatch.setenv("PYTHONPATH", PYTHON_DIR + os.pathsep + os.environ.get("PYTHONPATH", ""))
    monkeypatch.setenv("SPEKTREL_LIBRARY", spektrel.library_path())
    spectra = _spectra((8, 2500))
    expected = spektrel.spectrum_to_color(spectra, "lab", "D65", 10)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        libraries = client.run(lambda: (os.getpid(), __import__("spektrel").load_library()._name))
        assert len(libraries) == 2
        assert len({pid for pid, _ in libraries.values()} | {os.getpid()}) == 3
        assert all(os.path.samefile(path, spektrel.library_path()) for _, path in libraries.values())
        lazy = spektrel_dask.spectrum_to_color(_as_dask(spectra, (2, 1000, 36)), "lab", "D65", 10)
        result = client.compute(lazy).result()
        where = client.run(lambda: __import__("spektrel").batch_library_status())
    assert result.tobytes() == expected.tobytes()
    assert set(where.values()) == {"in use"}
