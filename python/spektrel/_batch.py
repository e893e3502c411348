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

from . import _arrays
from ._library import _library_names, library, library_path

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
#: The same four spectrum calls on float64 spectra (interface 1.1): they round
#: each spectrum to single precision on the thread that computes it and scan it
#: on the way, so a numpy float64 array is read once and never converted whole.
_DOUBLE_FUNCTIONS = {
    "spektrel_batch_spectrum_to_color_double": ["p", "i64", "i64", "i32", "i32", "i32", "p", "i64", "p", "i32", "p"],
    "spektrel_batch_brightness_double": ["p", "i64", "i64", "p", "i64", "p", "i32", "p"],
    "spektrel_batch_whiteness_tint_double": ["p", "i64", "i64", "i32", "i32", "p", "i64", "p", "i32", "p"],
    "spektrel_batch_density_double": ["p", "i64", "i64", "i32", "p", "i64", "p", "i32", "p"],
}
_CTYPES = {"p": ctypes.c_void_p, "i64": ctypes.c_int64, "i32": ctypes.c_int32}


class InputScan(ctypes.Structure):
    """SpektrelBatchInputScan: what a call on float64 spectra found in them."""

    _fields_ = [("nonFiniteItems", ctypes.c_int64), ("largestFinite", ctypes.c_float),
                ("reserved", ctypes.c_int32)]

_lock = threading.Lock()
_searched = False
_batch = None
_batch_path = None
_status = "not looked for yet"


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
        return [_library_names(platform, "spektrel_batch")[-1]]
    folders = [folder]
    real_folder = os.path.dirname(os.path.realpath(spektrel_path))
    if real_folder != os.path.realpath(folder):
        folders.append(real_folder)
    return [os.path.join(place, name) for place in folders for name in _library_names(platform, "spektrel_batch")
            if os.path.isfile(os.path.join(place, name))]


def _declare_functions(handle, functions):
    for name, arguments in functions.items():
        function = getattr(handle, name)
        function.restype = ctypes.c_int32
        function.argtypes = [_CTYPES[kind] for kind in arguments]


def _declare(handle):
    _declare_functions(handle, _FUNCTIONS)
    # An older library of the same major version lacks them: float64 arrays
    # are then converted piece by piece here.
    handle.reads_double = all(hasattr(handle, name) for name in _DOUBLE_FUNCTIONS)
    if handle.reads_double:
        _declare_functions(handle, _DOUBLE_FUNCTIONS)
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


#: The most items of a piece computed on one thread: in single precision
#: (2.4 MB of spectra) it stays in the cache between its conversion and its
#: computation.
CHUNK_ITEMS = 16384
#: The fewest items of a piece, so that small arrays are not cut finer than
#: is worth a thread.
MIN_CHUNK_ITEMS = 2048
#: The most threads that convert and check an array for a computation on
#: several threads (measured on 15 threads, float32 spectra to CIELAB: 1, 2,
#: 4 and 8 checking threads gave 21, 18.5, 16 and 18.5 ns a spectrum).
CHECK_THREADS = 4

_pool = None
_pool_pid = None
_pool_lock = threading.Lock()


def _renew_locks_in_child():
    """A child made by fork gets its own locks: another thread may have held the parent's."""
    global _lock, _pool_lock
    _lock = threading.Lock()
    _pool_lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_renew_locks_in_child)


def _checkers():
    """The pool of the threads that convert and check beside the calling one, kept for the process.

    It has :data:`CHECK_THREADS` - 1 workers whatever a call needs (the pool
    starts a thread only when work waits for one), so it is never replaced
    under a call from another Python thread. A child made by fork inherits
    the pool object but none of its threads: it makes a pool of its own.
    """
    global _pool, _pool_pid
    import concurrent.futures
    with _pool_lock:
        if _pool is None or _pool_pid != os.getpid():
            _pool = concurrent.futures.ThreadPoolExecutor(max_workers=CHECK_THREADS - 1,
                                                          thread_name_prefix="spektrel-batch")
            _pool_pid = os.getpid()
        return _pool


def _require_accepted(status):
    """Raise when the batch library refused a call: the binding passed it something it should not have."""
    if status != 0:
        raise RuntimeError("the batch library refused an array it was given (status %d)" % status)


_buffers = threading.local()


def _piece_buffer(index, items, width):
    """This thread's single-precision buffer for input ``index`` of a piece.

    Kept from call to call, so that a piece is converted into memory that is
    already mapped and in the cache rather than into fresh pages.
    """
    import numpy
    buffers = getattr(_buffers, "arrays", None)
    if buffers is None:
        buffers = _buffers.arrays = {}
    buffer = buffers.get(index)
    if buffer is None or buffer.shape[0] < items or buffer.shape[1] != width:
        buffer = buffers[index] = numpy.empty((max(items, CHUNK_ITEMS), width), dtype=numpy.float32)
    return buffer


