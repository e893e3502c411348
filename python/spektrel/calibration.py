"""From raw sensor readings to the virtual radiance factor.

:func:`pre_radiance_factor` runs the library's raw signal pipeline on one
measurement (dark reading and two readings under the two measurement
conditions) with the host's instrument and calibration records.
:func:`virtual_radiance_factor` turns its result into the radiance factor the
sample would show under a chosen illuminant, a 36-band spectrum that the
colour functions take directly.

Both need numpy. Both write or read process-wide state of the library (the
pipeline's working arrays, the illuminant registry, the user illuminant), so
the binding serialises them against each other and against every call that
uses the user illuminant.
"""

import ctypes

from . import _arrays
from ._library import library, state_lock
from .errors import raise_for_code, error_class
from .host_records import Calibration, Instrument, RawSignal
from .records import (
    GRID_POINTS,
    SPECTRUM_BANDS,
    CalibrationData,
    InstrumentRecord,
    PreRadFactorResult,
    RawSignalRecord,
)
from .color import _require_user_illuminant
from .selectors import illuminant_id

__all__ = [
    "GRID_WAVELENGTHS",
    "SPECTRUM_WAVELENGTHS",
    "PreRadFactor",
    "pre_radiance_factor",
    "virtual_radiance_factor",
    "load_illuminant_table",
]

#: Wavelengths of the pre-radiance factor grid in nm: 360, 370, ..., 730.
GRID_WAVELENGTHS = tuple(range(360, 731, 10))
#: Wavelengths of a spectrum in nm: 380, 390, ..., 730.
SPECTRUM_WAVELENGTHS = tuple(range(380, 731, 10))

_PRE_RAD_FIELDS = ("preRadFactor1", "preRadFactor2", "reference1", "reference2")

_registry_loaded = False


def load_illuminant_table():
    """Point the library's illuminant registry at its built-in table.

    :func:`virtual_radiance_factor` does this itself before its first call;
    calling it again changes nothing.
    """
    global _registry_loaded
    with state_lock:
        code = library()._LoadIlluminantTable()
        raise_for_code(code, "_LoadIlluminantTable")
        _registry_loaded = True


class PreRadFactor:
    """The result of :func:`pre_radiance_factor` (a PreRadFactorResult).

    Attributes ``preRadFactor1``, ``preRadFactor2`` (the sample's pre-radiance
    factors under conditions 1 and 2) and ``reference1``, ``reference2`` (the
    compensated reference signals) are read-only float32 arrays of 38 values
    on :data:`GRID_WAVELENGTHS`, exactly as the library wrote them. ``record``
    is the ctypes record itself.

    Build one from arrays with ``PreRadFactor.from_arrays(...)`` or from a
    (4, 38) array with ``PreRadFactor.from_array(...)``.
    """

    wavelengths = GRID_WAVELENGTHS

    def __init__(self, record=None):
        if record is None:
            record = PreRadFactorResult()
        elif not isinstance(record, PreRadFactorResult):
            raise TypeError("record must be a PreRadFactorResult, not %s" % type(record).__name__)
        self.record = record

    def _view(self, name):
        numpy = _arrays.numpy_module("pre-radiance factors")
        view = numpy.ctypeslib.as_array(getattr(self.record, name))
        view.flags.writeable = False
        return view

    @property
    def preRadFactor1(self):
        """Pre-radiance factor of condition 1 (38 values, 360 to 730 nm)."""
        return self._view("preRadFactor1")

    @property
    def preRadFactor2(self):
        """Pre-radiance factor of condition 2 (38 values, 360 to 730 nm)."""
        return self._view("preRadFactor2")

    @property
    def reference1(self):
        """Compensated reference signal of condition 1 (38 values)."""
        return self._view("reference1")

    @property
    def reference2(self):
        """Compensated reference signal of condition 2 (38 values)."""
        return self._view("reference2")

    def as_array(self):
        """A (4, 38) float32 copy: preRadFactor1, preRadFactor2, reference1, reference2."""
        numpy = _arrays.numpy_module("pre-radiance factors")
        return numpy.stack([self._view(name) for name in _PRE_RAD_FIELDS]).copy()

    @classmethod
    def from_array(cls, array):
        """Build from a (4, 38) array in the order of :meth:`as_array`."""
        numpy = _arrays.numpy_module("pre-radiance factors")
        values = numpy.ascontiguousarray(numpy.asarray(array, dtype=numpy.float32))
        if values.shape != (4, GRID_POINTS):
            raise ValueError("a pre-radiance factor array has shape (4, 38), not %s" % (values.shape,))
        record = PreRadFactorResult.from_buffer_copy(values.tobytes())
        return cls(record)

    @classmethod
    def from_arrays(cls, preRadFactor1, preRadFactor2, reference1, reference2):
        """Build from the four arrays of 38 values."""
        numpy = _arrays.numpy_module("pre-radiance factors")
        return cls.from_array(numpy.stack([numpy.asarray(part, dtype=numpy.float32).reshape(-1)
                                           for part in (preRadFactor1, preRadFactor2, reference1, reference2)]))

    def __repr__(self):
        return "<PreRadFactor 4 x 38 values, 360 to 730 nm>"


