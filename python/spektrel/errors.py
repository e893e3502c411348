"""Result codes of the library as Python exceptions.

Every export but ``_SetVfsThreshold`` returns a result code: 0 for success,
1xx for the calibration and radiance-factor side (``eCALIB_ERROR_TYPES``),
2xx for the colour side (``eCALCOLOR_ERROR_TYPES``). The binding turns every
non-zero code into an instance of one class below, so that a caller can catch
one situation (``except spektrel.ConversionError``), one side
(``except spektrel.CalibError``) or everything (``except spektrel.SpektrelError``).
"""

__all__ = [
    "RESULT_OK",
    "SpektrelError",
    "CalibError",
    "ColorError",
    "SignalCopyError",
    "IlluminantError",
    "CalibrationFlagsError",
    "OutputError",
    "DarkSubtractionError",
    "DifferenceBandError",
    "ReferenceCompensationError",
    "RatioError",
    "FluorescenceError",
    "CalculationError",
    "ArgumentError",
    "DensityError",
    "ConversionError",
    "IndexUnavailableError",
    "UnsupportedError",
    "LibraryNotFoundError",
    "RecordFileError",
    "RecordWriteError",
    "CODE_NAMES",
    "error_class",
    "code_name",
]

from . import _interface

RESULT_OK = 0

# Name and text of every result code, from the interface description.
_CODE_ENTRIES = {code: (name, text) for code, name, text in _interface.RESULT_CODES}


class SpektrelError(Exception):
    """A non-zero result code from the library.

    Attributes:
        code: the integer result code the export returned.
        name: the code's name in the public header, e.g. ``"CALCOLOR_ERR_ARGUMENT"``
            (``"UNKNOWN"`` for a code the header does not list).
        function: the export that returned it, e.g. ``"_SpectrumToColor"``.
        position: for calls on many spectra, the index (a tuple) of the entry
            that failed; ``None`` for a single value.
        result: what the library delivered despite the failure, where that is
            meaningful (the other channels of a density, the updated
            calibration record of a failed pre-radiance factor); else ``None``.
    """

    #: The code this class stands for; None on the two base classes.
    code_value = None
    #: What the code means, for the message (the description's text of the code).
    meaning = "unknown result code"

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        if cls.code_value is not None:
            cls.meaning = _CODE_ENTRIES[cls.code_value][1]

    def __init__(self, code, function=None, position=None, result=None):
        self.code = int(code)
        self.name = code_name(self.code)
        self.function = function
        self.position = position
        self.result = result
        super().__init__(self._message())

    def _message(self):
        where = self.function or "spektrel"
        text = "%s returned %d (%s): %s" % (where, self.code, self.name, self.meaning)
        if self.position is not None:
            text += " at position %s" % (self.position,)
        return text

    def __reduce__(self):
        return (type(self), (self.code, self.function, self.position, self.result))


class CalibError(SpektrelError):
    """A code of ``eCALIB_ERROR_TYPES`` (1xx): calibration and radiance factor."""


class ColorError(SpektrelError):
    """A code of ``eCALCOLOR_ERROR_TYPES`` (2xx): colour calculation."""


class SignalCopyError(CalibError):
    """103 ``CALIB_ERR_SIGNAL_COPY``: a measurement signal could not be copied."""

    code_value = 103


class IlluminantError(CalibError):
    """104 ``CALIB_ERR_ILLUMINANT``: the illuminant id is not in the registry."""

    code_value = 104


class CalibrationFlagsError(CalibError):
    """106 ``CALIB_ERR_CALIBRATION_FLAGS``: the calibration flags lack bit 0x1 or 0x4."""

    code_value = 106


class OutputError(CalibError):
    """109 ``CALIB_ERR_OUTPUT``: the output record or the pixel wavelengths are missing."""

    code_value = 109


class DarkSubtractionError(CalibError):
    """119 ``CALIB_ERR_DARK_SUBTRACTION``: the dark subtraction failed."""

    code_value = 119


class DifferenceBandError(CalibError):
    """120 ``CALIB_ERR_DIFFERENCE_BAND``: band indices not 0 <= i0 < i1 < i2 < i3 <= 127."""

    code_value = 120


class ReferenceCompensationError(CalibError):
    """123 ``CALIB_ERR_REFERENCE_COMPENSATION``: a condition polynomial is not above 0."""

    code_value = 123


class RatioError(CalibError):
    """124 ``CALIB_ERR_RATIO``: a zero drift divisor or a failed resampling."""

    code_value = 124


class FluorescenceError(CalibError):
    """126 ``CALIB_ERR_FLUORESCENCE``: a step of the fluorescence model had no input."""

    code_value = 126


class CalculationError(ColorError):
    """201 ``CALCOLOR_ERR_CALCULATION``: no weighting table, a failed sum, a CMC weight below 1e-37."""

    code_value = 201


class ArgumentError(ColorError, ValueError):
    """204 ``CALCOLOR_ERR_ARGUMENT``: a null pointer or a selector out of range.

    Also a ``ValueError``: it always means that an argument was not acceptable.
    """

    code_value = 204


