"""The host's binary records: instrument, calibration and raw readings.

Each class wraps one ``ctypes`` record of :mod:`spektrel.records` and lets a
caller fill it by field name from numpy arrays, read it back as numpy views
and store it as a record file.

Record files are read, checked and written by the host layer
(libspektrel_host), the same code as the command-line tool's, with its
messages. Record file format: a file holds exactly one record, byte for byte as laid out in ``include/spektrel.h``, in the host's
byte order, and nothing else: an instrument file is 42264 bytes, a
calibration file 9360 bytes, a raw-reading file 1584 bytes. A file of any
other size is rejected.

Field names are those of the header (``pixelWavelength``,
``referenceConditions1``, ...). Array fields read as numpy arrays that share
memory with the record, so ``instrument.pixelGain[:] = 1`` changes the record;
assigning to a field copies the values in after checking their number.
Scalar fields work without numpy; array fields need it.
"""

import ctypes
import numbers
import os
import warnings

from . import _arrays, _host
from .errors import RecordFileError, RecordWriteError
from .records import CalibrationData, ConditionSet, InstrumentRecord, PIXELS, RawSignalBlock, RawSignalRecord

__all__ = ["Instrument", "Calibration", "RawSignal", "Conditions", "SignalBlock"]

_SCALAR_TYPES = (ctypes.c_float, ctypes.c_int32, ctypes.c_uint32, ctypes.c_uint8)

# Fields whose header declaration is flat but whose meaning is a matrix.
_FIELD_SHAPES = {"interleaveMatrix": (PIXELS, 64)}


def _numpy_dtype(numpy, ctype):
    return {
        ctypes.c_float: numpy.float32,
        ctypes.c_int32: numpy.int32,
        ctypes.c_uint32: numpy.uint32,
        ctypes.c_uint8: numpy.uint8,
    }[ctype]


def _element_type(array_type):
    """The scalar type at the bottom of a (possibly nested) ctypes array type."""
    while hasattr(array_type, "_length_"):
        array_type = array_type._type_
    return array_type


def _array_view(record, name):
    numpy = _arrays.numpy_module("array fields of records")
    view = numpy.ctypeslib.as_array(getattr(record, name))
    shape = _FIELD_SHAPES.get(name)
    return view.reshape(shape) if shape else view


def _assign_array(record, name, value):
    numpy = _arrays.numpy_module("array fields of records")
    view = _array_view(record, name)
    dtype = view.dtype
    values = numpy.asarray(value)
    if values.size != view.size:
        raise ValueError("%s holds %d values (shape %s); got %d (shape %s)"
                         % (name, view.size, view.shape, values.size, values.shape))
    if numpy.issubdtype(dtype, numpy.integer):
        if values.size and not numpy.issubdtype(values.dtype, numpy.integer):
            if not numpy.all(numpy.mod(values, 1) == 0):
                raise ValueError("%s holds integers; got non-integral values" % name)
        limits = numpy.iinfo(dtype)
        if values.size and (values.min() < limits.min or values.max() > limits.max):
            raise ValueError("%s holds %s values; got values out of range" % (name, dtype))
    view[...] = values.reshape(view.shape).astype(dtype)


def _assign_scalar(record, name, ctype, value):
    if ctype is ctypes.c_float:
        setattr(record, name, float(value))
        return
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s is an integer field; got %r" % (name, value))
    setattr(record, name, int(value))


class _RecordWrapper:
    """Field access by name over one ctypes record that the wrapper owns or shares."""

    record_type = None
    _nested = {}

    def __init__(self, record=None, **fields):
        """Wrap ``record`` (shared, not copied) or a new all-zero record, then set ``fields`` by name."""
        if record is None:
            record = self.record_type()
        elif not isinstance(record, self.record_type):
            raise TypeError("record must be a %s, not %s" % (self.record_type.__name__, type(record).__name__))
        object.__setattr__(self, "record", record)
        for name, value in fields.items():
            if name not in self.field_names():
                raise TypeError("%s has no field %r; fields: %s"
                                % (type(self).__name__, name, ", ".join(self.field_names())))
            setattr(self, name, value)

    @classmethod
    def field_names(cls):
        """The record's field names in header order."""
        return [name for name, _ in cls.record_type._fields_]

    def __getattr__(self, name):
        fields = dict(self.record_type._fields_)
        if name not in fields:
            raise AttributeError("%s has no field %r" % (type(self).__name__, name))
        ctype = fields[name]
        if name in self._nested:
            return self._nested[name](getattr(self.record, name))
        if ctype in _SCALAR_TYPES:
            return getattr(self.record, name)
        return _array_view(self.record, name)

    def __setattr__(self, name, value):
        fields = dict(self.record_type._fields_)
        if name not in fields:
            raise AttributeError("%s has no field %r; fields: %s"
                                 % (type(self).__name__, name, ", ".join(self.field_names())))
        ctype = fields[name]
        if name in self._nested:
            self._nested[name](getattr(self.record, name)).assign(value)
        elif ctype in _SCALAR_TYPES:
            _assign_scalar(self.record, name, ctype, value)
        else:
            _assign_array(self.record, name, value)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self.field_names()))

    def to_bytes(self):
        """The record as bytes, exactly as laid out in the public header."""
        return ctypes.string_at(ctypes.addressof(self.record), ctypes.sizeof(self.record))

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return self.to_bytes() == other.to_bytes()

    __hash__ = None

    def __repr__(self):
        return "<%s %s, %d bytes>" % (type(self).__name__, self.record_type.__name__,
                                       ctypes.sizeof(self.record_type))


