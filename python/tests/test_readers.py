"""read_spectra: measurement files through the reader library, as factors on the 36-band grid."""

import csv
import io
import os
import subprocess

import numpy
import pytest

from conftest import SOURCE_ROOT

import spektrel
from spektrel import readers

FIXTURES = os.path.join(SOURCE_ROOT, "tests", "readers", "fixtures")

try:
    readers.readers_library()
except spektrel.LibraryNotFoundError as error:  # built without expat
    pytest.skip("reader library not built: %s" % error, allow_module_level=True)


def fixture(name):
    return os.path.join(FIXTURES, name)


def reference_factors():
    """The percent fixture parsed here, divided in double and rounded once to float as the readers do."""
    rows = []
    with open(fixture("reference_percent.cgats"), encoding="utf-8") as stream:
        lines = stream.read().splitlines()
    for line in lines[lines.index("BEGIN_DATA") + 1:lines.index("END_DATA")]:
        rows.append([numpy.float32(float(value) / 100.0) for value in line.split('"')[2].split()])
    return numpy.array(rows, dtype=numpy.float32)


@pytest.mark.parametrize("name, options", [
    ("reference_percent.cgats", {}),
    ("fraction.cgats", {}),
    ("fraction_comma.cgats", {}),
    ("chartread.ti3", {}),
    ("spectra.sp", {}),
    ("rows_factor.csv", {}),
    ("columns_percent_semicolon.csv", {}),
    ("conditions.cxf", {"color_specification": "M1"}),
])
def test_every_format_gives_the_same_factors_and_colours(name, options):
    spectra = spektrel.read_spectra(fixture(name), **options)
    expected = reference_factors()
    assert spectra.values.dtype == numpy.float32
    assert spectra.values.shape == (5, 36)
    numpy.testing.assert_array_equal(spectra.values, expected)
    numpy.testing.assert_array_equal(spectra.wavelengths, numpy.arange(380, 731, 10))
    assert len(spectra.ids) == len(spectra.names) == 5
    lab = spektrel.spectrum_to_color(spectra.values, "lab", "D65")
    numpy.testing.assert_array_equal(numpy.asarray(lab), numpy.asarray(spektrel.spectrum_to_color(expected, "lab", "D65")))


def test_ids_names_and_what_was_decided():
    spectra = spektrel.read_spectra(fixture("chartread.ti3"))
    ids, names, wavelengths, values = spectra
    assert ids == ["1", "2", "3", "4", "5"]
    assert names == ["A1", "A2", "A3", "A4", "A5"]
    assert spectra.format == "ArgyllCMS"
    assert spectra.scale_divisor == 100.0
    assert "SPECTRAL_NORM 100" in spectra.scale_note
    assert spectra.lines[0] == 32
    assert spectra.file_wavelengths[-1] == 730.0
    assert spectra.warnings == []


def test_open_files_binary_or_text_are_read_like_paths():
    by_path = spektrel.read_spectra(fixture("fraction_comma.cgats"))
    with open(fixture("fraction_comma.cgats"), "rb") as stream:
        binary = spektrel.read_spectra(stream)
    assert binary.path == fixture("fraction_comma.cgats")
    header = ",".join(str(w) for w in range(380, 731, 10))
    text = spektrel.read_spectra(io.StringIO("SAMPLE_ID," + header + "\nx" + ",50" * 36 + "\n"), scale="percent")
    numpy.testing.assert_array_equal(binary.values, by_path.values)
    assert text.path == "file object"
    assert text.ids == ["x"]
    assert text.values[0, 35] == numpy.float32(0.5)


def test_a_given_scale_that_the_data_contradict_is_used_with_a_warning():
    with pytest.warns(spektrel.MeasurementFileWarning, match="--scale factor"):
        spectra = spektrel.read_spectra(fixture("rows_factor.csv"), scale="percent")
    assert spectra.scale_divisor == 100.0
    numpy.testing.assert_allclose(spectra.values * 100, reference_factors(), rtol=1e-6)


