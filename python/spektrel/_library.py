"""Finding, loading and declaring the shared library.

The library is looked for in this order, and the first file that loads and
carries all nine exports is used:

1. the file named by the environment variable ``SPEKTREL_LIBRARY`` (a full
   path; when it is set, nothing else is tried, so that a mistyped path is
   reported instead of silently replaced by another build);
2. the package's own folder, where an installed package carries the
   libraries it built (``pip install ./python`` compiles them into it);
3. the build tree, when the package sits inside a source checkout: from the
   package folder upwards to the checkout's root (the folder holding
   ``include/spektrel.h``), the first folder with a ``build*/`` subfolder that
   holds the library; ``build/`` is preferred, the others follow in name order;
4. the system loader (``ctypes.util.find_library``, then the soname).

The build tree is searched only inside a checkout: an installed package must
not pick up whatever ``build*`` folder happens to lie above site-packages.
"""

import collections
import ctypes
import ctypes.util
import glob
import os
import sys
import threading

from . import _interface
from .errors import LibraryNotFoundError

__all__ = ["EXPORTS", "Place", "companion_candidates", "load_library", "library", "library_path", "search_plan",
           "state_lock"]

#: The nine exports of the library, from the interface description.
EXPORTS = _interface.EXPORTS

ENVIRONMENT_VARIABLE = "SPEKTREL_LIBRARY"

# Multi-configuration generators (Visual Studio, Ninja Multi-Config) put the
# library one folder deeper, named after the configuration.
_CONFIGURATION_FOLDERS = ("Release", "RelWithDebInfo", "MinSizeRel", "Debug")

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

_lock = threading.Lock()


class _StateLock:
    """A re-entrant lock that a child made by ``os.fork()`` gets afresh.

    A fork copies a lock held by another thread as held, and that thread does
    not exist in the child: the child's first call would wait for ever. The
    modules keep a reference to this one object, so the child renews the lock
    inside it. A call that another thread had in progress at the fork leaves
    the child the library state that call was writing; register the user
    illuminant again in the child before relying on it.
    """

    def __init__(self):
        self._lock = threading.RLock()

    def acquire(self, blocking=True, timeout=-1):
        return self._lock.acquire(blocking, timeout)

    def release(self):
        self._lock.release()

    def __enter__(self):
        self._lock.acquire()
        return self

    def __exit__(self, *exception):
        self._lock.release()

    def _renew(self):
        self._lock = threading.RLock()


#: Held around every call that writes the library's process-wide state (the
#: user illuminant, the illuminant registry, the pipeline's working arrays) and
#: every call that reads it. ctypes releases the GIL during a call, so Python
#: threads would otherwise race inside the library; calls with built-in tables
#: only stay free to run concurrently. Renewed in a child made by fork.
state_lock = _StateLock()


def _renew_locks_in_child():
    global _lock
    _lock = threading.Lock()
    state_lock._renew()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_renew_locks_in_child)

_loaded = None
_loaded_path = None


def _is_windows(platform):
    return platform.startswith("win") or platform == "cygwin"


def _library_names(platform, stem="spektrel"):
    """File names of the library ``stem`` (spektrel, spektrel_batch, spektrel_readers), the preferred first."""
    if _is_windows(platform):
        # CMake names it spektrel.dll with MSVC and libspektrel.dll with MinGW.
        return [stem + ".dll", "lib" + stem + ".dll"]
    if platform == "darwin":
        return ["lib%s.dylib" % stem, "lib%s.1.dylib" % stem]
    return ["lib%s.so" % stem, "lib%s.so.1" % stem]


def _files_in(folder, platform):
    """Library files in one folder: the plain names first, versioned ones by name."""
    names = _library_names(platform)
    found = [os.path.join(folder, name) for name in names if os.path.isfile(os.path.join(folder, name))]
    if not _is_windows(platform) and platform != "darwin":
        for path in sorted(glob.glob(os.path.join(glob.escape(folder), "libspektrel.so.*"))):
            if path not in found and os.path.isfile(path):
                found.append(path)
    return found