def _record_of(value, wrapper, record_type, what):
    if isinstance(value, wrapper):
        return value.record
    if isinstance(value, record_type):
        return value
    raise TypeError("%s must be a %s or a %s, not %s"
                    % (what, wrapper.__name__, record_type.__name__, type(value).__name__))


def pre_radiance_factor(raw, instrument, calibration):
    """Pre-radiance factors and compensated references of one measurement.

    Args:
        raw: a :class:`RawSignal` (or RawSignalRecord): the dark reading and
            the readings under conditions 1 and 2.
        instrument: an :class:`Instrument` (or InstrumentRecord).
        calibration: a :class:`Calibration` (or CalibrationData). It is not
            changed: the library works on a copy.

    Returns:
        ``(result, updated)``: a :class:`PreRadFactor` and a new
        :class:`Calibration` that holds what the library wrote into the record
        (the measured conditions and the compensated offsets). The host keeps
        the updated record.

    Raises:
        CalibrationFlagsError, DifferenceBandError, ReferenceCompensationError,
        RatioError, ...: a :class:`CalibError` for the failing stage; its
        ``result`` is the updated calibration record as far as the library
        wrote it before the failure.
    """
    raw_record = _record_of(raw, RawSignal, RawSignalRecord, "raw")
    instrument_record = _record_of(instrument, Instrument, InstrumentRecord, "instrument")
    calibration_record = _record_of(calibration, Calibration, CalibrationData, "calibration")
    updated = Calibration(CalibrationData.from_buffer_copy(calibration_record))
    output = PreRadFactorResult()
    with state_lock:
        code = library()._CalcPreRadFactor(
            ctypes.addressof(raw_record),
            ctypes.addressof(instrument_record),
            ctypes.addressof(updated.record),
            ctypes.addressof(output),
        )
    raise_for_code(code, "_CalcPreRadFactor", result=updated)
    return PreRadFactor(output), updated


def _pre_rad_batch(pre):
    """One PreRadFactorResult's address, or a batch of (..., 4, 38) arrays."""
    if isinstance(pre, PreRadFactor):
        pre = pre.record
    if isinstance(pre, PreRadFactorResult):
        return _arrays.Batch(pre, ctypes.addressof(pre), 1, 4 * GRID_POINTS, ())
    numpy = _arrays.numpy_module("pre-radiance factors given as arrays")
    values = numpy.asarray(pre, dtype=numpy.float32)
    if values.ndim < 2 or values.shape[-2:] != (4, GRID_POINTS):
        raise ValueError("pre-radiance factors have shape (..., 4, 38), not %s" % (values.shape,))
    return _arrays.as_batch(values.reshape(values.shape[:-2] + (4 * GRID_POINTS,)),
                            4 * GRID_POINTS, "pre-radiance factors")


def virtual_radiance_factor(pre, illuminant, errors="raise"):
    """Radiance factor of a measured sample under a tabulated illuminant.

    Blends the two measured pre-radiance factors with weights from the
    built-in fluorescent reference model, so that a fluorescent sample's
    radiance factor under ``illuminant`` is estimated. Values below -0.02
    are raised to -0.02 (a NaN stays), and the 730 nm value is always the
    straight-line extrapolation from 710 and 720 nm. The illuminant registry
    is loaded automatically before the first call.

    Args:
        pre: a :class:`PreRadFactor` (or PreRadFactorResult), or an array of
            shape (..., 4, 38) in the order of :meth:`PreRadFactor.as_array`.
        illuminant: a name (A, C, D50, D65, ..., USER, A-UV) or an integer id
            of the library's illuminant table.
        errors: ``"raise"`` or ``"nan"`` for arrays of results.

    Returns:
        float64 array of 36 values (380 to 730 nm), or (..., 36) for an
        array input: a spectrum for :func:`spektrel.spectrum_to_color`.

    Raises:
        IlluminantError: the id is not in the library's illuminant table
            (the light-source ids 240 and 241 included).
        FluorescenceError: a fluorescence step had no input (not raised for
            records built by this binding).
        UserIlluminantNotRegisteredError: ``"USER"`` before
            :func:`spektrel.register_user_illuminant`.
    """
    if errors not in ("raise", "nan"):
        raise ValueError("errors must be 'raise' or 'nan', not %r" % (errors,))
    illuminant = illuminant_id(illuminant)
    _require_user_illuminant(illuminant, "virtual_radiance_factor")
    numpy = _arrays.numpy_module("radiance factors")
    batch = _pre_rad_batch(pre)
    function = library()._CalcVirRadianceFactor
    out = numpy.empty((batch.count, SPECTRUM_BANDS), dtype=numpy.float32)
    out_address = out.ctypes.data
    failed = numpy.zeros(batch.count, dtype=bool)
    with state_lock:
        if not _registry_loaded:
            load_illuminant_table()
        for item in range(batch.count):
            code = function(batch.address(item), out_address + item * SPECTRUM_BANDS * 4, illuminant)
            if code:
                if errors == "raise":
                    position = None if batch.single else _arrays.positions(batch.shape, item)
                    raise error_class(code)(code, "_CalcVirRadianceFactor", position)
                failed[item] = True
    result = out.astype(numpy.float64)
    result[failed] = numpy.nan
    return result.reshape(batch.shape + (SPECTRUM_BANDS,))
