"""The host layer beside libspektrel: the checks the command-line tool makes too.

``libspektrel_host.so`` (``spektrel_host.dll`` on Windows) holds the host
rules of the library's inputs, so that the tool and the binding refuse the
same values with the same messages: user illuminants without power a light
can have, colour-difference factors that are not positive numbers. It is
looked for beside the loaded libspektrel (see
:func:`spektrel._library.companion_candidates`), or named by
``SPEKTREL_HOST_LIBRARY``.
"""

import ctypes
import threading

from ._library import companion_candidates, library
from .errors import InputRefusedError, LibraryNotFoundError

__all__ = ["host_library", "check_user_illuminant", "check_delta_e_factors", "ENVIRONMENT_VARIABLE"]

ENVIRONMENT_VARIABLE = "SPEKTREL_HOST_LIBRARY"

#: SPEKTREL_HOST_ACCEPTED of spektrel_host.h.
ACCEPTED = 0

_MESSAGE_SIZE = 512

_PROTOTYPES = {
    "spektrel_host_version": (ctypes.c_int32, []),
    "spektrel_host_check_user_illuminant": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p,
                                                             ctypes.c_size_t]),
    "spektrel_host_check_delta_e_factors": (ctypes.c_int32, [ctypes.c_int32, ctypes.c_float, ctypes.c_float,
                                                             ctypes.c_float, ctypes.c_char_p, ctypes.c_size_t]),
}

_lock = threading.Lock()
_host = None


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
