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
import itertools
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


#: The most items of one piece of an array: in single precision (2.4 MB of
#: spectra) the piece stays in the cache between its conversion and its
#: computation, and the Python work per piece (a few microseconds with the
#: GIL held) stays far below the piece's computation, however many threads.
CHUNK_ITEMS = 16384
#: The fewest items of a piece, so that small arrays are not cut finer than
#: is worth a thread.
MIN_CHUNK_ITEMS = 2048
#: Pieces per thread: one. Every piece costs some Python work with the GIL
#: held, and with many threads finer pieces queue up for the GIL (measured:
#: two pieces per thread are about a third slower on 15 threads).
PIECES_PER_THREAD = 1

_pool = None
_pool_size = 0
_pool_lock = threading.Lock()


def _workers(count):
    """A thread pool with at least ``count`` threads, kept for the process."""
    global _pool, _pool_size
    import concurrent.futures
    with _pool_lock:
        if _pool_size < count:
            if _pool is not None:
                _pool.shutdown(wait=False)
            _pool = concurrent.futures.ThreadPoolExecutor(max_workers=count,
                                                          thread_name_prefix="spektrel-batch")
            _pool_size = count
        return _pool


def run_pieces(handle, inputs, count, record_width, call, threads):
    """Run one batch function over an array, piece by piece, on up to ``threads`` threads.

    Each piece of :data:`CHUNK_ITEMS` items is converted to single precision,
    checked for NaN and infinities and computed by the batch library on the
    thread that converted it, so that the conversion and the checks run in
    parallel too and the piece is still in the cache when it is computed.
    numpy and ctypes release the GIL for all three.

    Args:
        handle: the batch library.
        inputs: numpy arrays of shape (count, width), any float dtype and
            layout; or of shape (width,) for one record shared by every item.
        count: the number of items.
        record_width: floats the batch function writes per item.
        call: ``call(handle, addresses, items, values_address, codes_address)``
            runs the batch function on one piece with one thread; ``addresses``
            are the pieces' inputs in single precision, contiguous.
        threads: 0 for every hardware thread, else the most threads to use.

    Returns:
        ``(values, codes, non_finite, largest)``: float32 (count, record_width),
        int32 (count,), for each input a boolean per item that is True where
        that input's item holds NaN or an infinity (None for an input without
        any), and the largest finite value of the first input (None when it
        has none).
    """
    import numpy
    values = numpy.empty((count, record_width), dtype=numpy.float32)
    codes = numpy.empty(count, dtype=numpy.int32)
    non_finite = [numpy.zeros(count, dtype=bool) for _ in inputs]
    shared = []
    for array in inputs:
        if array.ndim == 1:
            with numpy.errstate(over="ignore"):
                shared.append(numpy.ascontiguousarray(array, dtype=numpy.float32))
        else:
            shared.append(None)
    wanted = threads or handle.spektrel_batch_hardware_threads()
    # PIECES_PER_THREAD pieces per thread where that keeps them within the
    # bounds; the threads take pieces until none are left, so that one slowed
    # down by other work on the machine takes fewer.
    size = min(CHUNK_ITEMS, max(MIN_CHUNK_ITEMS, -(-count // (PIECES_PER_THREAD * wanted))))
    pieces = [(start, min(start + size, count)) for start in range(0, count, size)]
    taken = itertools.count()  # next() on it is atomic under the GIL
    values_address, codes_address = values.ctypes.data, codes.ctypes.data
    record_bytes = record_width * 4
    groups = max(1, min(wanted, len(pieces)))

    def run_group(_group):
        largest = None
        bad = [False] * len(inputs)
        for piece_index in taken:
            if piece_index >= len(pieces):
                break
            start, stop = pieces[piece_index]
            converted = []
            for array, one in zip(inputs, shared):
                if one is not None:
                    converted.append(one)
                    continue
                with numpy.errstate(over="ignore"):
                    converted.append(numpy.ascontiguousarray(array[start:stop], dtype=numpy.float32))
            for position, piece in enumerate(converted):
                lowest, highest = piece.min(), piece.max()
                if numpy.isfinite(lowest) and numpy.isfinite(highest):
                    finite_highest = float(highest)
                else:
                    finite = numpy.isfinite(piece)
                    flags = ~finite.all(axis=-1)
                    non_finite[position][start:stop] |= flags
                    bad[position] = True
                    finite_highest = (float(numpy.max(piece, where=finite, initial=-numpy.inf))
                                      if finite.any() else None)
                if position == 0 and finite_highest is not None:
                    largest = finite_highest if largest is None else max(largest, finite_highest)
            call(handle, [piece.ctypes.data for piece in converted], stop - start,
                 values_address + start * record_bytes, codes_address + start * 4)
        return largest, bad

    if groups == 1:
        outcomes = [run_group(0)]
    else:
        pool = _workers(groups - 1)
        futures = [pool.submit(run_group, group) for group in range(1, groups)]
        outcomes = [run_group(0)] + [future.result() for future in futures]
    largest_values = [largest for largest, _ in outcomes if largest is not None]
    flagged = [mask if any(bad[index] for _, bad in outcomes) else None for index, mask in enumerate(non_finite)]
    return values, codes, flagged, max(largest_values) if largest_values else None
