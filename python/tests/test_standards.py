"""spektrel.qc.StandardsLibrary: the standards library's rules through its C interface.

Each test works on a real SQLite file of its own; what the library leaves is
looked at with Python's sqlite3.
"""

import contextlib
import os
import sqlite3

import numpy
import pytest

import spektrel
from spektrel import qc

BANDS = [380 + 10 * i for i in range(36)]


def cgats(samples, bands=BANDS):
    """A CGATS.17 file in percent: (id, quoted name, values)."""
    lines = ["CGATS.17", "NUMBER_OF_FIELDS\t%d" % (len(bands) + 2), "BEGIN_DATA_FORMAT",
             "\t".join(["SAMPLE_ID", "SAMPLE_NAME"] + ["SPECTRAL_NM%d" % nm for nm in bands]), "END_DATA_FORMAT",
             "NUMBER_OF_SETS\t%d" % len(samples), "BEGIN_DATA"]
    for sample_id, name, values in samples:
        lines.append("\t".join([sample_id, name] + ["%.4f" % value for value in values]))
    return "\n".join(lines + ["END_DATA", ""])


@pytest.fixture
def standards_file(tmp_path):
    path = tmp_path / "standards.cgats"
    wide = list(range(360, 781, 10))
    path.write_text(cgats([("S1", '"Grey"', [40.0 + 0.01 * nm for nm in wide]),
                           ("S2", '"Warm"', [20.0 + 0.05 * (nm - 360) for nm in wide])], bands=wide))
    return path


@pytest.fixture
def library(tmp_path):
    with qc.StandardsLibrary(tmp_path / "standards.db") as opened:
        yield opened


def test_a_file_becomes_standards_with_their_own_values(library, standards_file):
    added = library.add_file(standards_file, tolerances=["de00<=1.0", "dl=-0.8..0.8"], illuminants="D65/10,A/10")
    assert added == ["Grey", "Warm"]
    assert library.names() == ["Grey", "Warm"] and len(library) == 2 and "Warm" in library
    warm = library["Warm"]
    assert warm.spectrum.dtype == numpy.float32 and warm.spectrum.shape == (36,)
    expected = numpy.array([round(20.0 + 0.05 * (nm - 360), 4) / 100.0 for nm in BANDS], dtype=numpy.float32)
    numpy.testing.assert_array_equal(warm.spectrum, expected)
    assert warm.native_wavelengths[0] == 360.0 and warm.native_wavelengths.shape == (43,)
    assert warm.native_divisor == 100.0
    assert (warm.source_file, warm.source_id, warm.source_line) == (str(standards_file), "S2", 9)
    assert warm.tolerances == "de00<=1.0; dl=-0.8..0.8" and warm.illuminants == "D65/10,A/10"


def test_refusals_say_what_and_change_nothing(library, standards_file, tmp_path):
    library.add_file(standards_file)
    cases = [
        (lambda: library.add_file(standards_file), "duplicate", "already in the library"),
        (lambda: library.add_file(standards_file, tolerances="de00<="), "bad_option", "de00<="),
        (lambda: library.add("X", [0.5] * 36, illuminants="D65/11"), "bad_option", "D65/11"),
        (lambda: library.add("", [0.5] * 36), "invalid", "name"),
        (lambda: library.add("caf\udce9", [0.5] * 36), "invalid", "UTF-8"),
        (lambda: library.add("NaN", [float("nan")] * 36), "invalid", "380 nm"),
        (lambda: library.remove("Nobody"), "not_found", "'Nobody'"),
        (lambda: library.add_file(tmp_path / "absent.cgats"), "file", "absent.cgats"),
    ]
    for call, kind, part in cases:
        with pytest.raises(qc.StandardsLibraryError) as caught:
            call()
        assert caught.value.kind == kind, str(caught.value)
        assert part in str(caught.value)
    assert library.names() == ["Grey", "Warm"]
    with pytest.raises(KeyError):
        library["Nobody"]
    with pytest.raises(ValueError):
        library.add("Short", [0.5] * 35)


def test_names_are_data_never_sql(library):
    names = ["Robert'); DROP TABLE standards;--", '"quoted"', "<b>x</b>", "Grün ½", "50%_", " padded "]
    for i, name in enumerate(names):
        library.add(name, numpy.full(36, 0.1 * (i + 1)), source="python")
    assert sorted(library.names()) == sorted(names)
    for i, name in enumerate(names):
        assert library[name].spectrum[0] == numpy.float32(0.1 * (i + 1))
        assert library[name].source_file == "python"
    assert "50%" not in library


