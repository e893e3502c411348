"""The host layer beside libspektrel: the record files and their safe write-back.

``libspektrel_host.so`` (``spektrel_host.dll`` on Windows) reads, checks and
replaces the record files exactly as the command-line tool does, with the
tool's messages. It is looked for where ``SPEKTREL_HOST_LIBRARY`` says (a full
path), else beside the loaded libspektrel (the folder it was loaded from, or
the system loader when it came from there).
"""

import ctypes
import os
import sys
import threading

from ._library import _library_names, library, library_path
from .errors import LibraryNotFoundError

__all__ = ["host_library", "read_record", "check_record", "write_record", "unfinished_writes",
           "ENVIRONMENT_VARIABLE"]

ENVIRONMENT_VARIABLE = "SPEKTREL_HOST_LIBRARY"

#: The interface major version this binding is written against.
VERSION_MAJOR = 1

#: SpektrelHostRecordKind
INSTRUMENT_RECORD, CALIBRATION_RECORD, RAW_RECORD = 1, 2, 3
#: SpektrelHostStatus
OK, WARNING, REFUSED, NO_TEMPORARY = 0, 1, 2, 3

_MESSAGE_SIZE = 8192

_lock = threading.Lock()
_host = None


def _candidates():
    explicit = os.environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        return [explicit]
    library()
    spektrel_path = library_path()
    folder = os.path.dirname(spektrel_path) if spektrel_path else ""
    if not folder:
        return [_library_names(sys.platform, "spektrel_host")[-1]]
    folders = [folder]
    real_folder = os.path.dirname(os.path.realpath(spektrel_path))
    if real_folder != os.path.realpath(folder):
        folders.append(real_folder)
    return [os.path.join(place, name) for place in folders for name in _library_names(sys.platform, "spektrel_host")]


def _declare(handle):
    text, pointer, size = ctypes.c_char_p, ctypes.c_void_p, ctypes.c_size_t
    status = ctypes.c_int32
    prototypes = {
        "spektrel_host_version": (status, []),
        "spektrel_host_record_size": (size, [ctypes.c_int32]),
        "spektrel_host_read_record": (status, [text, ctypes.c_int32, pointer, size, pointer, size]),
        "spektrel_host_check_record": (status, [ctypes.c_int32, pointer, size, text, pointer, size]),
        "spektrel_host_write_record": (status, [text, ctypes.c_int32, pointer, size, pointer, size]),
        "spektrel_host_unfinished_writes": (size, [text, pointer, size]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


def host_library():
    """Load the host layer (once per process) and return it as a ``ctypes.CDLL``.

    Raises:
        LibraryNotFoundError: no usable library; the message lists the places looked at.
    """
    global _host
    if _host is not None:
        return _host
    with _lock:
        if _host is not None:
            return _host
        looked = []
        for candidate in _candidates():
            is_name = os.sep not in candidate and (os.altsep is None or os.altsep not in candidate)
            if not is_name and not os.path.isfile(candidate):
                looked.append("%s (no such file)" % candidate)
                continue
            try:
                handle = ctypes.CDLL(candidate)
            except OSError as error:
                looked.append("%s (cannot be loaded: %s)" % (candidate, error))
                continue
            if not hasattr(handle, "spektrel_host_write_record"):
                looked.append("%s (not the host layer)" % candidate)
                continue
            _declare(handle)
            version = handle.spektrel_host_version()
            if version // 100 != VERSION_MAJOR:
                looked.append("%s (interface version %d.%d, not %d.x)"
                              % (candidate, version // 100, version % 100, VERSION_MAJOR))
                continue
            _host = handle
            return _host
        raise LibraryNotFoundError(
            "the Spektrel host layer was not found; set %s to the full path of libspektrel_host. "
            "Looked at:\n  %s" % (ENVIRONMENT_VARIABLE, "\n  ".join(looked)), looked)


def _path_bytes(path):
    """The path as the C interface takes it; a NUL inside would name another file."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("%r: a path cannot hold a NUL character" % (path,))
    return encoded


def _message(buffer):
    return buffer.value.decode("utf-8", "replace")


def read_record(path, kind, record):
    """Fill the ctypes ``record`` from the file; (status, message)."""
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = host_library().spektrel_host_read_record(_path_bytes(path), kind, ctypes.addressof(record),
                                                      ctypes.sizeof(record), message, _MESSAGE_SIZE)
    return status, _message(message)


def check_record(kind, record, name):
    """Check the ctypes ``record`` as a host hands it to the library; (status, message)."""
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = host_library().spektrel_host_check_record(kind, ctypes.addressof(record), ctypes.sizeof(record),
                                                       name.encode("utf-8", "replace"), message, _MESSAGE_SIZE)
    return status, _message(message)


def write_record(path, kind, record):
    """Replace the file by the ctypes ``record``; (status, message)."""
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = host_library().spektrel_host_write_record(_path_bytes(path), kind, ctypes.addressof(record),
                                                       ctypes.sizeof(record), message, _MESSAGE_SIZE)
    return status, _message(message)


def unfinished_writes(path):
    """The temporaries that killed writes of the record file left beside it, by path (never deleted here)."""
    host = host_library()
    encoded = _path_bytes(path)
    needed = host.spektrel_host_unfinished_writes(encoded, None, 0)
    names = ctypes.create_string_buffer(needed)
    host.spektrel_host_unfinished_writes(encoded, names, needed)
    return [os.fsdecode(name) for name in names.value.split(b"\n") if name]
