"""Quality control: samples against standards with tolerances, verdicts and statistics.

A binding of the QC library (``libspektrel_qc.so``, looked for beside the
loaded libspektrel, or named by ``SPEKTREL_QC_LIBRARY``), which computes
through the batch library and so through the exports of libspektrel: the
same numbers as ``spektrel qc`` on the command line, by the same rules
(matching, tolerance grammar, warn zone, black colours, statistics).

>>> from spektrel import qc, read_spectra                          # doctest: +SKIP
>>> result = qc.compare(read_spectra("standards.cgats"), read_spectra("batch.cgats"),
...                     tolerances="de00<=1.0; dl=-0.8..0.8", illuminants=["D65", "A"], warn=0.8)
>>> result.verdicts, result.column("de00"), result.statistics["de00"]["p95"]

Tolerances: ``COLUMN<=MAX``, ``COLUMN>=MIN``, ``COLUMN=LO..HI``, separated by
``;``; columns ``de``, ``cmc(l:c)``, ``de94``, ``de00``, ``dl``, ``da``,
``db``, ``dc``, ``dh``, ``dl00``, ``dc00``, ``dh00`` and ``mi@ILLUMINANT``,
each optionally ``@ILLUMINANT`` (one of ``illuminants``).
"""

import collections
import ctypes
import math

from . import _arrays
from . import _library
from .selectors import illuminant_id, observer_index

__all__ = ["compare", "QcResult", "QcError", "qc_library", "VERDICTS", "ENVIRONMENT_VARIABLE"]

ENVIRONMENT_VARIABLE = "SPEKTREL_QC_LIBRARY"
BANDS = 36

#: Verdict codes of the library by name.
VERDICTS = {"pass": 0, "warn": 1, "fail": 2, "unmatched": 3, "error": 4}
FLAG_BLACK_SAMPLE, FLAG_BLACK_STANDARD, FLAG_NO_TOLERANCE = 1, 2, 4

_OK, _ERR_USAGE, _ERR_DATA = 0, -1, -2
_loaded = None


class QcError(ValueError):
    """A comparison the QC library refused: ``kind`` is "usage" (an option, a
    tolerance, a column, a standard id) or "data" (duplicate ids, a colour the
    library cannot compute)."""

    def __init__(self, message, kind):
        super().__init__(message)
        self.kind = kind


class _Item(ctypes.Structure):
    _fields_ = [("id", ctypes.c_char_p), ("name", ctypes.c_char_p), ("spectrum", ctypes.c_void_p),
                ("lab", ctypes.c_double * 3), ("tolerances", ctypes.c_char_p), ("where", ctypes.c_char_p)]


class _Illuminant(ctypes.Structure):
    _fields_ = [("id", ctypes.c_int32), ("name", ctypes.c_char_p)]


class _Options(ctypes.Structure):
    _fields_ = [("illuminants", ctypes.POINTER(_Illuminant)), ("illuminantCount", ctypes.c_int32),
                ("observer", ctypes.c_int32), ("tolerances", ctypes.c_char_p), ("warn", ctypes.c_double),
                ("columns", ctypes.c_char_p), ("cmc", ctypes.c_double * 2), ("cie94", ctypes.c_double * 3),
                ("ciede2000", ctypes.c_double * 3), ("standardId", ctypes.c_char_p), ("threads", ctypes.c_int32)]


class _Pair(ctypes.Structure):
    _fields_ = [("standard", ctypes.c_int64), ("verdict", ctypes.c_int32), ("flags", ctypes.c_int32),
                ("matchedBy", ctypes.c_int32), ("reserved", ctypes.c_int32), ("lab", ctypes.c_double * 3),
                ("bound", ctypes.c_char_p), ("message", ctypes.c_char_p)]


class _Statistics(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int64) for name in ("count", "passes", "warns", "fails")] + \
               [(name, ctypes.c_double) for name in ("mean", "median", "stddev", "minimum", "maximum", "p90", "p95")]


class _Counts(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int64) for name in ("samples", "passes", "warns", "fails", "unmatched", "errors", "black")]


