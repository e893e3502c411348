"""The records that cross the library boundary, as ``ctypes`` structures.

Every structure mirrors ``include/spektrel.h`` field for field: the same
names, the same order, the same array sizes. All records are packed runs of
32-bit words (plus byte arrays for the regions the host owns), so the natural
``ctypes`` alignment reproduces the C layout on every supported target. The
sizes are checked when this module is imported: a mismatch means the binding
would hand the library a record with fields in the wrong place, and that must
never get as far as a call.
"""

import ctypes

from . import _interface

__all__ = [
    "SPECTRUM_BANDS",
    "GRID_POINTS",
    "ILLUMINANT_SAMPLES",
    "PIXELS",
    "NO_VALUE",
    "Spectrum36",
    "IlluminantSpd",
    "ColorRequest",
    "IndexRequest",
    "ObserverOrBrightness",
    "LabColor",
    "DeltaEFactors",
    "DeltaEResult",
    "DensityResult",
    "ConditionSet",
    "RawSignalBlock",
    "RawSignalRecord",
    "InstrumentRecord",
    "CalibrationData",
    "PreRadFactorResult",
    "RECORD_SIZES",
]

#: Bands of a spectrum: 380, 390, ..., 730 nm.
SPECTRUM_BANDS = _interface.SIZES["SPEKTREL_SPECTRUM_BANDS"]
#: Points of the pre-radiance factor grid: 360, 370, ..., 730 nm.
GRID_POINTS = _interface.SIZES["SPEKTREL_GRID_POINTS"]
#: Samples of an illuminant record: 300, 305, ..., 780 nm.
ILLUMINANT_SAMPLES = _interface.SIZES["SPEKTREL_ILLUMINANT_SAMPLES"]
#: Pixels of the spectral sensor.
PIXELS = _interface.SIZES["SPEKTREL_PIXELS"]

#: The largest finite single-precision value, which the library writes where
#: a density or a colour temperature has no value. Written here as the exact
#: double that a ``c_float`` holding it reads back as.
NO_VALUE = ctypes.c_float(3.4028235e38).value

#: One spectrum of 36 single-precision values.
Spectrum36 = ctypes.c_float * SPECTRUM_BANDS


class IlluminantSpd(ctypes.Structure):
    """A relative spectral power distribution at 300, 305, ..., 780 nm.

    Fields: ``id`` (IlluminantId, int32), ``power`` (97 floats).
    """

    _fields_ = [
        ("id", ctypes.c_int32),
        ("power", ctypes.c_float * ILLUMINANT_SAMPLES),
    ]


class ColorRequest(ctypes.Structure):
    """A colour request: the caller fills the selectors, the library the values.

    Fields: ``colorSpace``, ``observer``, ``illuminant`` (int32 selectors) and
    ``value1``, ``value2``, ``value3`` (float results).
    """

    _fields_ = [
        ("colorSpace", ctypes.c_int32),
        ("observer", ctypes.c_int32),
        ("illuminant", ctypes.c_int32),
        ("value1", ctypes.c_float),
        ("value2", ctypes.c_float),
        ("value3", ctypes.c_float),
    ]


class ObserverOrBrightness(ctypes.Union):
    """First word of an IndexRequest: observer in (whiteness), brightness out."""

    _fields_ = [
        ("observer", ctypes.c_int32),
        ("brightness", ctypes.c_float),
    ]


class IndexRequest(ctypes.Structure):
    """An index request.

    The first word (``observerOrBrightness``) is read as the observer by the
    whiteness and overwritten with the brightness (a float) by the brightness
    index. ``illuminant`` selects C, D50 or D65 for the whiteness;
    ``whiteness`` and ``tint`` receive CIE W and T.
    """

    _fields_ = [
        ("observerOrBrightness", ObserverOrBrightness),
        ("illuminant", ctypes.c_int32),
        ("whiteness", ctypes.c_float),
        ("tint", ctypes.c_float),
    ]


class LabColor(ctypes.Structure):
    """A CIELAB colour: ``L``, ``a``, ``b``."""

    _fields_ = [
        ("L", ctypes.c_float),
        ("a", ctypes.c_float),
        ("b", ctypes.c_float),
    ]


class DeltaEFactors(ctypes.Structure):
    """Parametric factors: kL, kC, kH (CIE94, CIEDE2000) or l, c (CMC)."""

    _fields_ = [
        ("kL", ctypes.c_float),
        ("kC", ctypes.c_float),
        ("kH", ctypes.c_float),
    ]


class DeltaEResult(ctypes.Structure):
    """A colour difference ``dE`` and its CIELAB components ``dL``, ``da``, ``db``."""

    _fields_ = [
        ("dE", ctypes.c_float),
        ("dL", ctypes.c_float),
        ("da", ctypes.c_float),
        ("db", ctypes.c_float),
    ]


class DensityResult(ctypes.Structure):
    """Four reflection densities: ``red``, ``green``, ``blue``, ``visual``."""

    _fields_ = [
        ("red", ctypes.c_float),
        ("green", ctypes.c_float),
        ("blue", ctypes.c_float),
        ("visual", ctypes.c_float),
    ]