def run_pieces(handle, inputs, count, record_width, call, threads):
    """Run one batch function over an array, piece by piece, on up to ``threads`` threads.

    On one thread, each piece of up to :data:`CHUNK_ITEMS` items is converted
    to single precision, checked for NaN and infinities and computed by the
    batch library right away, while it is still in the cache. On more
    threads, up to :data:`CHECK_THREADS` threads convert and check one piece
    each (numpy releases the GIL), and then one call of the batch library
    computes the whole array on all the threads asked for: the library's threads need no GIL and take their items
    from a shared counter, where Python threads would queue for the GIL
    between pieces.

    Args:
        handle: the batch library.
        inputs: numpy arrays of shape (count, width), any float dtype and
            layout; or of shape (width,) for one record shared by every item.
        count: the number of items.
        record_width: floats the batch function writes per item.
        call: ``call(handle, addresses, items, values_address, codes_address, threads)``
            runs the batch function on ``items`` items; ``addresses`` are its
            inputs in single precision, contiguous.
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
    # On one thread: pieces small enough to stay in the cache from their
    # conversion to their computation.
    size = min(CHUNK_ITEMS, max(MIN_CHUNK_ITEMS, -(-count // wanted)))
    pieces = [(start, min(start + size, count)) for start in range(0, count, size)]
    groups = max(1, min(wanted, len(pieces)))
    if groups > 1:
        # On several: one piece for each of a few threads. The conversion and
        # the checks stream memory, which a few threads saturate, and every
        # piece costs some Python work with the GIL held, for which more
        # threads or more pieces would only queue.
        size = max(MIN_CHUNK_ITEMS, -(-count // min(groups, CHECK_THREADS)))
        pieces = [(start, min(start + size, count)) for start in range(0, count, size)]
    check_groups = min(groups, len(pieces))
    taken = itertools.count()  # next() on it is atomic under the GIL
    values_address, codes_address = values.ctypes.data, codes.ctypes.data
    record_bytes = record_width * 4
    # On several threads every input is converted into one whole array first.
    whole = [None] * len(inputs)
    if groups > 1:
        for index, (array, one) in enumerate(zip(inputs, shared)):
            if one is None and not (array.dtype == numpy.float32 and array.flags.c_contiguous):
                whole[index] = numpy.empty(array.shape, dtype=numpy.float32)

    def run_group(_group):
        largest = None
        bad = [False] * len(inputs)
        for piece_index in taken:
            if piece_index >= len(pieces):
                break
            start, stop = pieces[piece_index]
            converted = []
            for index, (array, one) in enumerate(zip(inputs, shared)):
                if one is not None:
                    converted.append(one)
                    continue
                source = array[start:stop]
                if whole[index] is not None:
                    piece = whole[index][start:stop]
                elif source.dtype == numpy.float32 and source.flags.c_contiguous:
                    converted.append(source)  # already what the library reads
                    continue
                else:
                    piece = _piece_buffer(index, size, array.shape[1])[:stop - start]
                with numpy.errstate(over="ignore"):
                    numpy.copyto(piece, source, casting="same_kind")
                converted.append(piece)
            for position, piece in enumerate(converted):
                flags, finite_highest = _arrays.scan_items(piece)
                if flags is not None:
                    non_finite[position][start:stop] |= flags
                    bad[position] = True
                if position == 0 and finite_highest is not None:
                    largest = finite_highest if largest is None else max(largest, finite_highest)
            if groups == 1:
                _require_accepted(call(handle, [piece.ctypes.data for piece in converted], stop - start,
                                       values_address + start * record_bytes, codes_address + start * 4, 1))
        return largest, bad

    if groups == 1:
        outcomes = [run_group(0)]
    else:
        futures = []
        if check_groups > 1:
            pool = _checkers()
            futures = [pool.submit(run_group, group) for group in range(1, check_groups)]
        outcomes = [run_group(0)] + [future.result() for future in futures]
        arrays = [one if one is not None else (converted if converted is not None else array)
                  for array, one, converted in zip(inputs, shared, whole)]
        # The library spreads the items over the threads asked for, and takes
        # fewer where there are too few items for them.
        _require_accepted(call(handle, [array.ctypes.data for array in arrays], count, values_address,
                               codes_address, threads))
    largest_values = [largest for largest, _ in outcomes if largest is not None]
    flagged = [mask if any(bad[index] for _, bad in outcomes) else None for index, mask in enumerate(non_finite)]
    return values, codes, flagged, max(largest_values) if largest_values else None


def reads_directly(handle, items):
    """True when the batch library can read ``items``, a (count, 36) array, as it stands.

    That is float64 in the machine's byte order with each spectrum's values
    contiguous, from a library that has the float64 calls.
    """
    import numpy
    return (getattr(handle, "reads_double", False) and items.dtype == numpy.float64
            and items.ndim == 2 and items.strides[1] == 8 and items.strides[0] >= 8 * items.shape[1])


def run_double(handle, items, record_width, call, threads):
    """Run one float64 batch function over ``items`` in one call, on up to ``threads`` threads.

    ``call(handle, address, stride, count, values_address, codes_address, threads, scan_address)``
    runs it. Returns what :func:`run_pieces` returns. The library counts the
    spectra holding NaN or an infinity; only when there are any are they
    found again here, piece by piece.
    """
    import numpy
    count = items.shape[0]
    values = numpy.empty((count, record_width), dtype=numpy.float32)
    codes = numpy.empty(count, dtype=numpy.int32)
    scan = InputScan()
    _require_accepted(call(handle, items.ctypes.data, items.strides[0], count, values.ctypes.data,
                           codes.ctypes.data, threads, ctypes.addressof(scan)))
    flags = None
    if scan.nonFiniteItems:
        flags = numpy.zeros(count, dtype=bool)
        for start in range(0, count, CHUNK_ITEMS):
            with numpy.errstate(over="ignore"):
                piece = items[start:start + CHUNK_ITEMS].astype(numpy.float32)
            flags[start:start + CHUNK_ITEMS] = ~numpy.isfinite(piece).all(axis=1)
    largest = float(scan.largestFinite) if scan.largestFinite != float("-inf") else None
    return values, codes, [flags], largest