class Conditions(_RecordWrapper):
    """A ConditionSet: ``cond0``, ``cond1``, ``cond2`` and two reserved words.

    Assign a field of this type from three numbers (the reserved words become
    zero, as the library does when it builds a set), from a mapping of field
    names, or from another ConditionSet.
    """

    record_type = ConditionSet

    def values(self):
        """The three condition values as a tuple (cond0, cond1, cond2)."""
        return (self.record.cond0, self.record.cond1, self.record.cond2)

    def assign(self, value):
        """Replace the set from three numbers, a mapping or a ConditionSet."""
        if isinstance(value, (ConditionSet, Conditions)):
            source = value.record if isinstance(value, Conditions) else value
            ctypes.memmove(ctypes.addressof(self.record), ctypes.addressof(source), ctypes.sizeof(ConditionSet))
        elif hasattr(value, "items"):
            for name, entry in value.items():
                setattr(self, name, entry)
        else:
            entries = [float(entry) for entry in value]
            if len(entries) != 3:
                raise ValueError("a condition set takes 3 values (cond0, cond1, cond2), not %d" % len(entries))
            self.record.cond0, self.record.cond1, self.record.cond2 = entries
            self.record.reserved[0] = self.record.reserved[1] = 0


class SignalBlock(_RecordWrapper):
    """A RawSignalBlock: 128 ``pixels``, three ``conditions``, a ``reserved`` word.

    Assign a block from 128 pixel values (conditions unchanged), from a pair
    ``(pixels, conditions)``, from a mapping of field names or from another
    RawSignalBlock.
    """

    record_type = RawSignalBlock

    def assign(self, value):
        """Replace the block's contents as the class describes."""
        if isinstance(value, (RawSignalBlock, SignalBlock)):
            source = value.record if isinstance(value, SignalBlock) else value
            ctypes.memmove(ctypes.addressof(self.record), ctypes.addressof(source), ctypes.sizeof(RawSignalBlock))
        elif hasattr(value, "items"):
            for name, entry in value.items():
                setattr(self, name, entry)
        elif isinstance(value, tuple) and len(value) == 2:
            self.pixels, self.conditions = value
        else:
            self.pixels = value