def _source_root(package_dir):
    """The checkout that holds the package, or None for an installed package."""
    folder = os.path.abspath(package_dir)
    while True:
        if os.path.isfile(os.path.join(folder, "include", "spektrel.h")) and os.path.isfile(
            os.path.join(folder, "CMakeLists.txt")
        ):
            return folder
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def _build_tree_candidates(package_dir, platform):
    """Library files of the build tree, from the package folder up to the checkout root."""
    root = _source_root(package_dir)
    if root is None:
        return []
    folder = os.path.dirname(os.path.abspath(package_dir))
    while True:
        build_folders = sorted(
            path for path in glob.glob(os.path.join(glob.escape(folder), "build*")) if os.path.isdir(path)
        )
        preferred = os.path.join(folder, "build")
        if preferred in build_folders:
            build_folders.remove(preferred)
            build_folders.insert(0, preferred)
        found = []
        for build in build_folders:
            found += _files_in(build, platform)
            for configuration in _CONFIGURATION_FOLDERS:
                found += _files_in(os.path.join(build, configuration), platform)
        if found or folder == root:
            return found
        parent = os.path.dirname(folder)
        if parent == folder:
            return found
        folder = parent


def _system_candidates(platform, find_library):
    names = []
    found = find_library("spektrel")
    if found:
        names.append(found)
    fallback = "spektrel.dll" if _is_windows(platform) else (
        "libspektrel.1.dylib" if platform == "darwin" else "libspektrel.so.1")
    if fallback not in names:
        names.append(fallback)
    return names


def companion_candidates(stem, environment_variable, environ=None, platform=None):
    """Where to look for a library that belongs beside libspektrel (``spektrel_host``, ...).

    The file named by ``environment_variable`` when it is set; else the
    library's files in the folder the loaded libspektrel came from (and the
    folder it resolves to, for a link), then the system loader's name, so
    that the companion follows libspektrel's own search order.
    """
    environ = os.environ if environ is None else environ
    platform = sys.platform if platform is None else platform
    explicit = environ.get(environment_variable)
    if explicit:
        return [explicit]
    names = _library_names(platform, stem)
    found = []
    if _loaded_path is not None and os.path.dirname(_loaded_path):
        folders = [os.path.dirname(_loaded_path), os.path.dirname(os.path.realpath(_loaded_path))]
        for folder in folders:
            for name in names:
                candidate = os.path.join(folder, name)
                if candidate not in found and os.path.isfile(candidate):
                    found.append(candidate)
    return found + [names[-1]]


#: One place in the search: ``label`` says which step of the order it belongs
#: to, ``path`` is a file or a name for the system loader, and ``note`` is set
#: instead when the step had nothing to try (it says why).
Place = collections.namedtuple("Place", "label path note")


def search_plan(package_dir=None, environ=None, platform=None, find_library=None):
    """Return the places to look for the library, in order, as :data:`Place` tuples.

    The arguments exist for testing; by default they are this package's
    folder, ``os.environ``, ``sys.platform`` and ``ctypes.util.find_library``.
    A path that contains no folder separator is a name for the system loader.
    """
    package_dir = _PACKAGE_DIR if package_dir is None else package_dir
    environ = os.environ if environ is None else environ
    platform = sys.platform if platform is None else platform
    find_library = ctypes.util.find_library if find_library is None else find_library

    explicit = environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        return [Place(ENVIRONMENT_VARIABLE, explicit, None)]

    plan = []
    package_files = _files_in(package_dir, platform)
    if package_files:
        plan += [Place("package folder", path, None) for path in package_files]
    else:
        plan.append(Place("package folder", os.path.join(package_dir, _library_names(platform)[0]),
                          "no such file"))
    build_files = _build_tree_candidates(package_dir, platform)
    if build_files:
        plan += [Place("build tree", path, None) for path in build_files]
    else:
        root = _source_root(package_dir)
        if root:
            plan.append(Place("build tree", os.path.join(root, "build*"), "no library in any build folder"))
        else:
            plan.append(Place("build tree", package_dir, "not searched: the package is not inside a source checkout"))
    plan += [Place("system loader", name, None) for name in _system_candidates(platform, find_library)]
    return plan


def _try_load(path):
    """Load one candidate; return (library, None) or (None, reason)."""
    is_name = os.sep not in path and (os.altsep is None or os.altsep not in path)
    if not is_name and not os.path.isfile(path):
        return None, "no such file"
    try:
        handle = ctypes.CDLL(path)
    except OSError as error:
        return None, "cannot be loaded: %s" % error
    missing = [name for name in EXPORTS if not hasattr(handle, name)]
    if missing:
        return None, "is not the Spektrel library (no %s)" % ", ".join(missing)
    return handle, None


