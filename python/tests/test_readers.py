"""read_spectra: measurement files through the reader library, as factors on the 36-band grid."""

import io
import os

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
