"""The standards library: standards with their tolerances, kept in one SQLite file.

:class:`StandardsLibrary` works on the same file as ``spektrel standards``
and ``spektrel qc --library``, through the C interface of the QC library
(``libspektrel_qc.so``, found as :func:`spektrel.qc.qc_library` finds it),
so the rules for names, duplicates, schema versions and refused files are
that library's. Use it as ``spektrel.qc.StandardsLibrary``.
"""

import collections
import ctypes
import os

from . import _library

__all__ = ["StandardsLibrary", "StandardsLibraryError", "Standard", "StandardHistory", "default_library_path"]

BANDS = 36

#: Statuses of the C interface, by name.
STATUS_NAMES = {
    0: "ok", 1: "not_found", 2: "duplicate", 3: "invalid", 4: "file", 5: "no_library", 6: "not_ours",
    7: "newer", 8: "corrupt", 9: "read_only", 10: "busy", 11: "io", 12: "no_memory", 13: "bad_option",
}

_STORED_FIELDS = {"name": 0, "source_file": 1, "source_id": 2, "source_name": 3, "added_at": 4,
                  "illuminants": 5, "tolerances": 6, "source_format": 7}
_HISTORY_FIELDS = ["times", "batches", "sample_ids", "sample_names", "sample_files", "verdicts", "failed_bounds"]
_SCALES = {None: 0, "percent": 1, "factor": 2}

class StandardsLibraryError(ValueError):
    """A refusal of the standards library.

    ``str(error)`` says what is wrong with which file or standard and how to
    go on; ``status`` is the C interface's status and ``kind`` its name
    (``"duplicate"``, ``"not_ours"``, ``"newer"``, ``"corrupt"``,
    ``"read_only"``, ``"busy"``, ...).
    """

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status
        self.kind = STATUS_NAMES.get(status, "unknown")


class Standard(collections.namedtuple(
        "Standard", "name spectrum native_wavelengths native_values native_divisor source_file source_format "
                    "source_id source_name source_line added_at illuminants tolerances verdicts")):
    """One standard: ``spectrum`` the 36 reflectance factors (380..730 nm) as a
    float32 numpy array, the file's own ``native_wavelengths`` and
    ``native_values`` (float64 arrays, empty for a standard added as 36
    bands) with their ``native_divisor``, where it came from, when it was
    added (ISO 8601 UTC), its illuminant set (``"D65/10,A/10"``), its
    tolerances as text, and how many verdicts are recorded against it."""


class StandardHistory(collections.namedtuple("StandardHistory", _HISTORY_FIELDS + ["values"])):
    """The verdicts recorded against one standard, oldest first: lists of
    str per field, and ``values``, a dict from difference column (``"de00"``)
    to a float64 numpy array with NaN where a verdict has no such value."""


class _Options(ctypes.Structure):
    _fields_ = [("illuminants", ctypes.c_char_p), ("tolerances", ctypes.c_char_p), ("scale", ctypes.c_int),
                ("color_specification", ctypes.c_char_p), ("source", ctypes.c_char_p), ("resample", ctypes.c_int),
                ("has_extend", ctypes.c_int), ("extend_nm", ctypes.c_double)]