def test_faults_name_file_line_and_sample():
    broken = io.BytesIO(b"SAMPLE_ID,380,390\nA1,50,50\nA2,50,nan\n")
    broken.name = "broken.csv"
    with pytest.raises(spektrel.MeasurementFileError) as caught:
        spektrel.read_spectra(broken)
    error = caught.value
    assert str(error) == "broken.csv: line 3, sample 'A2': value 'nan' at 390 nm is not a finite number"
    assert (error.file, error.line, error.sample) == ("broken.csv", 3, "'A2'")
    with pytest.raises(spektrel.MeasurementFileError, match="3 colour specifications: 'CS_M0' \\(M0\\)"):
        spektrel.read_spectra(fixture("conditions.cxf"))
    with pytest.raises(spektrel.MeasurementFileError, match="needs 380 to 730 nm"):
        spektrel.read_spectra(io.StringIO("nm,U\n400,1\n410,1\n"))
    with pytest.raises(spektrel.MeasurementFileError, match="not a regular file \\(a directory\\)"):
        spektrel.read_spectra(FIXTURES)
    with pytest.raises(ValueError, match="scale must be"):
        spektrel.read_spectra(fixture("fraction.cgats"), scale="percentage")


class _CountingFile(io.RawIOBase):
    """A binary file object that counts what is asked of it and can fail after some bytes."""

    def __init__(self, data, fail_after=None):
        self.data, self.at, self.fail_after, self.requests = data, 0, fail_after, 0

    def readable(self):
        return True

    def readinto(self, buffer):
        self.requests += 1
        if self.fail_after is not None and self.at >= self.fail_after:
            raise OSError("the device went away")
        count = min(len(buffer), len(self.data) - self.at)
        buffer[:count] = self.data[self.at:self.at + count]
        self.at += count
        return count


def _many_rows(count):
    header = "SAMPLE_ID,SAMPLE_NAME," + ",".join(str(w) for w in range(380, 731, 10))
    rows = ['S%d,"tile, %d",' % (i, i % 7) + ",".join("%d.5" % ((i + b) % 90) for b in range(36)) for i in range(count)]
    return (header + "\n" + "\n".join(rows) + "\n").encode()


def test_file_objects_are_read_in_blocks_not_whole():
    data = _many_rows(60000)
    binary = _CountingFile(data)
    spectra = spektrel.read_spectra(binary, threads=2)
    assert binary.requests > len(data) // (1 << 16)  # block by block, as the parse went
    assert spectra.ids[-1] == "S59999" and spectra.names[-1] == "tile, %d" % (59999 % 7)
    by_path = spektrel.read_spectra(io.BytesIO(data))
    text = spektrel.read_spectra(io.StringIO(data.decode()))
    numpy.testing.assert_array_equal(text.values, spectra.values)
    numpy.testing.assert_array_equal(by_path.values, spectra.values)
    assert text.lines == spectra.lines == list(range(2, 60002))


def test_a_file_object_that_fails_raises_its_own_error():
    with pytest.raises(OSError, match="the device went away"):
        spektrel.read_spectra(_CountingFile(_many_rows(60000), fail_after=3 << 20))


def test_the_thread_count_changes_nothing(tmp_path):
    path = tmp_path / "many.csv"
    path.write_bytes(_many_rows(50000))
    one = spektrel.read_spectra(str(path), threads=1)
    for threads in (0, 3):
        other = spektrel.read_spectra(path, threads=threads)
        assert (other.ids, other.names, other.lines) == (one.ids, one.names, one.lines)
        numpy.testing.assert_array_equal(other.values, one.values)
    for bad in (-1, 1.5, True, "2"):
        with pytest.raises(ValueError, match="threads must be"):
            spektrel.read_spectra(str(path), threads=bad)


def test_a_path_with_a_nul_character_is_refused(tmp_path):
    (tmp_path / "a.csv").write_bytes(_many_rows(3))
    for path in (str(tmp_path / "a.csv") + "\0.cgats", os.fsencode(str(tmp_path / "a.csv")) + b"\0x"):
        with pytest.raises(ValueError, match="NUL character"):
            spektrel.read_spectra(path)


def test_the_files_own_grid_and_the_rule_come_beside_the_bands(tmp_path):
    """A 5 nm file: the 36 bands by the point rule, and the 71 values as written beside them."""
    wavelengths = list(range(380, 731, 5))
    rows = ["S%d," % i + ",".join("%d.5" % ((i + w) % 90) for w in wavelengths) for i in range(3)]
    path = tmp_path / "fine.csv"
    path.write_text("SAMPLE_ID," + ",".join(map(str, wavelengths)) + "\n" + "\n".join(rows) + "\n")
    spectra = spektrel.read_spectra(str(path), scale="percent")
    assert spectra.file_values.dtype == numpy.float64 and spectra.file_values.shape == (3, 71)
    numpy.testing.assert_array_equal(spectra.file_wavelengths, wavelengths)
    assert spectra.file_values[2, 1] == (2 + 385) % 90 + 0.5
    assert spectra.resampling == "point"
    assert "5 nm steps" in spectra.resampling_note
    numpy.testing.assert_array_equal(spectra.values, (spectra.file_values[:, ::2] / 100).astype(numpy.float32))
    on_bands = spektrel.read_spectra(fixture("rows_factor.csv"))
    assert (on_bands.resampling, on_bands.resampling_note) == ("point", "")
    assert on_bands.file_values.shape == (5, 36)


