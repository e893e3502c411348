"""The host's records by field name, and their files: exactly one record, host byte order."""

import os

import numpy
import pytest

import spektrel

RECORD_CLASSES = [(spektrel.Instrument, 42264), (spektrel.Calibration, 9360), (spektrel.RawSignal, 1584)]


def _floats(data, offset, count):
    return numpy.frombuffer(data, dtype=numpy.float32, count=count, offset=offset)


def test_instrument_fields_land_at_their_header_offsets():
    gain = numpy.arange(128, dtype=numpy.float32)
    matrix = numpy.arange(128 * 64, dtype=numpy.float32).reshape(128, 64)
    linear = numpy.arange(4 * 128, dtype=numpy.float32).reshape(4, 128)
    instrument = spektrel.Instrument(driftScale=0.25, pixelWavelength=numpy.linspace(350, 740, 128),
                                     linearCoefficients=linear, driftReference=7.5, pixelGain=gain,
                                     interleaveMatrix=matrix)
    instrument.cubicCoefficients[3] = 1.0  # the views share the record's memory
    data = instrument.to_bytes()
    assert len(data) == 42264
    assert _floats(data, 36, 1)[0] == 0.25
    assert _floats(data, 224, 128) == pytest.approx(numpy.linspace(350, 740, 128))
    numpy.testing.assert_array_equal(_floats(data, 5372, 128), linear[3])  # row K3
    numpy.testing.assert_array_equal(_floats(data, 7420, 128), numpy.ones(128))  # row L3
    assert _floats(data, 7944, 1)[0] == 7.5
    numpy.testing.assert_array_equal(_floats(data, 8980, 128), gain)
    numpy.testing.assert_array_equal(_floats(data, 9496 + 4 * (64 * 5 + 3), 1), [matrix[5, 3]])
    assert instrument.interleaveMatrix.shape == (128, 64)
    assert data[:36] == bytes(36)


def test_calibration_fields_land_at_their_header_offsets():
    calibration = spektrel.Calibration(flags=0x5, bandIndex=[2, 6, 120, 126], wavelengthShift=0.5)
    calibration.referenceConditions2 = {"cond0": 1.0, "cond1": 11000.0, "cond2": 11001.0}
    calibration.compensatedOffset2 = numpy.full(128, 3.0)
    data = calibration.to_bytes()
    assert numpy.frombuffer(data, dtype=numpy.int32, count=5).tolist() == [5, 2, 6, 120, 126]
    assert _floats(data, 24, 1)[0] == 0.5
    assert _floats(data, 5204, 3).tolist() == [1.0, 11000.0, 11001.0]
    numpy.testing.assert_array_equal(_floats(data, 8848, 128), numpy.full(128, 3.0))


def test_raw_blocks_accept_pixels_pairs_mappings_and_blocks():
    pixels = numpy.linspace(0, 1, 128)
    raw = spektrel.RawSignal(dark=pixels, signal1=(pixels, (1, 2, 3)),
                             signal2={"pixels": pixels * 2, "conditions": (4, 5, 6)})
    data = raw.to_bytes()
    assert len(data) == 1584
    assert _floats(data, 528 + 512, 3).tolist() == [1.0, 2.0, 3.0]
    assert _floats(data, 1056 + 512, 3).tolist() == [4.0, 5.0, 6.0]
    numpy.testing.assert_array_equal(_floats(data, 1056, 128), (pixels * 2).astype(numpy.float32))
    raw.dark = raw.signal2.record
    assert raw.to_bytes()[:528] == raw.to_bytes()[1056:]


@pytest.mark.parametrize("record_class, size", RECORD_CLASSES, ids=lambda value: getattr(value, "__name__", ""))
def test_files_hold_exactly_one_record_and_keep_every_byte(tmp_path, record_class, size):
    original = os.urandom(size)  # reserved regions included: the host's bytes must survive
    record = record_class.from_bytes(original)
    if record_class is spektrel.Instrument:
        # Loading checks the pixel wavelengths as the tool does; every other byte stays random.
        record.pixelWavelength[:] = numpy.linspace(350, 740, 128)
        original = record.to_bytes()
    path = tmp_path / "record.bin"
    record.save(path)
    assert os.path.getsize(path) == size
    assert path.read_bytes() == original
    assert record_class.load(str(path)) == record
    assert record.copy() == record and record.copy().record is not record.record


