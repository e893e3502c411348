"""Measurement files of spectra: CGATS.17, ArgyllCMS .ti3/.sp, CSV and CxF3.

:func:`read_spectra` reads a file through the reader library
(``libspektrel_readers.so``, ``spektrel_readers.dll`` on Windows), the same
one the command-line tool uses, and gives its spectra as reflectance factors
on the colour functions' grid, 380, 390, ..., 730 nm.

The reader library is looked for where ``SPEKTREL_READERS_LIBRARY`` says (a
full path), then beside every place the Spektrel library itself is looked for
(:func:`spektrel.search_plan`): the package folder, the build tree of a
checkout, the system loader.
"""

import collections
import ctypes
import os
import warnings

from . import _library
from .calibration import SPECTRUM_WAVELENGTHS
from .records import SPECTRUM_BANDS

__all__ = ["MeasurementFileError", "MeasurementFileWarning", "Spectra", "read_spectra", "readers_library"]

ENVIRONMENT_VARIABLE = "SPEKTREL_READERS_LIBRARY"

#: The grid of the colour functions, as the reader library is asked for it.
GRID_START, GRID_END, GRID_STEP = 380.0, 730.0, 10.0

_FORMATS = {0: "automatic", 1: "CGATS", 2: "ArgyllCMS", 3: "CSV", 4: "CxF3"}
_FORMAT_CODES = {"cgats": 1, "argyll": 2, "argyllcms": 2, "csv": 3, "cxf3": 4, "cxf": 4}
_SCALE_CODES = {None: 0, "percent": 1, "factor": 2}
_CHUNK = 4096

_loaded = None


class MeasurementFileError(ValueError):
    """A file that cannot be read as spectra.

    ``str(error)`` is the full message, ``"FILE: line N, sample 'S': ..."``;
    ``file``, ``line`` (0 when none), ``sample`` ("" when none) and
    ``message`` (the fault alone) come separately.
    """

    def __init__(self, text, file="", line=0, sample="", message=""):
        super().__init__(text)
        self.file = file
        self.line = line
        self.sample = sample
        self.message = message or text


class MeasurementFileWarning(UserWarning):
    """Something about a file worth knowing: the scale taken, a name made safe."""


class _Options(ctypes.Structure):
    _fields_ = [
        ("format", ctypes.c_int),
        ("scale", ctypes.c_int),
        ("color_specification", ctypes.c_char_p),
        ("display_name", ctypes.c_char_p),
    ]


class Spectra(collections.namedtuple("Spectra", "ids names wavelengths values")):
    """The spectra of a file.

    ``ids`` and ``names`` are lists of str; ``wavelengths`` the 36 grid
    wavelengths in nm; ``values`` a float32 array of shape (N, 36) of
    reflectance factors (1.0 = perfect diffuser). Also: ``path`` (the file as
    messages name it), ``format``, ``file_wavelengths`` (as the file declares
    them), ``scale_divisor`` and ``scale_note`` (which scale was taken and
    why), ``warnings`` and ``lines`` (where each sample starts).
    """


def _candidates():
    """Where to look: the environment variable, else beside each place of the Spektrel library's search."""
    return _library.sibling_candidates(ENVIRONMENT_VARIABLE, "spektrel_readers")