# The CIE lamps F2, F8, F11 and F12 at 5 nm, 380-780 nm.
LAMPS = os.path.join(SOURCE_ROOT, "tests", "cli", "fixtures", "lamps_5nm.csv")
# Their correlated colour temperature (K, 2-degree observer) as `spektrel color --source cct` gives it
# (docs/measurement-files.md): by the 10 nm triangular band and by the value at each 10 nm point.
LAMP_CCT = {"band": [4226, 4980, 4007, 3015], "point": [3923, 4598, 3533, 2704]}
# The same lamps integrated on their own 5 nm data.
LAMP_CCT_5NM = [4224, 4997, 3999, 3000]


def run_tool(*arguments):
    """The built tool's standard output and error lines, or None when the run names no tool (an installed package)."""
    tool = os.environ.get("SPEKTREL_TOOL")
    if not tool:
        return None
    done = subprocess.run([tool, *arguments], capture_output=True, text=True, check=True)
    return done.stdout, done.stderr.splitlines()


def tool_colour_temperatures(path, *options):
    """Y, CCT and Duv of every sample as the tool writes them (float32 printed exactly), and its notes; or None."""
    ran = run_tool("color", "--source", "cct", "--format", "csv", *options, str(path))
    if ran is None:
        return None
    rows = list(csv.DictReader(io.StringIO(ran[0])))
    return numpy.array([[row["XYZ_Y"], row["CCT"], row["CCT_DUV"]] for row in rows], dtype=numpy.float32), ran[1]


@pytest.mark.parametrize("options, rule, tool_options", [
    ({"kind": "source"}, "band", []),
    ({"kind": "light", "resample": "band"}, "band", ["--resample", "band"]),
    ({"kind": "Source", "resample": "point"}, "point", ["--resample", "point"]),
])
def test_lamps_read_as_light_sources_give_the_tools_colour_temperatures(options, rule, tool_options):
    spectra = spektrel.read_spectra(LAMPS, **options)
    assert (spectra.kind, spectra.resampling, spectra.extended) == ("source", rule, [])
    assert spectra.scale_divisor == 1.0 and "not reflectance" in spectra.scale_note
    assert spectra.ids == ["F2", "F8", "F11", "F12"]
    assert "380 to 780 nm in 5 nm steps" in spectra.resampling_note
    cct = numpy.asarray(spektrel.source_color(spectra.values, "cct", observer=2))
    assert numpy.rint(cct[:, 1]).tolist() == LAMP_CCT[rule]
    if rule == "band":
        numpy.testing.assert_allclose(cct[:, 1], LAMP_CCT_5NM, rtol=0.01)
    tool = tool_colour_temperatures(LAMPS, *tool_options)
    if tool is not None:
        figures, notes = tool
        numpy.testing.assert_array_equal(cct.astype(numpy.float32), figures)
        assert notes == ["spektrel: note: %s: %s" % (LAMPS, spectra.resampling_note)]


def test_lamps_read_as_reflectance_are_read_as_before():
    """The default: percent by the data's range, the value at each 10 nm point, whatever the defaults spelled out."""
    spectra = spektrel.read_spectra(LAMPS)
    assert (spectra.kind, spectra.resampling, spectra.scale_divisor) == ("reflectance", "point", 100.0)
    assert "by the value at each 10 nm point" in spectra.resampling_note
    numpy.testing.assert_array_equal(spectra.values, (spectra.file_values[:, 0:71:2] / 100).astype(numpy.float32))
    cct = numpy.asarray(spektrel.source_color(spectra.values, "cct", observer=2))
    assert numpy.rint(cct[:, 1]).tolist() == LAMP_CCT["point"]
    spelled = spektrel.read_spectra(LAMPS, kind="reflectance", resample=None, extend=30)
    numpy.testing.assert_array_equal(spelled.values, spectra.values)
    assert (spelled.resampling_note, spelled.scale_note) == (spectra.resampling_note, spectra.scale_note)
    band = spektrel.read_spectra(LAMPS, resample="band")
    assert (band.kind, band.resampling, band.scale_divisor) == ("reflectance", "band", 100.0)
    cct = numpy.asarray(spektrel.source_color(band.values, "cct", observer=2))
    assert numpy.rint(cct[:, 1]).tolist() == LAMP_CCT["band"]