def test_recorded_verdicts_come_back_as_history(library, standards_file):
    library.add_file(standards_file)
    library.record([{"standard": "Grey", "sample_id": "P1", "verdict": "pass", "values": {"de00": 0.4, "dl": 0.1}},
                    {"standard": "Grey", "sample_id": "P2", "verdict": "fail", "failed_bound": "de00<=1",
                     "values": {"de00": 1.6}}], batch="monday")
    with pytest.raises(qc.StandardsLibraryError) as caught:
        library.record([{"standard": "Grey", "verdict": "pass"}, {"standard": "Gone", "verdict": "pass"}])
    assert caught.value.kind == "not_found"
    history = library.history("Grey")
    assert history.sample_ids == ["P1", "P2"] and history.batches == ["monday", "monday"]
    assert history.verdicts == ["pass", "fail"] and history.failed_bounds == ["", "de00<=1"]
    numpy.testing.assert_array_equal(history.values["de00"], [0.4, 1.6])
    assert numpy.isnan(history.values["dl"][1])
    assert library["Grey"].verdicts == 2
    assert library.history("Warm").verdicts == []


def test_library_standards_go_into_compare_with_their_own_tolerances(library, standards_file):
    library.add_file(standards_file, tolerances="de00<=0.5")
    library.add("Tight", numpy.full(36, 0.3), tolerances="de00<=0.01")
    warm = library["Warm"].spectrum.astype(numpy.float64)
    samples = {"values": numpy.array([warm, warm * 1.01, numpy.full(36, 0.301)]), "ids": ["Warm", "x", "Tight"],
               "names": ["", "Warm", ""]}
    result = qc.compare(library.standards(), samples)
    assert result.verdicts[0] == "pass" and result.column("de00")[0] == 0.0
    expected = ["pass" if result.column("de00")[1] <= 0.5 else "fail",
                "pass" if result.column("de00")[2] <= 0.01 else "fail"]
    assert result.verdicts[1:] == expected
    one = library.standards(["Tight"])
    assert one["ids"] == ["Tight"] and one["values"].shape == (1, 36)


def test_export_reads_back_as_the_same_spectra(library, standards_file, tmp_path):
    library.add_file(standards_file)
    for format in ["cgats", "cxf3"]:
        exported = tmp_path / ("exported." + format)
        exported.write_text(library.export(format=format), encoding="utf-8")
        spectra = spektrel.read_spectra(str(exported))
        assert spectra.names == ["Grey", "Warm"]
        assert len(spectra.file_wavelengths) == 43
        for row, name in enumerate(spectra.names):
            numpy.testing.assert_array_equal(spectra.values[row], library[name].spectrum)
    with pytest.raises(ValueError):
        library.export(format="xml")
    one = library.export("Warm")
    assert one.count('"Warm"') == 1 and '"Grey"' not in one


def test_files_that_are_not_ours_newer_or_read_only_are_refused(tmp_path):
    text = tmp_path / "text.db"
    text.write_text("not a database")
    other = tmp_path / "other.db"
    with contextlib.closing(sqlite3.connect(other)) as database:
        database.execute("CREATE TABLE t (x)")
    newer = tmp_path / "newer.db"
    with qc.StandardsLibrary(newer):
        pass
    with contextlib.closing(sqlite3.connect(newer)) as database:
        database.execute("PRAGMA user_version = 77")
    for path, kind in [(text, "not_ours"), (other, "not_ours"), (newer, "newer")]:
        before = path.read_bytes()
        with pytest.raises(qc.StandardsLibraryError) as caught:
            qc.StandardsLibrary(path)
        assert caught.value.kind == kind and str(path) in str(caught.value)
        assert path.read_bytes() == before
    with pytest.raises(qc.StandardsLibraryError) as caught:
        qc.StandardsLibrary(tmp_path / "absent.db", create=False)
    assert caught.value.kind == "no_library" and not (tmp_path / "absent.db").exists()

    shared = tmp_path / "shared.db"
    with qc.StandardsLibrary(shared) as library:
        library.add("Grey", [0.5] * 36)
    os.chmod(shared, 0o444)
    with qc.StandardsLibrary(shared) as library:
        assert library.names() == ["Grey"]
        with pytest.raises(qc.StandardsLibraryError) as caught:
            library.add("New", [0.5] * 36)
        assert caught.value.kind == "read_only"
