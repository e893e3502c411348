"""Measurement files of spectra: CGATS.17, ArgyllCMS .ti3/.sp, CSV and CxF3.

:func:`read_spectra` reads a file through the reader library
(``libspektrel_readers.so``, ``spektrel_readers.dll`` on Windows), the same
one the command-line tool uses, and gives its spectra as reflectance factors
(or, read as light sources, as spectral power) on the colour functions' grid,
380, 390, ..., 730 nm, resampled by the tool's rules.

The reader library is looked for where ``SPEKTREL_READERS_LIBRARY`` says (a
full path), then beside every place the Spektrel library itself is looked for
(:func:`spektrel.search_plan`): the package folder, the build tree of a
checkout, the system loader.
"""

import collections
import ctypes
import io
import math
import numbers
import os
import warnings

from . import _library
from .calibration import SPECTRUM_WAVELENGTHS
from .color import _check_threads
from .records import SPECTRUM_BANDS

__all__ = ["MeasurementFileError", "MeasurementFileWarning", "Spectra", "read_spectra", "readers_library"]

ENVIRONMENT_VARIABLE = "SPEKTREL_READERS_LIBRARY"

#: The grid of the colour functions, as the reader library is asked for it.
GRID_START, GRID_END, GRID_STEP = 380.0, 730.0, 10.0

_FORMATS = {0: "automatic", 1: "CGATS", 2: "ArgyllCMS", 3: "CSV", 4: "CxF3"}
_RESAMPLING_RULES = {1: "point", 2: "band", 3: "interpolation"}
_FORMAT_CODES = {"cgats": 1, "argyll": 2, "argyllcms": 2, "csv": 3, "cxf3": 4, "cxf": 4}
_SCALE_CODES = {None: 0, "percent": 1, "factor": 2}
# Light-source power has no reflectance scale: the C interface's "not reflectance" scale code.
_SCALE_NOT_REFLECTANCE = 3
#: What a file's spectra are, by name: reflectance, or the spectral power of a light source.
_KINDS = {"reflectance": "reflectance", "source": "source", "light": "source"}
# The rule asked for a grid finer than 10 nm (None: point for reflectance, band for light sources).
_RESAMPLE_CODES = {None: 0, "point": 1, "band": 2}
#: The nm a range is extended by at most unless told otherwise, and the most that may be asked, as in the tool.
DEFAULT_EXTEND, MOST_EXTEND = 30.0, 400.0
# Samples per chunk: large enough that the per-chunk calls cost nothing
# beside the parse, small enough that a chunk stays a few megabytes.
_CHUNK = 16384
# Bytes asked of a file object at a time.
_STREAM_BLOCK = 1 << 20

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


#: The reader library's read function for a file object: (context, buffer, size) -> bytes put, 0 at the end, -1.
_READ_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)


