"""The host's binary records: instrument, calibration and raw readings.

Each class wraps one ``ctypes`` record of :mod:`spektrel.records` and lets a
caller fill it by field name from numpy arrays, read it back as numpy views
and store it as a record file.

Record file format (shared with the command-line tool): a file holds exactly
one record, byte for byte as laid out in ``include/spektrel.h``, in the host's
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
import secrets

from . import _arrays
from .errors import RecordFileError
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
        """Read a record file.

        Raises:
            RecordFileError: the file does not hold exactly one record.
            OSError: the file cannot be read.
        """
        size = ctypes.sizeof(cls.record_type)
        with open(path, "rb") as stream:
            actual = os.fstat(stream.fileno()).st_size
            # Read one byte more than a record, so that a file that grows or
            # reports a wrong size is still caught without reading it whole.
            data = stream.read(size + 1)
        if actual != size or len(data) != size:
            raise RecordFileError("%s: a %s file holds exactly %d bytes (one %s), this one has %d"
                                  % (os.fspath(path), cls.kind, size, cls.record_type.__name__,
                                     max(actual, len(data))))
        return cls(cls.record_type.from_buffer_copy(data))

    def save(self, path):
        """Write the record file: exactly the record's bytes, nothing else.

        An existing file is replaced atomically: the bytes go to a new file
        in the same folder, are flushed to disk, and the new file is renamed
        over the old one. A crash leaves the old record or the new one, never
        a mixture, which matters for a calibration record the host updates
        after every measurement.
        """
        path = os.fspath(path)
        folder = os.path.dirname(os.path.abspath(path))
        temporary = os.path.join(folder, ".%s.%d.%s.tmp" % (os.path.basename(path), os.getpid(),
                                                            secrets.token_hex(4)))
        # O_EXCL: never write through a file or link that is already there.
        descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_BINARY", 0), 0o666)
        try:
            with os.fdopen(descriptor, "wb") as stream:
                stream.write(self.to_bytes())
                stream.flush()
                os.fsync(stream.fileno())
            os.replace(temporary, path)
        except BaseException:
            try:
                os.unlink(temporary)
            except OSError:
                pass
            raise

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
    _nested = {"dark": SignalBlock, "signal1": SignalBlock, "signal2": SignalBlock}