class _HostRecordFile(_RecordWrapper):
    """A record that the host keeps as a file of exactly one record."""

    #: What the record is called in messages.
    kind = "record"

    @classmethod
    def from_bytes(cls, data):
        """Build the record from exactly one record's bytes.

        Raises:
            RecordFileError: the data do not have the record's size.
        """
        size = ctypes.sizeof(cls.record_type)
        data = bytes(data)
        if len(data) != size:
            raise RecordFileError("%s data hold exactly %d bytes (one %s), not %d"
                                  % (cls.kind, size, cls.record_type.__name__, len(data)))
        return cls(cls.record_type.from_buffer_copy(data))

    @classmethod
    def load(cls, path):
        """Read a record file and check it as the command-line tool does.

        Raises:
            RecordFileError: the file does not hold exactly one record, is not
                a regular file, or (an instrument record) its pixel
                wavelengths are not plausible and strictly increasing.
            OSError: the file does not exist.
        """
        path = os.fspath(path)
        os.stat(path)
        record = cls.record_type()
        status, message = _host.read_record(path, cls.host_kind, record)
        if status != _host.OK:
            raise RecordFileError(message)
        return cls(record)

    def save(self, path):
        """Write the record file: exactly the record's bytes, nothing else.

        The file is replaced as the command-line tool replaces its calibration:
        the bytes go to an unnamed new file in the same folder, flushed to
        disk, named ``.NAME.spektrel-update-XXXXXX`` only just before it is
        renamed over the old one, and the folder is flushed. A crash leaves
        the old record or the new one, never a mixture. The file keeps its
        owner, group and mode; a symbolic link is followed and stays a link.

        Raises:
            RecordWriteError: the file was not replaced, and is unchanged: it
                is read-only, has more than one hard link, is not a regular
                file, has an owner this process cannot give a new file, or
                the write failed (a full disk). The message is the tool's.
        """
        path = os.fspath(path)
        status, message = _host.write_record(path, self.host_kind, self.record)
        if status == _host.WARNING:
            warnings.warn(message, RuntimeWarning, stacklevel=2)
        elif status != _host.OK:
            raise RecordWriteError(message)

    @staticmethod
    def unfinished_writes(path):
        """The temporaries that saves (or the tool's updates) of this file left beside it when they were
        killed before the rename (SIGKILL, a power cut), by path: ``.NAME.spektrel-update-XXXXXX``. The file
        itself is whole; they are not needed, but are never deleted here, since one may belong to a save
        running right now."""
        return _host.unfinished_writes(os.fspath(path))

    def copy(self):
        """An independent copy of the record."""
        return type(self).from_bytes(self.to_bytes())


class Instrument(_HostRecordFile):
    """The instrument's characterisation record (InstrumentRecord, 42264 bytes).

    Fields (header names): ``driftScale`` (float), ``pixelWavelength`` (128 nm,
    strictly increasing), ``linearCoefficients`` (4 x 128: rows K0..K3),
    ``cubicCoefficients`` (4 x 128: rows L0..L3), ``driftReference`` (float),
    ``pixelGain`` (128), ``interleaveMatrix`` (128 x 64, row r mixes output
    pixel r from the input pixels of its parity), and the host's byte regions
    ``reserved0`` ... ``reserved5``, kept byte for byte.

    >>> instrument = Instrument(pixelWavelength=numpy.linspace(350, 740, 128))   # doctest: +SKIP
    >>> instrument.save("instrument.bin")                                          # doctest: +SKIP
    """

    record_type = InstrumentRecord
    kind = "instrument record"
    host_kind = _host.INSTRUMENT_RECORD

    def check(self, name="the instrument record"):
        """Check the pixel wavelengths as :meth:`load` does; raise RecordFileError naming ``name``."""
        status, message = _host.check_record(self.host_kind, self.record, name)
        if status != _host.OK:
            raise RecordFileError(message)


class Calibration(_HostRecordFile):
    """The calibration record (CalibrationData, 9360 bytes).

    Fields (header names): ``flags`` (bits 0x1 and 0x4 required),
    ``bandIndex`` (i0, i1, i2, i3), ``wavelengthOffset``, ``wavelengthShift``
    (nm), ``referenceSignal1``/``2`` (128), ``referenceConditions1``/``2`` and
    ``measuredConditions1``/``2`` (:class:`Conditions`), ``bandCoefficient1``/``2``,
    ``driftCoefficient``, ``signalOffset1``/``2``, ``compensatedOffset1``/``2``
    (128 each) and the host's regions ``reserved0`` ... ``reserved2``.

    The library writes the measured conditions and the compensated offsets;
    :func:`spektrel.pre_radiance_factor` returns the updated record.
    """

    record_type = CalibrationData
    kind = "calibration record"
    host_kind = _host.CALIBRATION_RECORD
    _nested = {
        "referenceConditions1": Conditions,
        "referenceConditions2": Conditions,
        "measuredConditions1": Conditions,
        "measuredConditions2": Conditions,
    }


class RawSignal(_HostRecordFile):
    """The three raw readings of one measurement (RawSignalRecord, 1584 bytes).

    Fields: ``dark``, ``signal1``, ``signal2``, each a :class:`SignalBlock`
    with ``pixels`` (128), ``conditions`` (cond0, cond1, cond2) and a
    ``reserved`` word the library never reads.

    >>> raw = RawSignal(dark=numpy.zeros(128),                                    # doctest: +SKIP
    ...                 signal1=(pixels1, (11000, 11000, 11000)),
    ...                 signal2={"pixels": pixels2, "conditions": (11000, 11000, 11000)})
    """

    record_type = RawSignalRecord
    kind = "raw signal record"
    host_kind = _host.RAW_RECORD
    _nested = {"dark": SignalBlock, "signal1": SignalBlock, "signal2": SignalBlock}
