"""Turning caller values into single-precision buffers the library can read.

One value (a spectrum of 36 numbers, a colour of 3) works without numpy and
gives plain Python numbers back. Anything with more dimensions goes through
numpy, and the results come back as numpy arrays whose leading shape is that
of the input.
"""

import ctypes
import numbers

__all__ = ["numpy_module", "has_numpy", "Batch", "as_batch", "float32_buffer", "positions"]


def numpy_module(purpose="array inputs and outputs"):
    """Return numpy, or explain that it is needed for ``purpose``."""
    try:
        import numpy
    except ImportError as error:
        raise ImportError(
            "numpy is needed for %s; install it (Debian: python3-numpy) or pass "
            "one value as a plain sequence" % purpose
        ) from error
    return numpy


def has_numpy():
    """True when numpy can be imported."""
    try:
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True


class Batch:
    """A C-contiguous float32 buffer of ``count`` items of ``width`` values each.

    ``shape`` is the leading shape of the caller's input (``()`` for one
    item); ``address(i)`` is the address of item i for the library.
    """

    def __init__(self, owner, base, count, width, shape):
        self._owner = owner  # keeps the memory alive while the batch is used
        self._base = base
        self.count = count
        self.width = width
        self.shape = shape

    @property
    def single(self):
        """True when the caller passed one item, not an array of them."""
        return self.shape == ()

    def address(self, item):
        return self._base + item * self.width * 4


def _is_flat_sequence(value):
    try:
        return all(isinstance(entry, numbers.Real) for entry in value)
    except TypeError:
        return False


def float32_buffer(values, width, what):
    """Return a ctypes float array of exactly ``width`` values, without numpy."""
    values = list(values)
    if len(values) != width:
        raise ValueError("%s must have %d values, not %d" % (what, width, len(values)))
    return (ctypes.c_float * width)(*[float(value) for value in values])


def as_batch(values, width, what):
    """Return a :class:`Batch` for one item of ``width`` values or an array of them.

    The last axis must have ``width`` entries. One item given as a plain
    sequence of numbers does not need numpy.
    """
    if not hasattr(values, "__len__") and not hasattr(values, "__array__"):
        values = list(values)  # an iterator would be used up by the first look at it
    is_numpy_array = type(values).__module__.split(".")[0] == "numpy"
    if not is_numpy_array and _is_flat_sequence(values) and not has_numpy():
        buffer = float32_buffer(values, width, what)
        return Batch(buffer, ctypes.addressof(buffer), 1, width, ())
    numpy = numpy_module("%s given as an array" % what)
    # A double beyond the float range becomes an infinity, which the input
    # checks then report with its position; numpy's own warning would not.
    with numpy.errstate(over="ignore"):
        array = numpy.ascontiguousarray(numpy.asarray(values, dtype=numpy.float32))
    if array.ndim == 0 or array.shape[-1] != width:
        raise ValueError(
            "%s must have %d values along the last axis; got shape %s" % (what, width, array.shape)
        )
    shape = array.shape[:-1]
    count = int(numpy.prod(shape)) if shape else 1
    return Batch(array, array.ctypes.data if array.size else 0, count, width, shape)


def positions(shape, item):
    """The index in the caller's leading shape of flat item ``item``."""
    index = []
    for extent in reversed(shape):
        index.append(item % extent)
        item //= extent
    return tuple(reversed(index))


def scan_items(items):
    """Return ``(non_finite, largest)`` for a numpy array of items along its last axis.

    ``non_finite`` is None when every value is finite, else True per item
    holding NaN or an infinity; ``largest`` the largest finite value (None
    if there is none). The common case, all finite, costs one minimum and
    one maximum.
    """
    numpy = numpy_module()
    lowest, highest = items.min(), items.max()  # NaN and infinities reach one or the other
    if numpy.isfinite(lowest) and numpy.isfinite(highest):
        return None, float(highest)
    finite = numpy.isfinite(items)
    largest = float(numpy.max(items, where=finite, initial=-numpy.inf)) if finite.any() else None
    return ~finite.all(axis=-1), largest


def scan_values(batch):
    """Return ``(non_finite, largest)`` for the values of a batch, as the library receives them.

    ``non_finite`` is None when every value is finite, else a boolean per
    item (True where the item holds NaN or an infinity; values are judged in
    single precision, so a double beyond the float range counts as
    infinite). ``largest`` is the largest finite value (None if there is
    none). The common case, all finite, costs one minimum and one maximum.
    """
    owner = batch._owner
    if batch.count == 0:
        return None, None
    if type(owner).__module__.split(".")[0] == "numpy":
        return scan_items(owner.reshape(batch.count, batch.width))
    import math
    values = list(owner)
    finite = [value for value in values if math.isfinite(value)]
    largest = max(finite) if finite else None
    return (None if len(finite) == len(values) else [True]), largest


def first_position(shape, flags):
    """The caller's index of the first True entry of ``flags`` (None for a single item)."""
    if shape == ():
        return None
    numpy = numpy_module()
    return positions(shape, int(numpy.argmax(numpy.asarray(flags))))