class Spectra(collections.namedtuple("Spectra", "ids names wavelengths values")):
    """The spectra of a file.

    ``ids`` and ``names`` are lists of str; ``wavelengths`` the 36 grid
    wavelengths in nm; ``values`` a float32 array of shape (N, 36): of
    reflectance factors (1.0 = perfect diffuser), or for a file read as light
    sources of spectral power as written. Also: ``kind`` ("reflectance" or
    "source"), ``path`` (the file as messages name it), ``format``,
    ``file_wavelengths`` (as the file declares them) and ``file_values`` (a
    float64 array of shape (N, len(file_wavelengths)), the values as written,
    before the scale and the resampling), ``resampling`` (the rule that
    brought them onto the 36 bands: "point", "band" or "interpolation"),
    ``resampling_note`` (one sentence naming the file's grid, the rule and the
    wavelengths extended or not used, as the tool's note gives it without the
    file's name; "" when the file's values are the bands' as written) and
    ``extended`` (the grid wavelengths filled with the nearest measured value,
    ascending), ``scale_divisor`` and ``scale_note`` (which scale was taken and
    why; 1.0 for light sources), ``warnings`` and ``lines`` (where each sample
    starts).
    """

    @property
    def file_values(self):
        """The values as written, float64, one row per sample: joined from the reader's blocks when first asked for."""
        blocks = self.__dict__.pop("_file_blocks", None)
        if blocks is not None:
            import numpy
            self.__dict__["_file_values"] = (numpy.concatenate(blocks) if len(blocks) > 1 else blocks[0])
        return self.__dict__["_file_values"]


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
        "spektrel_readers_open_stream": (pointer, [_READ_FUNCTION, pointer, ctypes.POINTER(_Options)]),
        "spektrel_readers_set_threads": (ctypes.c_int, [pointer, size]),
        "spektrel_readers_chunk_texts": (size, [pointer, pointer, size]),
        "spektrel_readers_chunk_lines": (ctypes.c_long, [pointer, pointer, size]),
        "spektrel_readers_chunk_values": (ctypes.c_long, [pointer, pointer, size]),
        "spektrel_readers_resampling": (ctypes.c_int, [pointer, ctypes.c_double, ctypes.c_double, ctypes.c_double]),
        "spektrel_readers_resampling_note": (text, [pointer]),
        "spektrel_readers_set_resampling": (ctypes.c_int, [pointer, ctypes.c_int, ctypes.c_double]),
        "spektrel_readers_extended_count": (size, [pointer]),
        "spektrel_readers_extended_wavelengths": (ctypes.POINTER(ctypes.c_double), [pointer]),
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


class _FileObjectReader:
    """A file object read in blocks as the reader library asks for them, never whole: binary objects by
    ``readinto`` or ``read``, text ones by ``read`` and encoded as UTF-8. The first exception of the object is
    kept, to be raised in place of the library's "cannot read the stream"."""

    def __init__(self, stream):
        self.stream = stream
        self.pending = memoryview(b"")
        self.failure = None
        self.function = _READ_FUNCTION(self.read)
        self.readinto = getattr(stream, "readinto", None) if not isinstance(stream, io.TextIOBase) else None

    def read(self, _context, buffer, size):
        try:
            if not self.pending and self.readinto is not None:
                got = self.readinto(memoryview((ctypes.c_char * size).from_address(buffer)).cast("B"))
                return got or 0  # None: a non-blocking object with nothing now, taken as the end
            if not self.pending:
                block = self.stream.read(min(size, _STREAM_BLOCK))
                if isinstance(block, str):
                    block = block.encode("utf-8")
                self.pending = memoryview(block or b"")
            count = min(size, len(self.pending))
            ctypes.memmove(buffer, bytes(self.pending[:count]), count)
            self.pending = self.pending[count:]
            return count
        except BaseException as error:  # noqa: B902 - raised again once the library has returned
            self.failure = error
            return -1


def _open_file(lib, path_or_file, options):
    """The library handle of a path or a file object, and what must live as long as it."""
    if hasattr(path_or_file, "read"):
        name = getattr(path_or_file, "name", None)
        options.display_name = (name if isinstance(name, str) else "file object").encode("utf-8")
        stream = _FileObjectReader(path_or_file)
        return lib.spektrel_readers_open_stream(stream.function, None, ctypes.byref(options)), stream
    path = os.fsencode(os.fspath(path_or_file))
    if b"\0" in path:
        # The C interface would read the file named by the bytes before it.
        raise ValueError("the path %r holds a NUL character, which no file name can" % (path_or_file,))
    return lib.spektrel_readers_open(path, ctypes.byref(options)), None


def _check_reading(kind, scale, resample, extend):
    """The kind, the resampling code and the extension as the reader library takes them, or ValueError."""
    if not isinstance(kind, str) or kind.strip().lower() not in _KINDS:
        raise ValueError("kind must be 'reflectance' or 'source' (a light source's power), not %r" % (kind,))
    kind = _KINDS[kind.strip().lower()]
    if scale not in _SCALE_CODES:
        raise ValueError("scale must be 'percent', 'factor' or None, not %r" % (scale,))
    if kind == "source" and scale is not None:
        raise ValueError("scale applies to reflectance; light-source power is taken as it stands")
    key = resample.strip().lower() if isinstance(resample, str) else resample
    if key not in _RESAMPLE_CODES:
        raise ValueError("resample must be 'point', 'band' or None (point for reflectance, band for light "
                         "sources), not %r" % (resample,))
    if (isinstance(extend, bool) or not isinstance(extend, numbers.Real) or math.isnan(extend)
            or not 0.0 <= extend <= MOST_EXTEND):
        raise ValueError("extend must be a count of nm from 0 to %g, not %r" % (MOST_EXTEND, extend))
    return kind, _RESAMPLE_CODES[key], float(extend)


