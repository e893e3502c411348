"""The batch library beside libspektrel: a whole array in one call, over threads.

``libspektrel_batch.so`` (``spektrel_batch.dll`` on Windows) computes arrays
of spectra and colours by calling the library's exports once per item, on as
many threads as asked, with results bit-identical to the per-item calls. The
binding uses it for every array input when it is found; otherwise it calls
the export once per item itself.

It is looked for beside the loaded libspektrel, so that it follows the same
search order (``SPEKTREL_LIBRARY``, the package folder, the build tree, the
system loader): in the folder the library was loaded from, or through the
system loader when the library came from there. ``SPEKTREL_BATCH_LIBRARY``
names the file instead, or turns the batch library off when set to ``off``.

A candidate is used only when its interface version is known and it calls
the very copy of libspektrel this process has loaded, so that the user
illuminant and the registry are the ones the binding's own calls see.

ctypes releases the GIL for the whole call, so other Python threads run
while a batch computes.
"""

import ctypes
import os
import sys
import threading

from ._library import library, library_path

__all__ = ["batch_library", "batch_library_path", "batch_library_status", "candidates", "ENVIRONMENT_VARIABLE"]

ENVIRONMENT_VARIABLE = "SPEKTREL_BATCH_LIBRARY"

#: The interface major version this binding is written against.
VERSION_MAJOR = 1

_FUNCTIONS = {
    # name: argument types after the leading (pointer, stride, ...) convention of the header
    "spektrel_batch_spectrum_to_color": ["p", "i64", "i64", "i32", "i32", "i32", "p", "i64", "p", "i32"],
    "spektrel_batch_delta_e": ["p", "i64", "p", "i64", "i64", "i32", "p", "p", "i64", "p", "i32"],
    "spektrel_batch_delta_e_to_reference": ["p", "i64", "p", "i64", "i32", "p", "p", "i64", "p", "i32"],
    "spektrel_batch_brightness": ["p", "i64", "i64", "p", "i64", "p", "i32"],
    "spektrel_batch_whiteness_tint": ["p", "i64", "i64", "i32", "i32", "p", "i64", "p", "i32"],
    "spektrel_batch_density": ["p", "i64", "i64", "i32", "p", "i64", "p", "i32"],
}
_CTYPES = {"p": ctypes.c_void_p, "i64": ctypes.c_int64, "i32": ctypes.c_int32}

_lock = threading.Lock()
_searched = False
_batch = None
_batch_path = None
_status = "not looked for yet"


def _names(platform):
    """File names of the batch library in the order they are preferred."""
    if platform.startswith("win") or platform == "cygwin":
        return ["spektrel_batch.dll", "libspektrel_batch.dll"]
    if platform == "darwin":
        return ["libspektrel_batch.dylib", "libspektrel_batch.1.dylib"]
    return ["libspektrel_batch.so", "libspektrel_batch.so.1"]


def candidates(spektrel_path, environ=None, platform=None):
    """Return the places to try for the batch library, given where libspektrel came from.

    ``spektrel_path`` is the path (or loader name) libspektrel was loaded
    from. The result is empty when the batch library is turned off.
    """
    environ = os.environ if environ is None else environ
    platform = sys.platform if platform is None else platform
    explicit = environ.get(ENVIRONMENT_VARIABLE)
    if explicit is not None:
        return [] if explicit.strip().lower() in ("", "off", "none", "0") else [explicit]
    if spektrel_path is None:
        return []
    folder = os.path.dirname(spektrel_path)
    if not folder:
        # libspektrel came from the system loader: ask it for the batch library.
        return [_names(platform)[-1]]
    folders = [folder]
    real_folder = os.path.dirname(os.path.realpath(spektrel_path))
    if real_folder != os.path.realpath(folder):
        folders.append(real_folder)
    return [os.path.join(place, name) for place in folders for name in _names(platform)
            if os.path.isfile(os.path.join(place, name))]


def _declare(handle):
    for name, arguments in _FUNCTIONS.items():
        function = getattr(handle, name)
        function.restype = ctypes.c_int32
        function.argtypes = [_CTYPES[kind] for kind in arguments]
    handle.spektrel_batch_version.restype = ctypes.c_int32
    handle.spektrel_batch_version.argtypes = []
    handle.spektrel_batch_hardware_threads.restype = ctypes.c_int32
    handle.spektrel_batch_hardware_threads.argtypes = []
    handle.spektrel_batch_linked_library.restype = ctypes.c_void_p
    handle.spektrel_batch_linked_library.argtypes = []
    return handle


def _try(path, spektrel):
    """Load one candidate; return (handle, None) or (None, reason)."""
    try:
        handle = ctypes.CDLL(path)
    except OSError as error:
        return None, "%s cannot be loaded: %s" % (path, error)
    needed = list(_FUNCTIONS) + ["spektrel_batch_version", "spektrel_batch_hardware_threads",
                                 "spektrel_batch_linked_library"]
    missing = [name for name in needed if not hasattr(handle, name)]
    if missing:
        return None, "%s is not the batch library (no %s)" % (path, ", ".join(missing))
    _declare(handle)
    version = handle.spektrel_batch_version()
    if version // 100 != VERSION_MAJOR:
        return None, "%s has interface version %d.%d, not %d.x" % (path, version // 100, version % 100,
                                                                    VERSION_MAJOR)
    ours = ctypes.cast(spektrel._SpectrumToColor, ctypes.c_void_p).value
    if handle.spektrel_batch_linked_library() != ours:
        return None, "%s calls another copy of libspektrel than %s" % (path, library_path())
    return handle, None


def batch_library():
    """Return the batch library as a ``ctypes.CDLL``, or None when there is none to use.

    Looked for once, after libspektrel has been loaded;
    :func:`batch_library_status` says why it is not used.
    """
    global _searched, _batch, _batch_path, _status
    if _searched:
        return _batch
    spektrel = library()
    with _lock:
        if not _searched:
            places = candidates(library_path())
            reasons = []
            for place in places:
                handle, reason = _try(place, spektrel)
                if handle is not None:
                    _batch, _batch_path, _status = handle, place, "in use"
                    break
                reasons.append(reason)
            else:
                if os.environ.get(ENVIRONMENT_VARIABLE) is not None and not places:
                    _status = "turned off by %s" % ENVIRONMENT_VARIABLE
                elif not places:
                    _status = "not found beside %s" % library_path()
                else:
                    _status = "; ".join(reasons)
            _searched = True
    return _batch


def batch_library_path():
    """Return the path of the batch library in use, or None (arrays are computed item by item)."""
    batch_library()
    return _batch_path


def batch_library_status():
    """Say whether the batch library is in use, and if not, why."""
    batch_library()
    return _status