#: The prototype of every export: (result type, argument types); pointers are
#: plain addresses. Held to EXPORTS by the tests.
_POINTER = ctypes.c_void_p
_RESULT = ctypes.c_int32
PROTOTYPES = {
    "_LoadIlluminantTable": (_RESULT, []),
    "_RegUserIlluminant": (_RESULT, [_POINTER]),
    "_SetVfsThreshold": (None, [ctypes.c_float]),
    "_SpectrumToColor": (_RESULT, [_POINTER, _POINTER]),
    "_SpectrumToDensity": (_RESULT, [_POINTER, _POINTER, ctypes.c_int32]),
    "_SpectrumToIndex": (_RESULT, [_POINTER, _POINTER, ctypes.c_int32]),
    "_CalcDeltaE": (_RESULT, [_POINTER, _POINTER, _POINTER, ctypes.c_int32, _POINTER]),
    "_CalcVirRadianceFactor": (_RESULT, [_POINTER, _POINTER, ctypes.c_int32]),
    "_CalcPreRadFactor": (_RESULT, [_POINTER, _POINTER, _POINTER, _POINTER]),
}


def _declare(handle):
    """Give every export its prototype."""
    for name, (restype, argtypes) in PROTOTYPES.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


def load_library(path=None):
    """Load the shared library and return it as a ``ctypes.CDLL``.

    Without ``path`` the library is searched as this module describes; with
    ``path`` exactly that file (or loader name) is used. The first successful
    load is kept for the whole process: later calls return the same library,
    and a different ``path`` after that is an error, because the library holds
    process-wide state (the user illuminant, the illuminant registry).

    Raises:
        LibraryNotFoundError: no usable library; the message lists every place
            that was looked at and why it was not used.
    """
    global _loaded, _loaded_path
    with _lock:
        if _loaded is not None:
            if path is not None and os.path.abspath(path) != os.path.abspath(_loaded_path):
                raise RuntimeError(
                    "the Spektrel library is already loaded from %s; it cannot be replaced "
                    "by %s in the same process" % (_loaded_path, path)
                )
            return _loaded
        plan = [Place("argument", path, None)] if path is not None else search_plan()
        looked = []
        for label, candidate, note in plan:
            handle, reason = (None, note) if note else _try_load(candidate)
            if handle is not None:
                _loaded = _declare(handle)
                _loaded_path = candidate
                return _loaded
            looked.append("%s: %s (%s)" % (label, candidate, reason))
        raise LibraryNotFoundError(
            "the Spektrel library was not found; set %s to the full path of the built library. "
            "Looked at:\n  %s" % (ENVIRONMENT_VARIABLE, "\n  ".join(looked)),
            looked,
        )


def library():
    """Return the loaded library, loading it on first use."""
    return _loaded if _loaded is not None else load_library()


def library_path():
    """Return the path (or loader name) the library was loaded from, or None."""
    return _loaded_path


def sibling_candidates(environment_variable, stem):
    """Where a library of this project beside libspektrel is looked for.

    The file named by ``environment_variable`` alone when it is set; else the
    library ``stem`` in the folder of the loaded libspektrel and of every place
    of its search plan, and last the bare names for the system loader.
    """
    explicit = os.environ.get(environment_variable)
    if explicit:
        return [explicit]
    found = []
    places = [library_path()] if library_path() else []
    places += [place.path for place in search_plan()]
    for path in places:
        folder = os.path.dirname(path)
        if not folder or "*" in path:
            continue
        for name in _library_names(sys.platform, stem):
            candidate = os.path.join(folder, name)
            if candidate not in found:
                found.append(candidate)
    found += [name for name in _library_names(sys.platform, stem)[1:]]
    return found


def load_sibling(environment_variable, stem, probe, what):
    """Loads the first usable library of ``sibling_candidates`` that has the symbol ``probe``.

    Returns the ``ctypes.CDLL``; raises LibraryNotFoundError listing every
    place looked at, and why each was passed over, naming the library as ``what``.
    """
    looked = []
    for candidate in sibling_candidates(environment_variable, stem):
        is_name = os.sep not in candidate and (os.altsep is None or os.altsep not in candidate)
        if not is_name and not os.path.isfile(candidate):
            looked.append("%s (no such file)" % candidate)
            continue
        try:
            handle = ctypes.CDLL(candidate)
        except OSError as error:
            looked.append("%s (cannot be loaded: %s)" % (candidate, error))
            continue
        if not hasattr(handle, probe):
            looked.append("%s (not the %s)" % (candidate, what))
            continue
        return handle
    raise LibraryNotFoundError(
        "the Spektrel %s was not found; set %s to the full path of lib%s. Looked at:\n  %s"
        % (what, environment_variable, stem, "\n  ".join(looked)), looked)