def test_an_argyll_lamp_file_read_as_a_light_source_is_not_divided_by_its_spectral_norm(tmp_path):
    """ArgyllCMS writes lamps with SPECTRAL_NORM, a reflectance scale: as a light source it is not applied."""
    with open(LAMPS, encoding="utf-8") as stream:
        f8 = [row for row in csv.reader(stream) if row[0] == "F8"][0][2:]
    bands = range(380, 781, 5)
    path = tmp_path / "F8.sp"
    path.write_text(
        'SPECT\n\nKEYWORD "SPECTRAL_BANDS"\nSPECTRAL_BANDS "81"\nKEYWORD "SPECTRAL_START_NM"\n'
        'SPECTRAL_START_NM "380.000000"\nKEYWORD "SPECTRAL_END_NM"\nSPECTRAL_END_NM "780.000000"\n'
        'KEYWORD "SPECTRAL_NORM"\nSPECTRAL_NORM "30.00"\n\nNUMBER_OF_FIELDS 81\nBEGIN_DATA_FORMAT\n'
        + " ".join("SPEC_%d" % w for w in bands) + "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 1\nBEGIN_DATA\n"
        + " ".join(f8) + "\nEND_DATA\n")
    as_reflectance = spektrel.read_spectra(path)
    assert (as_reflectance.scale_divisor, as_reflectance.resampling) == (30.0, "point")
    assert round(spektrel.source_color(as_reflectance.values[0], "cct", observer=2).temperature) == 4598
    light = spektrel.read_spectra(path, kind="source")
    assert (light.format, light.scale_divisor, light.resampling, light.warnings) == ("ArgyllCMS", 1.0, "band", [])
    numpy.testing.assert_array_equal(light.values[0], spektrel.read_spectra(LAMPS, kind="source").values[1])
    cct = spektrel.source_color(light.values[0], "cct", observer=2)
    assert round(cct.temperature) == 4980
    tool = tool_colour_temperatures(path)
    if tool is not None:
        numpy.testing.assert_array_equal(numpy.float32(tuple(cct)), tool[0][0])


def test_a_short_range_is_extended_within_the_allowance_and_said_so(tmp_path):
    """A 400-700 nm lamp at 10 nm: 380, 390, 710, 720 and 730 nm filled with the nearest value, by at most extend nm."""
    path = tmp_path / "short.csv"
    path.write_text("nm,L\n" + "".join("%d,%d\n" % (w, 2 if w == 400 else 5 if w == 700 else 3)
                                       for w in range(400, 701, 10)))
    spectra = spektrel.read_spectra(path, kind="source")
    assert spectra.extended == [380.0, 390.0, 710.0, 720.0, 730.0]
    assert "380 and 390 nm extended with the value at 400 nm" in spectra.resampling_note
    numpy.testing.assert_array_equal(spectra.values[0, [0, 1, 2, 32, 33, 35]], [2, 2, 2, 5, 5, 5])
    tool = tool_colour_temperatures(path)
    if tool is not None:
        assert tool[1] == ["spektrel: note: %s: %s" % (path, spectra.resampling_note)]
    assert spektrel.read_spectra(path, kind="source", extend=30.0).extended == spectra.extended
    for allowance in (0, 29.5):
        with pytest.raises(spektrel.MeasurementFileError, match="--extend 30"):
            spektrel.read_spectra(path, kind="source", extend=allowance)
    with pytest.raises(spektrel.MeasurementFileError, match="--extend 30"):
        spektrel.read_spectra(path, extend=10)


@pytest.mark.parametrize("options, message", [
    ({"kind": "lamp"}, "kind must be 'reflectance' or 'source'"),
    ({"kind": None}, "kind must be"),
    ({"kind": "source", "scale": "percent"}, "scale applies to reflectance"),
    ({"resample": "linear"}, "resample must be 'point', 'band' or None"),
    ({"resample": 1}, "resample must be"),
    ({"extend": -1}, "extend must be a count of nm from 0 to 400"),
    ({"extend": 401}, "extend must be"),
    ({"extend": float("nan")}, "extend must be"),
    ({"extend": float("inf")}, "extend must be"),
    ({"extend": True}, "extend must be"),
    ({"extend": "30"}, "extend must be"),
])
def test_reading_options_that_do_not_exist_are_refused(options, message):
    with pytest.raises(ValueError, match=message):
        spektrel.read_spectra(LAMPS, **options)