class ConditionSet(ctypes.Structure):
    """Three measurement-condition values and two reserved words."""

    _fields_ = [
        ("cond0", ctypes.c_float),
        ("cond1", ctypes.c_float),
        ("cond2", ctypes.c_float),
        ("reserved", ctypes.c_uint32 * 2),
    ]


class RawSignalBlock(ctypes.Structure):
    """One raw sensor reading: 128 ``pixels``, three ``conditions``, a reserved word."""

    _fields_ = [
        ("pixels", ctypes.c_float * PIXELS),
        ("conditions", ctypes.c_float * 3),
        ("reserved", ctypes.c_uint32),
    ]


class RawSignalRecord(ctypes.Structure):
    """The three raw readings of one measurement: ``dark``, ``signal1``, ``signal2``."""

    _fields_ = [
        ("dark", RawSignalBlock),
        ("signal1", RawSignalBlock),
        ("signal2", RawSignalBlock),
    ]


class InstrumentRecord(ctypes.Structure):
    """The instrument's characterisation record (42264 bytes).

    The ``reserved*`` byte regions belong to the host; the library never
    touches them, and a record file keeps them byte for byte.
    """

    _fields_ = [
        ("reserved0", ctypes.c_uint8 * 36),
        ("driftScale", ctypes.c_float),
        ("reserved1", ctypes.c_uint8 * 184),
        ("pixelWavelength", ctypes.c_float * PIXELS),
        ("reserved2", ctypes.c_uint8 * 3100),
        ("linearCoefficients", (ctypes.c_float * PIXELS) * 4),
        ("cubicCoefficients", (ctypes.c_float * PIXELS) * 4),
        ("reserved3", ctypes.c_uint8 * 12),
        ("driftReference", ctypes.c_float),
        ("reserved4", ctypes.c_uint8 * 1032),
        ("pixelGain", ctypes.c_float * PIXELS),
        ("reserved5", ctypes.c_uint8 * 4),
        ("interleaveMatrix", ctypes.c_float * (PIXELS * 64)),
    ]


class CalibrationData(ctypes.Structure):
    """The calibration record (9360 bytes), read and partly written by the library."""

    _fields_ = [
        ("flags", ctypes.c_int32),
        ("bandIndex", ctypes.c_int32 * 4),
        ("wavelengthOffset", ctypes.c_float),
        ("wavelengthShift", ctypes.c_float),
        ("reserved0", ctypes.c_uint8 * 4112),
        ("referenceSignal1", ctypes.c_float * PIXELS),
        ("referenceSignal2", ctypes.c_float * PIXELS),
        ("reserved1", ctypes.c_uint8 * 20),
        ("referenceConditions1", ConditionSet),
        ("referenceConditions2", ConditionSet),
        ("measuredConditions1", ConditionSet),
        ("measuredConditions2", ConditionSet),
        ("bandCoefficient1", ctypes.c_float * PIXELS),
        ("bandCoefficient2", ctypes.c_float * PIXELS),
        ("driftCoefficient", ctypes.c_float * PIXELS),
        ("signalOffset1", ctypes.c_float * PIXELS),
        ("signalOffset2", ctypes.c_float * PIXELS),
        ("reserved2", ctypes.c_uint8 * 512),
        ("compensatedOffset1", ctypes.c_float * PIXELS),
        ("compensatedOffset2", ctypes.c_float * PIXELS),
    ]


class PreRadFactorResult(ctypes.Structure):
    """Pre-radiance factors and compensated references on 360, 370, ..., 730 nm."""

    _fields_ = [
        ("preRadFactor1", ctypes.c_float * GRID_POINTS),
        ("preRadFactor2", ctypes.c_float * GRID_POINTS),
        ("reference1", ctypes.c_float * GRID_POINTS),
        ("reference2", ctypes.c_float * GRID_POINTS),
    ]


#: The byte size of every record as the interface description fixes it. The
#: library has no export that reports sizes, so these numbers are the contract.
RECORD_SIZES = {
    record: _interface.RECORD_SIZES[record.__name__]
    for record in (IlluminantSpd, ColorRequest, IndexRequest, LabColor, DeltaEFactors, DeltaEResult,
                   DensityResult, ConditionSet, RawSignalBlock, RawSignalRecord, InstrumentRecord,
                   CalibrationData, PreRadFactorResult)
}


def _check_record_sizes():
    """Refuse to import when a structure does not have its header size."""
    wrong = [
        "%s is %d bytes, the header fixes %d" % (record.__name__, ctypes.sizeof(record), size)
        for record, size in RECORD_SIZES.items()
        if ctypes.sizeof(record) != size
    ]
    spectrum_size = _interface.RECORD_SIZES["Spectrum36"]
    if ctypes.sizeof(Spectrum36) != spectrum_size:
        wrong.append("Spectrum36 is %d bytes, the header fixes %d" % (ctypes.sizeof(Spectrum36), spectrum_size))
    if wrong:
        raise ImportError("spektrel record layout does not match the library: " + "; ".join(wrong))


_check_record_sizes()