def read_spectra(path_or_file, scale=None, color_specification=None, format=None, threads=0, kind="reflectance",
                 resample=None, extend=DEFAULT_EXTEND):
    """Read the spectra of a measurement file onto 380..730 nm in 10 nm steps.

    Read as reflectance (the default) the values are reflectance factors;
    read as light sources (``kind="source"``) they are spectral power as
    written, for :func:`spektrel.source_color`, as ``spektrel color --source``
    reads them. Any grid from 1 to 20 nm is brought onto the 36 bands by the
    tool's rules, and ``resampling_note`` says how: a finer grid by the value
    at each 10 nm point (reflectance) or by the 10 nm triangular band around
    each point, which keeps the power of emission lines between the points
    (light sources); a coarser, offset or uneven grid by interpolation; a
    range that stops short of 380 or 730 nm extended with the nearest
    measured value by up to ``extend`` nm, a longer one cropped.

    Args:
        path_or_file: a path (``"-"`` is standard input; a path with a NUL
            character is refused), or an open file (binary or text), which
            is read in blocks as the parse goes, never whole first.
        scale: ``"percent"`` or ``"factor"`` for a file that declares no
            scale; without it the data's range decides. A file's own
            declaration (ArgyllCMS ``SPECTRAL_NORM``, CxF3) always decides.
        color_specification: for CxF3 files with spectra under several
            colour specifications, the one to read, by Id or condition (M0...M3).
        format: ``"cgats"``, ``"argyll"``, ``"csv"`` or ``"cxf3"`` instead of
            finding the format from the content.
        threads: the threads that parse the rows of a one-spectrum-per-row
            CSV file: 0 (the default) every core, 1 the calling thread only.
            The result does not depend on it.
        kind: ``"reflectance"`` or ``"source"`` (also ``"light"``): the
            spectral power of light sources, taken as written (no scale, a
            file's ``SPECTRAL_NORM`` not applied) and resampled by the band
            rule.
        resample: ``"point"`` or ``"band"`` for a grid finer than 10 nm in
            place of the kind's rule (``--resample`` of the tool); coarser or
            uneven grids are interpolated whatever is asked.
        extend: the most nm by which the file's range is extended to 380 or
            730 nm with its nearest value, 0 to 400 (``--extend``; 30 by
            default, so a 400-700 nm file is read).

    Returns:
        :class:`Spectra`. Each of its warnings is also issued as a
        :class:`MeasurementFileWarning`.

    Raises:
        MeasurementFileError: the file cannot be read, its wavelengths cannot
            be brought onto the bands (a step above 20 nm, wavelengths out of
            order, a range needing more extension than ``extend``), or it
            holds a value that is not a finite number; the message names the
            file, the line and the sample, or what was found and the option
            that would accept it.
        ValueError: an unknown ``kind``, ``scale``, ``resample`` or
            ``format``, a ``scale`` for light sources, a bad ``threads`` or
            ``extend``, a path with a NUL character.
    """
    import numpy

    kind, resample_code, extend = _check_reading(kind, scale, resample, extend)
    format_code = 0
    if format is not None:
        if str(format).lower() not in _FORMAT_CODES:
            raise ValueError("format must be one of %s, not %r" % (", ".join(sorted(_FORMAT_CODES)), format))
        format_code = _FORMAT_CODES[str(format).lower()]
    threads = _check_threads(threads)
    lib = readers_library()
    options = _Options(format_code, _SCALE_NOT_REFLECTANCE if kind == "source" else _SCALE_CODES[scale],
                       color_specification.encode("utf-8") if color_specification else None, None)
    file, stream = _open_file(lib, path_or_file, options)
    if not file:
        raise MemoryError("the reader library could not allocate a file handle")

    def fail():
        if stream is not None and stream.failure is not None:
            raise stream.failure
        _raise_error(lib, file)

    try:
        if lib.spektrel_readers_error(file) is not None:
            fail()
        lib.spektrel_readers_set_threads(file, threads)
        if lib.spektrel_readers_set_resampling(file, resample_code, extend) < 0:
            fail()
        rule = lib.spektrel_readers_resampling(file, GRID_START, GRID_END, GRID_STEP)
        if rule < 0:
            fail()
        width = lib.spektrel_readers_wavelength_count(file)
        ids, names, line_blocks, blocks, own_blocks = [], [], [], [], []
        texts = ctypes.create_string_buffer(1 << 16)
        while True:
            count = lib.spektrel_readers_next(file, _CHUNK)
            if count < 0:
                fail()
            if count == 0:
                break
            # The values straight into the array the result is made of, the texts and lines in one block each.
            block = numpy.empty((count, SPECTRUM_BANDS), dtype=numpy.float32)
            if lib.spektrel_readers_chunk_on_grid(file, GRID_START, GRID_END, GRID_STEP, 1,
                                                  block.ctypes.data, block.size) < 0:
                fail()
            blocks.append(block)
            own = numpy.empty((count, width), dtype=numpy.float64)
            if lib.spektrel_readers_chunk_values(file, own.ctypes.data, own.size) < 0:
                fail()
            own_blocks.append(own)
            size = lib.spektrel_readers_chunk_texts(file, None, 0)
            if size > len(texts):
                texts = ctypes.create_string_buffer(size)
            lib.spektrel_readers_chunk_texts(file, texts, size)
            # Ids and names are UTF-8 without control characters: no NUL inside, nothing to replace.
            parts = texts.raw[:size].decode("utf-8", "replace").split("\0")
            ids.extend(parts[0:-1:2])
            names.extend(parts[1::2])
            lines = numpy.empty(count, dtype=numpy.uintp)
            lib.spektrel_readers_chunk_lines(file, lines.ctypes.data, count)
            line_blocks.append(lines)
        values = numpy.concatenate(blocks) if len(blocks) > 1 else (
            blocks[0] if blocks else numpy.empty((0, SPECTRUM_BANDS), dtype=numpy.float32))
        if not own_blocks:
            own_blocks = [numpy.empty((0, width), dtype=numpy.float64)]
        count = lib.spektrel_readers_wavelength_count(file)
        pointer = lib.spektrel_readers_wavelengths(file)
        result = Spectra(ids, names, numpy.array(SPECTRUM_WAVELENGTHS, dtype=numpy.float64), values)
        result.path = _text(lib.spektrel_readers_path(file))
        result.format = _FORMATS.get(lib.spektrel_readers_format(file), "unknown")
        result.file_wavelengths = numpy.array([pointer[i] for i in range(count)], dtype=numpy.float64)
        result._file_blocks = own_blocks
        result.resampling = _RESAMPLING_RULES.get(rule, "unknown")
        result.resampling_note = _text(lib.spektrel_readers_resampling_note(file))
        extended = lib.spektrel_readers_extended_wavelengths(file)
        result.extended = [extended[i] for i in range(lib.spektrel_readers_extended_count(file))]
        result.kind = kind
        result.scale_divisor = float(lib.spektrel_readers_scale_divisor(file))
        result.scale_note = _text(lib.spektrel_readers_scale_note(file))
        result.warnings = [_text(lib.spektrel_readers_warning(file, i))
                           for i in range(lib.spektrel_readers_warning_count(file))]
        result.lines = numpy.concatenate(line_blocks).tolist() if line_blocks else []
    finally:
        lib.spektrel_readers_close(file)
    for warning in result.warnings:
        warnings.warn(warning, MeasurementFileWarning, stacklevel=2)
    return result
