"""The host layer beside libspektrel: the checks the command-line tool makes too.

``libspektrel_host.so`` (``spektrel_host.dll`` on Windows) holds the host
rules of the library's inputs, so that the tool and the binding refuse the
same values with the same messages: user illuminants without power a light
can have, colour-difference factors that are not positive numbers. It also
reads, checks and replaces the record files exactly as the tool does (the
owner, mode and links kept, what cannot be kept refused). It is
looked for beside the loaded libspektrel (see
:func:`spektrel._library.companion_candidates`), or named by
``SPEKTREL_HOST_LIBRARY``.
"""

import ctypes
import os
import threading

from ._library import companion_candidates, library
from .errors import InputRefusedError, LibraryNotFoundError

__all__ = ["host_library", "check_user_illuminant", "check_delta_e_factors", "read_record", "check_record",
           "write_record", "unfinished_writes", "ENVIRONMENT_VARIABLE"]

ENVIRONMENT_VARIABLE = "SPEKTREL_HOST_LIBRARY"

#: SPEKTREL_HOST_ACCEPTED of spektrel_host.h.
ACCEPTED = 0

#: SpektrelHostRecordKind
INSTRUMENT_RECORD, CALIBRATION_RECORD, RAW_RECORD = 1, 2, 3
#: What the record files' calls answer (SPEKTREL_HOST_ACCEPTED, _REFUSED, _WARNING, _NO_TEMPORARY).
OK, REFUSED, WARNING, NO_TEMPORARY = ACCEPTED, 1, 2, 3

# Room for a message of the record files: a path or two and a sentence.
_RECORD_MESSAGE_SIZE = 8192

_MESSAGE_SIZE = 512

_PROTOTYPES = {
    "spektrel_host_version": (ctypes.c_int32, []),
    "spektrel_host_check_user_illuminant": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p,
                                                             ctypes.c_size_t]),
    "spektrel_host_check_delta_e_factors": (ctypes.c_int32, [ctypes.c_int32, ctypes.c_float, ctypes.c_float,
                                                             ctypes.c_float, ctypes.c_char_p, ctypes.c_size_t]),
    # The record files.
    "spektrel_host_read_record": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p,
                                                   ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t]),
    "spektrel_host_check_record": (ctypes.c_int32, [ctypes.c_int32, ctypes.c_void_p, ctypes.c_size_t,
                                                    ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]),
    "spektrel_host_write_record": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p,
                                                    ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t]),
    "spektrel_host_unfinished_writes": (ctypes.c_size_t, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]),
}

_lock = threading.Lock()
_host = None


def _renew_lock_in_child():
    """A child made by fork gets its own lock: another thread may have held the parent's."""
    global _lock
    _lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_renew_lock_in_child)


def host_library():
    """Return the host library as a ``ctypes.CDLL``, loading it on first use.

    Raises:
        LibraryNotFoundError: it lies neither beside libspektrel nor with the
            system loader; the message lists what was tried.
    """
    global _host
    if _host is not None:
        return _host
    library()  # the host library is looked for beside it
    with _lock:
        if _host is None:
            looked = []
            for place in companion_candidates("spektrel_host", ENVIRONMENT_VARIABLE):
                try:
                    handle = ctypes.CDLL(place)
                except OSError as error:
                    looked.append("%s (cannot be loaded: %s)" % (place, error))
                    continue
                missing = [name for name in _PROTOTYPES if not hasattr(handle, name)]
                if missing:
                    looked.append("%s (is not the host library: no %s)" % (place, ", ".join(missing)))
                    continue
                for name, (restype, argtypes) in _PROTOTYPES.items():
                    function = getattr(handle, name)
                    function.restype = restype
                    function.argtypes = argtypes
                _host = handle
                break
            else:
                raise LibraryNotFoundError(
                    "the Spektrel host library (spektrel_host), which checks the values the library "
                    "is given, was not found; set %s to its full path. Looked at:\n  %s"
                    % (ENVIRONMENT_VARIABLE, "\n  ".join(looked)), looked)
    return _host


def _refuse(code, message, function):
    if code != ACCEPTED:
        raise InputRefusedError(function, message.value.decode("utf-8", "replace"))


def check_user_illuminant(power_address, count, function):
    """Raise :class:`InputRefusedError` unless ``count`` floats at ``power_address`` are a light's power."""
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    code = host_library().spektrel_host_check_user_illuminant(power_address, count, message, _MESSAGE_SIZE)
    _refuse(code, message, function)


def check_delta_e_factors(formula, factors, function):
    """Raise :class:`InputRefusedError` unless the factors the formula reads are positive numbers."""
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    code = host_library().spektrel_host_check_delta_e_factors(formula, factors.kL, factors.kC, factors.kH,
                                                              message, _MESSAGE_SIZE)
    _refuse(code, message, function)


def _path_bytes(path):
    """The path as the C interface takes it; a NUL inside would name another file."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("%r: a path cannot hold a NUL character" % (path,))
    return encoded


def read_record(path, kind, record):
    """Fill the ctypes ``record`` from the file; (status, message)."""
    message = ctypes.create_string_buffer(_RECORD_MESSAGE_SIZE)
    status = host_library().spektrel_host_read_record(_path_bytes(path), kind, ctypes.addressof(record),
                                                      ctypes.sizeof(record), message, _RECORD_MESSAGE_SIZE)
    return status, message.value.decode("utf-8", "replace")


def check_record(kind, record, name):
    """Check the ctypes ``record`` as a host hands it to the library; (status, message)."""
    message = ctypes.create_string_buffer(_RECORD_MESSAGE_SIZE)
    status = host_library().spektrel_host_check_record(kind, ctypes.addressof(record), ctypes.sizeof(record),
                                                       name.encode("utf-8", "replace"), message,
                                                       _RECORD_MESSAGE_SIZE)
    return status, message.value.decode("utf-8", "replace")


def write_record(path, kind, record):
    """Replace the file by the ctypes ``record``; (status, message)."""
    message = ctypes.create_string_buffer(_RECORD_MESSAGE_SIZE)
    status = host_library().spektrel_host_write_record(_path_bytes(path), kind, ctypes.addressof(record),
                                                       ctypes.sizeof(record), message, _RECORD_MESSAGE_SIZE)
    return status, message.value.decode("utf-8", "replace")


def unfinished_writes(path):
    """The temporaries that killed writes of the record file left beside it, by path (never deleted here)."""
    host = host_library()
    encoded = _path_bytes(path)
    needed = host.spektrel_host_unfinished_writes(encoded, None, 0)
    names = ctypes.create_string_buffer(needed)
    host.spektrel_host_unfinished_writes(encoded, names, needed)
    return [os.fsdecode(name) for name in names.value.split(b"\n") if name]