def _declare(handle):
    """Prototypes of the standards library's part of the C interface."""
    pointer, size, text = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p
    options = ctypes.POINTER(_Options)
    prototypes = {
        "spektrel_qc_standards_schema_version": (ctypes.c_int32, []),
        "spektrel_qc_standards_default_path": (text, [ctypes.c_int]),
        "spektrel_qc_standards_open": (pointer, [text, ctypes.c_int, ctypes.c_int]),
        "spektrel_qc_standards_close": (None, [pointer]),
        "spektrel_qc_standards_status": (ctypes.c_int, [pointer]),
        "spektrel_qc_standards_message": (text, [pointer]),
        "spektrel_qc_standards_path": (text, [pointer]),
        "spektrel_qc_standards_check_options": (ctypes.c_int, [options, ctypes.POINTER(ctypes.c_char_p)]),
        "spektrel_qc_standards_add_file": (ctypes.c_int, [pointer, text, options]),
        "spektrel_qc_standards_add_spectrum": (ctypes.c_int, [pointer, text, ctypes.POINTER(ctypes.c_float), options]),
        "spektrel_qc_standards_added_count": (size, [pointer]),
        "spektrel_qc_standards_added_name": (text, [pointer, size]),
        "spektrel_qc_standards_warning_count": (size, [pointer]),
        "spektrel_qc_standards_warning": (text, [pointer, size]),
        "spektrel_qc_standards_remove": (ctypes.c_int, [pointer, text]),
        "spektrel_qc_standards_list": (ctypes.c_long, [pointer]),
        "spektrel_qc_standards_listed_name": (text, [pointer, size]),
        "spektrel_qc_standards_get": (pointer, [pointer, text]),
        "spektrel_qc_stored_free": (None, [pointer]),
        "spektrel_qc_stored_text": (text, [pointer, ctypes.c_int]),
        "spektrel_qc_stored_source_line": (size, [pointer]),
        "spektrel_qc_stored_spectrum": (ctypes.POINTER(ctypes.c_float), [pointer]),
        "spektrel_qc_stored_native_count": (size, [pointer]),
        "spektrel_qc_stored_native_wavelengths": (ctypes.POINTER(ctypes.c_double), [pointer]),
        "spektrel_qc_stored_native_values": (ctypes.POINTER(ctypes.c_double), [pointer]),
        "spektrel_qc_stored_native_divisor": (ctypes.c_double, [pointer]),
        "spektrel_qc_stored_verdict_count": (size, [pointer]),
        "spektrel_qc_standards_export": (ctypes.POINTER(ctypes.c_char), [pointer, text, ctypes.c_int,
                                                                         ctypes.POINTER(size)]),
        "spektrel_qc_standards_begin_recording": (pointer, [pointer, text]),
        "spektrel_qc_recording_add": (ctypes.c_int, [pointer, text, text, text, text, text, text, size,
                                                     ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_double)]),
        "spektrel_qc_recording_commit": (ctypes.c_int, [pointer]),
        "spektrel_qc_recording_message": (text, [pointer]),
        "spektrel_qc_recording_free": (None, [pointer]),
        "spektrel_qc_standards_history": (pointer, [pointer, text]),
        "spektrel_qc_history_free": (None, [pointer]),
        "spektrel_qc_history_count": (size, [pointer]),
        "spektrel_qc_history_text": (text, [pointer, size, ctypes.c_int]),
        "spektrel_qc_history_column_count": (size, [pointer]),
        "spektrel_qc_history_column": (text, [pointer, size]),
        "spektrel_qc_history_value": (ctypes.c_double, [pointer, size, size]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


_declared = None


def qc_library():
    """The QC library (:func:`spektrel.qc.qc_library`) with the standards library's functions declared.

    Raises:
        LibraryNotFoundError: no usable library; the message lists the places looked at.
    """
    global _declared
    if _declared is None:
        from . import qc  # the one loader of the QC library

        handle = qc.qc_library()
        if not hasattr(handle, "spektrel_qc_standards_open"):
            raise _library.LibraryNotFoundError(
                "the Spektrel QC library at hand has no standards library; build it with SQLite", [])
        _declared = _declare(handle)
    return _declared


def _bytes(text, what):
    if text is None:
        return None
    if isinstance(text, bytes):
        return text
    if not isinstance(text, str):
        raise TypeError("%s must be str, not %s" % (what, type(text).__name__))
    return os.fsencode(text) if what == "path" else text.encode("utf-8", "surrogateescape")


def _text(value):
    return value.decode("utf-8", "replace") if value is not None else ""


def _array(values, dtype):
    try:
        import numpy
    except ImportError:  # plain lists without numpy
        return list(values)
    return numpy.array(values, dtype=dtype)


def _join_tolerances(tolerances):
    if tolerances is None or isinstance(tolerances, str):
        return tolerances
    return "; ".join(tolerances)


def _join_illuminants(illuminants):
    if illuminants is None or isinstance(illuminants, str):
        return illuminants
    return ",".join(illuminants)


def default_library_path(create_folder=False):
    """The user's library file: ``$XDG_DATA_HOME/spektrel/standards.db``, else
    ``~/.local/share/spektrel/standards.db``; "" when the environment names neither."""
    return _text(qc_library().spektrel_qc_standards_default_path(1 if create_folder else 0))


class StandardsLibrary:
    """A standards library file, opened (and created when missing) on construction.

    Args:
        path: the file; None for the user's default library (:func:`default_library_path`).
        create: make a missing file (else :class:`StandardsLibraryError` of kind ``"no_library"``).
        wait: seconds to wait for another process that is writing the file.

    A library is used by one thread at a time; close it (or use ``with``)
    when done. Every change is one transaction: all of it or nothing.

    >>> with StandardsLibrary("standards.db") as library:      # doctest: +SKIP
    ...     library.add_file("standards.cgats", tolerances="de00<=1.0")
    ...     library["Red 485"].spectrum
    """

    def __init__(self, path=None, create=True, wait=10.0):
        self._lib = qc_library()
        if path is None:
            path = default_library_path(create_folder=create)
            if not path:
                raise StandardsLibraryError("no place for the standards library: set XDG_DATA_HOME or HOME, "
                                            "or give a path", 5)
        if not (0 <= wait <= 86400):
            raise ValueError("wait must be a number of seconds from 0 to 86400, not %r" % (wait,))
        self._handle = self._lib.spektrel_qc_standards_open(_bytes(os.fspath(path), "path"), 1 if create else 0,
                                                            max(1, int(round(wait * 1000))))
        if not self._handle:
            raise MemoryError("out of memory opening the standards library")
        status = self._lib.spektrel_qc_standards_status(self._handle)
        if status != 0:
            message = _text(self._lib.spektrel_qc_standards_message(self._handle))
            self.close()
            raise StandardsLibraryError(message, status)

    # -- the handle ------------------------------------------------------

    def close(self):
        """Closes the file; the object is unusable afterwards."""
        if getattr(self, "_handle", None):
            self._lib.spektrel_qc_standards_close(self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    @property
    def path(self):
        return _text(self._lib.spektrel_qc_standards_path(self._open()))

    def _open(self):
        if not self._handle:
            raise ValueError("the standards library is closed")
        return self._handle

    def _check(self, status):
        if status != 0:
            raise StandardsLibraryError(_text(self._lib.spektrel_qc_standards_message(self._handle)), status)

    def _options(self, tolerances, illuminants, scale=None, color_specification=None, source=None):
        if scale not in _SCALES:
            raise ValueError("scale must be 'percent', 'factor' or None, not %r" % (scale,))
        return _Options(_bytes(_join_illuminants(illuminants), "illuminants"),
                        _bytes(_join_tolerances(tolerances), "tolerances"), _SCALES[scale],
                        _bytes(color_specification, "color_specification"), _bytes(source, "source"))

    # -- adding and removing ---------------------------------------------

    def add_file(self, path, tolerances=None, illuminants=None, scale=None, color_specification=None):
        """Adds every sample of a spectra file as a standard named by its name (or its id).

        All or nothing: a name already in the library or twice in the file
        (kind ``"duplicate"``), an unreadable file (``"file"``), tolerances
        or illuminants that cannot be read (``"bad_option"``) add none.

        Args:
            tolerances: text or list of bounds, as ``spektrel qc --tolerance`` takes them.
            illuminants: ``"D65/10,A/10"`` or a list of such items; None for D65/10.

        Returns:
            The names added, in file order. The reader's warnings are in :attr:`warnings`.
        """
        handle = self._open()
        options = self._options(tolerances, illuminants, scale, color_specification)
        status = self._lib.spektrel_qc_standards_add_file(handle, _bytes(os.fspath(path), "path"),
                                                         ctypes.byref(options))
        self.warnings = [_text(self._lib.spektrel_qc_standards_warning(handle, i))
                         for i in range(self._lib.spektrel_qc_standards_warning_count(handle))]
        self._check(status)
        return [_text(self._lib.spektrel_qc_standards_added_name(handle, i))
                for i in range(self._lib.spektrel_qc_standards_added_count(handle))]

    def add(self, name, spectrum, tolerances=None, illuminants=None, source=None):
        """Adds one standard from 36 reflectance factors (380..730 nm, 1.0 = perfect white)."""
        values = [float(value) for value in (spectrum.tolist() if hasattr(spectrum, "tolist") else spectrum)]
        if len(values) != BANDS:
            raise ValueError("a standard's spectrum has 36 values (380 to 730 nm), not %d" % len(values))
        array = (ctypes.c_float * BANDS)(*values)
        options = self._options(tolerances, illuminants, source=source)
        self._check(self._lib.spektrel_qc_standards_add_spectrum(self._open(), _bytes(name, "name"), array,
                                                                 ctypes.byref(options)))

    def remove(self, name):
        """Removes a standard and the verdicts recorded against it (kind ``"not_found"`` when there is none)."""
        self._check(self._lib.spektrel_qc_standards_remove(self._open(), _bytes(name, "name")))

    # -- reading -----------------------------------------------------------

    def names(self):
        """Every standard's name, in byte order."""
        handle = self._open()
        count = self._lib.spektrel_qc_standards_list(handle)
        if count < 0:
            self._check(self._lib.spektrel_qc_standards_status(handle))
        return [_text(self._lib.spektrel_qc_standards_listed_name(handle, i)) for i in range(count)]

    def __len__(self):
        return len(self.names())

    def __iter__(self):
        return iter(self.names())

    def __contains__(self, name):
        return name in self.names()

    def get(self, name):
        """One :class:`Standard`; :class:`StandardsLibraryError` of kind ``"not_found"`` when there is none."""
        lib = self._lib
        stored = lib.spektrel_qc_standards_get(self._open(), _bytes(name, "name"))
        if not stored:
            self._check(lib.spektrel_qc_standards_status(self._handle))
        try:
            count = lib.spektrel_qc_stored_native_count(stored)
            spectrum = lib.spektrel_qc_stored_spectrum(stored)
            wavelengths = lib.spektrel_qc_stored_native_wavelengths(stored)
            native = lib.spektrel_qc_stored_native_values(stored)
            texts = {field: _text(lib.spektrel_qc_stored_text(stored, code)) for field, code in _STORED_FIELDS.items()}
            return Standard(
                name=texts["name"], spectrum=_array([spectrum[i] for i in range(BANDS)], "float32"),
                native_wavelengths=_array([wavelengths[i] for i in range(count)], "float64"),
                native_values=_array([native[i] for i in range(count)], "float64"),
                native_divisor=lib.spektrel_qc_stored_native_divisor(stored),
                source_file=texts["source_file"], source_format=texts["source_format"],
                source_id=texts["source_id"], source_name=texts["source_name"],
                source_line=lib.spektrel_qc_stored_source_line(stored), added_at=texts["added_at"],
                illuminants=texts["illuminants"], tolerances=texts["tolerances"],
                verdicts=lib.spektrel_qc_stored_verdict_count(stored))
        finally:
            lib.spektrel_qc_stored_free(stored)

    def __getitem__(self, name):
        try:
            return self.get(name)
        except StandardsLibraryError as error:
            if error.kind == "not_found":
                raise KeyError(name) from error
            raise

    def standards(self, names=None):
        """Standards of the library as :func:`spektrel.qc.compare` takes them.

        A dict with ``values`` (float64 array of shape (N, 36)), ``ids`` and
        ``names`` (each standard's name, which samples match by id or by
        name, as ``spektrel qc --library`` matches them) and ``tolerances``
        (their own); every standard, or those of ``names``.
        """
        chosen = [self.get(name) for name in (self.names() if names is None else names)]
        if not chosen:
            raise StandardsLibraryError("%s: the library holds no standards" % self.path, 1)
        return {"values": _array([[float(v) for v in standard.spectrum] for standard in chosen], "float64"),
                "ids": [standard.name for standard in chosen], "names": [standard.name for standard in chosen],
                "tolerances": [standard.tolerances or None for standard in chosen]}

    def export(self, name=None, format="cgats"):
        """One standard (or all, for None) as CGATS.17 (``"cgats"``) or CxF3 (``"cxf3"``) text
        that :func:`spektrel.read_spectra` reads back as the same 36 bands."""
        formats = {"cgats": 0, "cxf3": 1}
        if format not in formats:
            raise ValueError("format must be 'cgats' or 'cxf3', not %r" % (format,))
        size = ctypes.c_size_t(0)
        text = self._lib.spektrel_qc_standards_export(self._open(), _bytes(name, "name"), formats[format],
                                                      ctypes.byref(size))
        if not text:
            self._check(self._lib.spektrel_qc_standards_status(self._handle))
        return ctypes.string_at(text, size.value).decode("utf-8")

    # -- verdicts ------------------------------------------------------------

    def record(self, verdicts, batch=None):
        """Records the verdicts of one QC run, all in one transaction or none.

        Args:
            verdicts: an iterable of dicts with ``standard``, ``verdict``
                (``"pass"``, ``"warn"``, ``"fail"``) and optionally
                ``sample_id``, ``sample_name``, ``sample_file``,
                ``failed_bound`` and ``values`` (a dict from column name to number).
            batch: the run's batch label.
        """
        lib = self._lib
        recording = lib.spektrel_qc_standards_begin_recording(self._open(), _bytes(batch, "batch"))
        if not recording:
            raise MemoryError("out of memory starting a recording")
        try:
            for verdict in verdicts:
                values = dict(verdict.get("values") or {})
                columns = (ctypes.c_char_p * max(1, len(values)))(*[_bytes(key, "column") for key in values])
                numbers = (ctypes.c_double * max(1, len(values)))(*[float(value) for value in values.values()])
                status = lib.spektrel_qc_recording_add(
                    recording, _bytes(verdict["standard"], "standard"), _bytes(verdict.get("sample_id", ""), "id"),
                    _bytes(verdict.get("sample_name", ""), "name"), _bytes(verdict.get("sample_file", ""), "file"),
                    _bytes(verdict["verdict"], "verdict"), _bytes(verdict.get("failed_bound", ""), "bound"),
                    len(values), columns, numbers)
                if status != 0:
                    raise StandardsLibraryError(_text(lib.spektrel_qc_recording_message(recording)), status)
            status = lib.spektrel_qc_recording_commit(recording)
            if status != 0:
                raise StandardsLibraryError(_text(lib.spektrel_qc_recording_message(recording)), status)
        finally:
            lib.spektrel_qc_recording_free(recording)

    def history(self, name):
        """The verdicts recorded against a standard, oldest first, as a :class:`StandardHistory`."""
        lib = self._lib
        history = lib.spektrel_qc_standards_history(self._open(), _bytes(name, "name"))
        if not history:
            self._check(lib.spektrel_qc_standards_status(self._handle))
        try:
            count = lib.spektrel_qc_history_count(history)
            fields = {field: [_text(lib.spektrel_qc_history_text(history, i, code)) for i in range(count)]
                      for code, field in enumerate(_HISTORY_FIELDS)}
            values = {}
            for column in range(lib.spektrel_qc_history_column_count(history)):
                key = _text(lib.spektrel_qc_history_column(history, column))
                values[key] = _array([lib.spektrel_qc_history_value(history, i, column) for i in range(count)],
                                     "float64")
            return StandardHistory(values=values, **fields)
        finally:
            lib.spektrel_qc_history_free(history)