def _declare(handle):
    p, i32, i64, text = ctypes.c_void_p, ctypes.c_int32, ctypes.c_int64, ctypes.c_char_p
    prototypes = {
        "spektrel_qc_version": (i32, []),
        "spektrel_qc_default_options": (None, [ctypes.POINTER(_Options)]),
        "spektrel_qc_open": (p, [ctypes.POINTER(_Options), ctypes.POINTER(i32)]),
        "spektrel_qc_close": (None, [p]),
        "spektrel_qc_last_error": (text, [p]),
        "spektrel_qc_add_standards": (i32, [p, ctypes.POINTER(_Item), i64]),
        "spektrel_qc_finish_standards": (i32, [p]),
        "spektrel_qc_standard_count": (i64, [p]),
        "spektrel_qc_standard": (i32, [p, i64, i32, ctypes.POINTER(text), ctypes.POINTER(text),
                                       ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_void_p)]),
        "spektrel_qc_standard_uses": (i64, [p, i64]),
        "spektrel_qc_column_count": (i32, [p]),
        "spektrel_qc_column_name": (text, [p, i32]),
        "spektrel_qc_compare": (i32, [p, ctypes.POINTER(_Item), i64, ctypes.POINTER(_Pair), p]),
        "spektrel_qc_statistics": (i32, [p, i32, ctypes.POINTER(_Statistics)]),
        "spektrel_qc_counts": (i32, [p, ctypes.POINTER(_Counts)]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


def qc_library():
    """Load the QC library (once per process) and return it as a ``ctypes.CDLL``.

    The library libspektrel is loaded first, so that the QC library and its
    batch library resolve the very copy this process uses.

    Raises:
        LibraryNotFoundError: no usable library; the message lists the places looked at.
    """
    global _loaded
    if _loaded is not None:
        return _loaded
    _library.library()
    _loaded = _declare(_library.load_sibling(ENVIRONMENT_VARIABLE, "spektrel_qc", "spektrel_qc_open", "QC library"))
    return _loaded


def _bytes(value):
    if value is None:
        return None
    return value.encode("utf-8", "surrogateescape") if isinstance(value, str) else bytes(value)


def _text(value):
    return value.decode("utf-8", "replace") if value is not None else None


class _Items:
    """Standards or samples as the C interface takes them, with the memory they point into."""

    def __init__(self, source, what, tolerances=None):
        numpy = _arrays.numpy_module("qc.compare")
        ids = names = own = None
        if hasattr(source, "values") and hasattr(source, "ids") and not isinstance(source, dict):
            values, ids, names = source.values, source.ids, source.names
        elif isinstance(source, dict):
            values = source.get("values", source.get("lab"))
            ids, names, own = source.get("ids"), source.get("names"), source.get("tolerances")
        else:
            values = source
        values = numpy.ascontiguousarray(values, dtype=numpy.float64)
        if values.ndim == 1:
            values = values.reshape(1, -1)
        if values.ndim != 2 or values.shape[1] not in (3, BANDS):
            raise ValueError("%s: an array of shape (N, 36) spectra or (N, 3) CIELAB; got shape %s"
                             % (what, values.shape))
        count = values.shape[0]
        self.values = values
        self.is_spectra = values.shape[1] == BANDS
        self.ids = [None if i is None else str(i) for i in ids] if ids is not None else [None] * count
        self.names = [None if n is None else str(n) for n in names] if names is not None else [None] * count
        own = own if own is not None else tolerances
        if isinstance(own, str) or own is None:
            own = [own] * count
        if len(self.ids) != count or len(self.names) != count or len(own) != count:
            raise ValueError("%s: ids, names and tolerances need one entry per row (%d)" % (what, count))
        self._texts = [(_bytes(i), _bytes(n), _bytes(t)) for i, n, t in zip(self.ids, self.names, own)]
        self.array = (_Item * max(count, 1))()
        base = values.ctypes.data
        for row, (identifier, name, tolerance) in enumerate(self._texts):
            item = self.array[row]
            item.id, item.name, item.tolerances = identifier, name, tolerance
            if self.is_spectra:
                item.spectrum = base + row * BANDS * 8
            else:
                item.spectrum = None
                item.lab[0], item.lab[1], item.lab[2] = values[row]
        self.count = count


QcResult = collections.namedtuple(
    "QcResult", "columns values verdicts bounds standard_index flags lab statistics counts unused_standards")
QcResult.__doc__ = """The comparison of every sample.

``columns``: the column names ("de00", "cmc(2:1)", "de00@A", ...);
``values``: float64 array (N, len(columns)), NaN where there is no value;
``verdicts``: list of "pass", "warn", "fail", "unmatched", "error";
``bounds``: the bound that failed or warned per sample, or None;
``standard_index``: int64 array, the row of the sample's standard (-1 none);
``flags``: int32 array (1 black sample, 2 black standard, 4 no tolerance);
``lab``: float64 array (N, 3), each sample's CIELAB under the primary;
``statistics``: column name -> dict of count, passes, warns, fails, mean,
median, stddev, minimum, maximum, p90, p95; ``counts``: dict of samples,
passes, warns, fails, unmatched, errors, black; ``unused_standards``: the
rows of the standards no sample matched.
"""


def _column(self, name):
    """The values of one column as a float64 array of the samples."""
    return self.values[:, self.columns.index(name)]


QcResult.column = _column


def compare(standards, samples, tolerances=None, illuminants="D65", observer=10, warn=0.0, columns=None,
            standard=None, cmc=(2.0, 1.0), cie94=(1.0, 1.0, 1.0), ciede2000=(1.0, 1.0, 1.0), threads=0,
            standard_tolerances=None):
    """Compare samples with their standards.

    Args:
        standards, samples: a :class:`spektrel.Spectra` (ids and names
            match), an array of shape (N, 36) reflectance factors or (N, 3)
            CIELAB, or a dict with ``values`` (or ``lab``) and optional
            ``ids``, ``names`` and, for standards, ``tolerances`` (their own,
            one text per standard).
        tolerances: a text of bounds that replaces the standards' own.
        illuminants: one name or id, or a list: the first is the primary.
        observer: 2 or 10. warn: the warn fraction (0.8), 0 for none.
        columns: column names, a list or comma-separated text ("+dl00,dc00,dh00" adds).
        standard: compare every sample with the standard of this id or name.
        cmc, cie94, ciede2000: parametric factors.
        threads: threads of the batch library (0 = all).
        standard_tolerances: own tolerances for every standard, when
            ``standards`` carries none.

    Returns:
        QcResult.

    Raises:
        QcError: a usage error (``kind`` "usage") or a data error ("data").
    """
    numpy = _arrays.numpy_module("qc.compare")
    lib = qc_library()
    if isinstance(illuminants, (str, int)):
        illuminants = [illuminants]
    names = [str(i) if isinstance(i, str) else "id%d" % i for i in illuminants]
    lights = (_Illuminant * len(names))()
    encoded_names = [name.upper().encode() for name in names]
    for k, (value, name) in enumerate(zip(illuminants, encoded_names)):
        lights[k].id = illuminant_id(value)
        lights[k].name = name
    options = _Options()
    lib.spektrel_qc_default_options(ctypes.byref(options))
    options.illuminants = lights
    options.illuminantCount = len(names)
    options.observer = observer_index(observer)
    keep = [_bytes(tolerances), _bytes(",".join(columns) if isinstance(columns, (list, tuple)) else columns),
            _bytes(standard)]
    options.tolerances, options.columns, options.standardId = keep
    options.warn = float(warn)
    options.cmc[0], options.cmc[1] = cmc
    for k in range(3):
        options.cie94[k], options.ciede2000[k] = cie94[k], ciede2000[k]
    options.threads = int(threads)

    status = ctypes.c_int32(0)
    handle = lib.spektrel_qc_open(ctypes.byref(options), ctypes.byref(status))
    if not handle:
        raise QcError(_text(lib.spektrel_qc_last_error(None)), "usage" if status.value == _ERR_USAGE else "data")
    try:
        def check(code):
            if code != _OK:
                raise QcError(_text(lib.spektrel_qc_last_error(handle)), "usage" if code == _ERR_USAGE else "data")

        standard_items = _Items(standards, "standards", standard_tolerances)
        sample_items = _Items(samples, "samples")
        check(lib.spektrel_qc_add_standards(handle, standard_items.array, standard_items.count))
        check(lib.spektrel_qc_finish_standards(handle))
        column_count = lib.spektrel_qc_column_count(handle)
        column_names = [_text(lib.spektrel_qc_column_name(handle, c)) for c in range(column_count)]
        n = sample_items.count
        pairs = (_Pair * max(n, 1))()
        values = numpy.full((n, column_count), math.nan)
        check(lib.spektrel_qc_compare(handle, sample_items.array, n, pairs, values.ctypes.data))
        verdict_names = {code: name for name, code in VERDICTS.items()}
        statistics = {}
        for c, name in enumerate(column_names):
            record = _Statistics()
            check(lib.spektrel_qc_statistics(handle, c, ctypes.byref(record)))
            statistics[name] = {field: getattr(record, field) for field, _ in _Statistics._fields_}
        counts = _Counts()
        check(lib.spektrel_qc_counts(handle, ctypes.byref(counts)))
        unused = [s for s in range(lib.spektrel_qc_standard_count(handle)) if lib.spektrel_qc_standard_uses(handle, s) == 0]
        return QcResult(
            columns=column_names,
            values=values,
            verdicts=[verdict_names[pairs[i].verdict] for i in range(n)],
            bounds=[_text(pairs[i].bound) for i in range(n)],
            standard_index=numpy.array([pairs[i].standard for i in range(n)], dtype=numpy.int64),
            flags=numpy.array([pairs[i].flags for i in range(n)], dtype=numpy.int32),
            lab=numpy.array([list(pairs[i].lab) for i in range(n)], dtype=numpy.float64).reshape(n, 3),
            statistics=statistics,
            counts={field: getattr(counts, field) for field, _ in _Counts._fields_},
            unused_standards=unused,
        )
    finally:
        lib.spektrel_qc_close(handle)


# The standards library (spektrel.qc.StandardsLibrary) over the same C
# interface is added below by its own module section.


# The standards library (standards with their tolerances and recorded
# verdicts in one SQLite file), over the same C interface.
from ._standards import (  # noqa: E402
    Standard,
    StandardHistory,
    StandardsLibrary,
    StandardsLibraryError,
    default_library_path,
)

__all__ += ["StandardsLibrary", "StandardsLibraryError", "Standard", "StandardHistory", "default_library_path"]