class DensityError(ColorError):
    """207 ``CALCOLOR_ERR_DENSITY``: a filter sum was not positive.

    The other channels are valid: ``result`` holds the four densities with NaN
    in the failed channels. ``density(..., partial=True)`` returns that result
    instead of raising.
    """

    code_value = 207


class ConversionError(ColorError):
    """208 ``CALCOLOR_ERR_CONVERSION``: a colour-space conversion had no result."""

    code_value = 208


class IndexUnavailableError(ColorError):
    """209 ``CALCOLOR_ERR_INDEX``: whiteness and tint cannot be given.

    The colour behind them failed, the illuminant is not C, D50 or D65, or the
    sample lies outside the range of validity of the CIE whiteness formula.
    """

    code_value = 209


class UnsupportedError(ColorError):
    """212 ``CALCOLOR_ERR_UNSUPPORTED``: colour space 5, or a user illuminant id other than 14."""

    code_value = 212


class LibraryNotFoundError(ImportError):
    """The shared library could not be found or loaded.

    ``places`` lists every place that was looked at, each with the reason it
    was not used.
    """

    def __init__(self, message, places=()):
        self.places = list(places)
        super().__init__(message)


class RecordFileError(ValueError):
    """A record file does not hold exactly one record of the expected size, or
    holds one that cannot be right (an instrument record whose pixel
    wavelengths are not plausible and increasing)."""


class RecordWriteError(OSError):
    """A record file was not written: the host layer refused to replace it (a
    read-only, hard-linked or non-regular file, one whose owner cannot be
    kept) or could not (a full disk); the message is the command-line tool's,
    and the file is unchanged."""


_ERROR_CLASSES = {
    cls.code_value: cls
    for cls in (
        SignalCopyError,
        IlluminantError,
        CalibrationFlagsError,
        OutputError,
        DarkSubtractionError,
        DifferenceBandError,
        ReferenceCompensationError,
        RatioError,
        FluorescenceError,
        CalculationError,
        ArgumentError,
        DensityError,
        ConversionError,
        IndexUnavailableError,
        UnsupportedError,
    )
}

#: Every result code of the public header with its name.
CODE_NAMES = {code: name for code, (name, _) in _CODE_ENTRIES.items()}


def code_name(code):
    """Return the header's name of a result code, or ``"UNKNOWN"``."""
    return CODE_NAMES.get(int(code), "UNKNOWN")


def error_class(code):
    """Return the exception class for a non-zero result code.

    A code the header does not list still gets a class of the right side
    (1xx: ``CalibError``, 2xx: ``ColorError``), else ``SpektrelError``.
    """
    code = int(code)
    if code in _ERROR_CLASSES:
        return _ERROR_CLASSES[code]
    if 100 <= code < 200:
        return CalibError
    if 200 <= code < 300:
        return ColorError
    return SpektrelError


def raise_for_code(code, function, position=None, result=None):
    """Raise the exception for ``code`` unless it is ``RESULT_OK``."""
    if code != RESULT_OK:
        raise error_class(code)(code, function, position, result)


class NonFiniteInputError(ValueError):
    """An input holds NaN or an infinity, which the library would turn into a wrong number.

    Attributes:
        function: the binding's function, e.g. ``"spectrum_to_color"``.
        position: the index (a tuple) of the first item with such a value;
            ``None`` for a single value.
    """

    def __init__(self, function, position, what):
        self.function = function
        self.position = position
        self.what = what
        where = "" if position is None else " at position %s" % (position,)
        super().__init__(
            "%s: the %s%s holds NaN or an infinite value; pass errors=\"nan\" to get NaN "
            "for such items instead" % (function, what, where))

    def __reduce__(self):
        return (type(self), (self.function, self.position, self.what))


class UserIlluminantNotRegisteredError(RuntimeError):
    """Illuminant ``USER`` (14) was named before :func:`register_user_illuminant`.

    Until a distribution is registered the library's illuminant 14 is all zero,
    and every colour under it would come out as black.
    """

    def __init__(self, function):
        self.function = function
        super().__init__(
            "%s: illuminant USER (14) has no distribution yet; call "
            "spektrel.register_user_illuminant() with its 97 values first" % function)

    def __reduce__(self):
        return (type(self), (self.function,))


class InputRefusedError(ValueError):
    """A value the library would take but that has no sensible result, refused
    by the host rule the command-line tool applies too, with its message.

    Attributes:
        function: the binding's function, e.g. ``"register_user_illuminant"``.
        reason: the host layer's message, e.g. ``"the power at 500 nm is
            negative (-1)"``.
    """

    def __init__(self, function, reason):
        self.function = function
        self.reason = reason
        super().__init__("%s: %s" % (function, reason))

    def __reduce__(self):
        return (type(self), (self.function, self.reason))


class PercentScaleWarning(UserWarning):
    """Reflectance values above 2: the array looks like percent, not factors (1.0 = white)."""


__all__ += ["NonFiniteInputError", "UserIlluminantNotRegisteredError", "InputRefusedError", "PercentScaleWarning"]