@pytest.mark.parametrize("record_class, size", RECORD_CLASSES, ids=lambda value: getattr(value, "__name__", ""))
@pytest.mark.parametrize("delta", [-1, 1, None])
def test_files_of_another_size_are_rejected(tmp_path, record_class, size, delta):
    length = 0 if delta is None else size + delta
    path = tmp_path / "wrong.bin"
    path.write_bytes(bytes(length))
    with pytest.raises(spektrel.RecordFileError) as raised:
        record_class.load(path)
    message = str(raised.value)
    assert str(size) in message and str(length) in message and str(path) in message
    with pytest.raises(spektrel.RecordFileError):
        record_class.from_bytes(bytes(length))


def test_saving_replaces_an_existing_file_and_leaves_nothing_behind(tmp_path):
    path = tmp_path / "calibration.bin"
    spektrel.Calibration(flags=0x1).save(path)
    spektrel.Calibration(flags=0x5).save(str(path))
    assert spektrel.Calibration.load(path).flags == 0x5
    assert os.listdir(tmp_path) == ["calibration.bin"]


def test_conditions_built_from_values_have_zero_reserved_words():
    calibration = spektrel.Calibration.from_bytes(b"\xff" * 9360)
    calibration.measuredConditions1 = (1.0, 2.0, 3.0)
    assert calibration.measuredConditions1.values() == (1.0, 2.0, 3.0)
    assert list(calibration.measuredConditions1.reserved) == [0, 0]


@pytest.mark.parametrize("call, error", [
    (lambda: spektrel.Instrument(pixelGain=numpy.ones(127)), ValueError),
    (lambda: spektrel.Instrument(interleaveMatrix=numpy.ones((64, 128 + 1))), ValueError),
    (lambda: spektrel.Instrument(gain=numpy.ones(128)), TypeError),
    (lambda: spektrel.Calibration(bandIndex=[2.5, 6, 120, 126]), ValueError),
    (lambda: spektrel.Calibration(bandIndex=[2, 6, 120, 2 ** 40]), ValueError),
    (lambda: spektrel.Calibration(flags=5.0), TypeError),
    (lambda: setattr(spektrel.Calibration(), "referenceConditions1", (1.0, 2.0)), ValueError),
    (lambda: setattr(spektrel.RawSignal(), "noise", 1), AttributeError),
    (lambda: spektrel.Instrument(spektrel.Calibration().record), TypeError),
], ids=["count", "matrix", "name", "fraction", "range", "flags", "conditions", "attribute", "type"])
def test_wrong_field_values_are_refused(call, error):
    with pytest.raises(error):
        call()


def test_matrix_may_be_given_flat_and_reads_back_as_rows():
    flat = numpy.arange(128 * 64, dtype=numpy.float32)
    instrument = spektrel.Instrument(interleaveMatrix=flat)
    numpy.testing.assert_array_equal(instrument.interleaveMatrix[1], flat[64:128])
    assert "interleaveMatrix" in dir(instrument)


def test_instrument_records_with_implausible_wavelengths_are_refused_with_the_tools_message(tmp_path):
    good = numpy.linspace(350, 740, 128)
    cases = [(0, 50.0), (5, float("nan")), (127, 3500.0), (64, good[63])]
    for pixel, wavelength in cases:
        instrument = spektrel.Instrument(pixelWavelength=good)
        instrument.pixelWavelength[pixel] = wavelength
        path = tmp_path / "instrument.rec"
        instrument.save(path)  # saving writes what it is given
        with pytest.raises(spektrel.RecordFileError) as raised:
            spektrel.Instrument.load(path)
        assert str(raised.value) == (
            "%s: the wavelength of pixel %d is not a plausible wavelength above that of the pixel before; "
            "is this an instrument record written on a machine of this byte order?" % (path, pixel))
        with pytest.raises(spektrel.RecordFileError, match="in memory: the wavelength of pixel %d " % pixel):
            instrument.check("in memory")
    spektrel.Instrument(pixelWavelength=good).check()


def test_saving_refuses_what_the_tool_refuses_and_leaves_the_file(tmp_path):
    path = tmp_path / "calibration.rec"
    spektrel.Calibration(flags=0x1).save(path)
    before = path.read_bytes()
    os.chmod(path, 0o444)
    with pytest.raises(spektrel.RecordWriteError) as raised:
        spektrel.Calibration(flags=0x5).save(path)
    assert isinstance(raised.value, OSError)
    assert str(raised.value).startswith("%s: not replaced: it is read-only (mode 0444" % path)
    assert path.read_bytes() == before
    os.chmod(path, 0o644)
    os.link(path, tmp_path / "twin.rec")
    with pytest.raises(spektrel.RecordWriteError, match="it has 2 hard links"):
        spektrel.Calibration(flags=0x5).save(path)
    assert path.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["calibration.rec", "twin.rec"]
    with pytest.raises(ValueError, match="NUL"):
        spektrel.Calibration(flags=0x5).save(str(path) + "\0.other")
