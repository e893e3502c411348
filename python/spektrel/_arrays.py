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