def _declare(handle):
    """Prototypes of the C interface."""
    pointer, size = ctypes.c_void_p, ctypes.c_size_t
    text = ctypes.c_char_p
    prototypes = {
        "spektrel_readers_open": (pointer, [text, ctypes.POINTER(_Options)]),
        "spektrel_readers_open_memory": (pointer, [ctypes.c_char_p, size, ctypes.POINTER(_Options)]),
        "spektrel_readers_close": (None, [pointer]),
        "spektrel_readers_error": (text, [pointer]),
        "spektrel_readers_error_line": (size, [pointer]),
        "spektrel_readers_error_sample": (text, [pointer]),
        "spektrel_readers_error_message": (text, [pointer]),
        "spektrel_readers_path": (text, [pointer]),
        "spektrel_readers_format": (ctypes.c_int, [pointer]),
        "spektrel_readers_wavelength_count": (size, [pointer]),
        "spektrel_readers_wavelengths": (ctypes.POINTER(ctypes.c_double), [pointer]),
        "spektrel_readers_scale_divisor": (ctypes.c_double, [pointer]),
        "spektrel_readers_scale_note": (text, [pointer]),
        "spektrel_readers_warning_count": (size, [pointer]),
        "spektrel_readers_warning": (text, [pointer, size]),
        "spektrel_readers_next": (ctypes.c_long, [pointer, size]),
        "spektrel_readers_sample_id": (text, [pointer, size]),
        "spektrel_readers_sample_name": (text, [pointer, size]),
        "spektrel_readers_sample_line": (size, [pointer, size]),
        "spektrel_readers_chunk_on_grid": (ctypes.c_long, [pointer, ctypes.c_double, ctypes.c_double,
                                                           ctypes.c_double, ctypes.c_int, pointer, size]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


def readers_library():
    """Load the reader library (once per process) and return it as a ``ctypes.CDLL``.

    Raises:
        LibraryNotFoundError: no usable library; the message lists the places looked at.
    """
    global _loaded
    if _loaded is not None:
        return _loaded
    _loaded = _declare(_library.load_sibling(ENVIRONMENT_VARIABLE, "spektrel_readers", "spektrel_readers_open",
                                              "reader library"))
    return _loaded


def _text(value):
    return value.decode("utf-8", "replace") if value is not None else ""


def _raise_error(lib, file):
    raise MeasurementFileError(
        _text(lib.spektrel_readers_error(file)),
        file=_text(lib.spektrel_readers_path(file)),
        line=int(lib.spektrel_readers_error_line(file)),
        sample=_text(lib.spektrel_readers_error_sample(file)),
        message=_text(lib.spektrel_readers_error_message(file)),
    )


def read_spectra(path_or_file, scale=None, color_specification=None, format=None):
    """Read the spectra of a measurement file as reflectance factors on 380..730 nm in 10 nm steps.

    Args:
        path_or_file: a path (``"-"`` is standard input), or an open file
            (binary or text) whose content is read.
        scale: ``"percent"`` or ``"factor"`` for a file that declares no
            scale; without it the data's range decides. A file's own
            declaration (ArgyllCMS ``SPECTRAL_NORM``, CxF3) always decides.
        color_specification: for CxF3 files with spectra under several
            colour specifications, the one to read, by Id or condition (M0...M3).
        format: ``"cgats"``, ``"argyll"``, ``"csv"`` or ``"cxf3"`` instead of
            finding the format from the content.

    Returns:
        :class:`Spectra`. Each of its warnings is also issued as a
        :class:`MeasurementFileWarning`.

    Raises:
        MeasurementFileError: the file cannot be read, lacks a grid point, or
            holds a value that is not a finite number; the message names the
            file, the line and the sample.
        ValueError: an unknown ``scale`` or ``format``.
    """
    import numpy

    if scale not in _SCALE_CODES:
        raise ValueError("scale must be 'percent', 'factor' or None, not %r" % (scale,))
    format_code = 0
    if format is not None:
        if str(format).lower() not in _FORMAT_CODES:
            raise ValueError("format must be one of %s, not %r" % (", ".join(sorted(_FORMAT_CODES)), format))
        format_code = _FORMAT_CODES[str(format).lower()]
    lib = readers_library()
    options = _Options(format_code, _SCALE_CODES[scale],
                       color_specification.encode("utf-8") if color_specification else None, None)
    if hasattr(path_or_file, "read"):
        content = path_or_file.read()
        if isinstance(content, str):
            content = content.encode("utf-8")
        name = getattr(path_or_file, "name", None)
        options.display_name = (name if isinstance(name, str) else "file object").encode("utf-8")
        file = lib.spektrel_readers_open_memory(content, len(content), ctypes.byref(options))
    else:
        file = lib.spektrel_readers_open(os.fsencode(os.fspath(path_or_file)), ctypes.byref(options))
    if not file:
        raise MemoryError("the reader library could not allocate a file handle")
    try:
        if lib.spektrel_readers_error(file) is not None:
            _raise_error(lib, file)
        ids, names, lines, blocks = [], [], [], []
        while True:
            count = lib.spektrel_readers_next(file, _CHUNK)
            if count < 0:
                _raise_error(lib, file)
            if count == 0:
                break
            block = numpy.empty((count, SPECTRUM_BANDS), dtype=numpy.float32)
            points = lib.spektrel_readers_chunk_on_grid(file, GRID_START, GRID_END, GRID_STEP, 1,
                                                        block.ctypes.data, block.size)
            if points < 0:
                _raise_error(lib, file)
            blocks.append(block)
            for index in range(count):
                ids.append(_text(lib.spektrel_readers_sample_id(file, index)))
                names.append(_text(lib.spektrel_readers_sample_name(file, index)))
                lines.append(int(lib.spektrel_readers_sample_line(file, index)))
        values = numpy.concatenate(blocks) if blocks else numpy.empty((0, SPECTRUM_BANDS), dtype=numpy.float32)
        count = lib.spektrel_readers_wavelength_count(file)
        pointer = lib.spektrel_readers_wavelengths(file)
        result = Spectra(ids, names, numpy.array(SPECTRUM_WAVELENGTHS, dtype=numpy.float64), values)
        result.path = _text(lib.spektrel_readers_path(file))
        result.format = _FORMATS.get(lib.spektrel_readers_format(file), "unknown")
        result.file_wavelengths = numpy.array([pointer[i] for i in range(count)], dtype=numpy.float64)
        result.scale_divisor = float(lib.spektrel_readers_scale_divisor(file))
        result.scale_note = _text(lib.spektrel_readers_scale_note(file))
        result.warnings = [_text(lib.spektrel_readers_warning(file, i))
                           for i in range(lib.spektrel_readers_warning_count(file))]
        result.lines = lines
    finally:
        lib.spektrel_readers_close(file)
    for warning in result.warnings:
        warnings.warn(warning, MeasurementFileWarning, stacklevel=2)
    return result
