"""The array functions over the blocks of a Dask array, for more than one machine.

Each function takes a Dask array whose last axis holds the 36 bands (or the
three CIELAB values) and returns a lazy Dask array of the results with the
same blocks along the leading axes: every block is one call of the matching
function of :mod:`spektrel` in whichever process computes it, so a
``dask.distributed`` cluster spreads the work over its workers. Each worker
process loads the library the way the binding always does
(``SPEKTREL_LIBRARY``, the package folder, the build tree, the system loader),
so it must be able to find it there.

The values are bit for bit those of the in-process call on the whole array.
``errors="raise"`` raises when the failing block is computed, with the
position of the first bad item in the whole array.

``threads`` is the batch library's thread count inside one block; it is 1 by
default because a Dask worker already runs one block per thread it has.

Needs Dask (Debian: ``python3-dask``; ``python3-distributed`` for a cluster).

>>> import dask.array, spektrel.dask                      # doctest: +SKIP
>>> spectra = dask.array.from_zarr("spectra.zarr")        # doctest: +SKIP
>>> lab = spektrel.dask.spectrum_to_color(spectra, "lab") # doctest: +SKIP
>>> lab.to_zarr("lab.zarr")                               # doctest: +SKIP
"""

import functools

import dask.array
import numpy

from . import color
from .errors import NonFiniteInputError, SpektrelError, error_class

__all__ = ["spectrum_to_color", "source_color", "delta_e", "brightness", "whiteness_tint", "density"]


def _global_position(error, block_info):
    """The block's error again, with its position counted in the whole array."""
    if error.position is None or not block_info or 0 not in block_info:
        return error
    location = block_info[0]["array-location"]
    position = tuple(start + offset for (start, _stop), offset in zip(location, error.position))
    if isinstance(error, NonFiniteInputError):
        return NonFiniteInputError(error.function, position, error.what)
    if isinstance(error, SpektrelError):
        return error_class(error.code)(error.code, error.function, position, error.result)
    return error


def _on_block(function, block, *arguments, block_info=None, **keywords):
    """One block through ``function``; errors carry whole-array positions."""
    try:
        return function(block, *arguments, **keywords)
    except (NonFiniteInputError, SpektrelError) as error:
        raise _global_position(error, block_info) from None


def _last_axis_whole(array, width, what):
    """The array with its last axis of ``width`` values in one block."""
    array = dask.array.asarray(array)
    if array.ndim == 0 or array.shape[-1] != width:
        raise ValueError("%s must have %d values along the last axis; got shape %s" % (what, width, array.shape))
    if len(array.chunks[-1]) > 1:
        array = array.rechunk({array.ndim - 1: -1})
    return array


def _map_spectra(function, spectra, width, **keywords):
    """``function`` over the blocks of a (..., 36) array, giving (..., width) or (...) for width 0."""
    spectra = _last_axis_whole(spectra, 36, "spectra")
    leading = spectra.chunks[:-1]
    compute = functools.partial(_on_block, function, **keywords)
    if width == 0:
        return dask.array.map_blocks(compute, spectra, dtype=numpy.float64, chunks=leading,
                                     drop_axis=spectra.ndim - 1, meta=numpy.empty((0,) * len(leading)))
    return dask.array.map_blocks(compute, spectra, dtype=numpy.float64, chunks=leading + ((width,),),
                                 meta=numpy.empty((0,) * spectra.ndim))


def spectrum_to_color(spectra, space="lab", illuminant="D65", observer=10, errors="raise", threads=1):
    """:func:`spektrel.spectrum_to_color` over the blocks of a (..., 36) Dask array; gives (..., 3)."""
    return _map_spectra(color.spectrum_to_color, spectra, 3, space=space, illuminant=illuminant,
                        observer=observer, errors=errors, threads=threads)


def source_color(spectra, space="xyz", observer=10, errors="raise", threads=1):
    """:func:`spektrel.source_color` over the blocks of a (..., 36) Dask array; gives (..., 3)."""
    return _map_spectra(color.source_color, spectra, 3, space=space, observer=observer, errors=errors,
                        threads=threads)


def brightness(spectra, errors="raise", threads=1):
    """:func:`spektrel.brightness` over the blocks of a (..., 36) Dask array; gives (...)."""
    return _map_spectra(color.brightness, spectra, 0, errors=errors, threads=threads)


def whiteness_tint(spectra, illuminant="D65", observer=10, errors="raise", threads=1):
    """:func:`spektrel.whiteness_tint` over the blocks of a (..., 36) Dask array; gives (..., 2)."""
    return _map_spectra(color.whiteness_tint, spectra, 2, illuminant=illuminant, observer=observer,
                        errors=errors, threads=threads)


def density(spectra, status=0, partial=False, errors="raise", threads=1):
    """:func:`spektrel.density` over the blocks of a (..., 36) Dask array; gives (..., 4)."""
    return _map_spectra(color.density, spectra, 4, status=status, partial=partial, errors=errors,
                        threads=threads)


def delta_e(samples, reference, formula="ciede2000", kL=1.0, kC=1.0, kH=1.0, l=None, c=None,
            components=False, errors="raise", threads=1):
    """:func:`spektrel.delta_e` of a (..., 3) Dask array of samples against a reference.

    ``reference`` is one colour (L*, a*, b*) for every sample, or a Dask array
    of the samples' shape; the result is (...) or, with ``components=True``,
    (..., 4).
    """
    samples = _last_axis_whole(samples, 3, "samples")
    keywords = dict(formula=formula, kL=kL, kC=kC, kH=kH, l=l, c=c, components=components, errors=errors,
                    threads=threads)
    leading = samples.chunks[:-1]
    if isinstance(reference, dask.array.Array):
        reference = _last_axis_whole(reference, 3, "reference").rechunk(samples.chunks)
        arrays = (samples, reference)
    else:
        reference = numpy.asarray(reference, dtype=numpy.float64)
        if reference.shape != (3,):
            raise ValueError("a reference that is not a Dask array must be one colour (L*, a*, b*)")
        arrays = (samples,)
    function = color.delta_e if len(arrays) == 2 else functools.partial(_one_reference_block, reference)
    compute = functools.partial(_on_block, function, **keywords)
    if components:
        return dask.array.map_blocks(compute, *arrays, dtype=numpy.float64, chunks=leading + ((4,),),
                                     meta=numpy.empty((0,) * samples.ndim))
    return dask.array.map_blocks(compute, *arrays, dtype=numpy.float64, chunks=leading,
                                 drop_axis=samples.ndim - 1, meta=numpy.empty((0,) * len(leading)))


def _one_reference_block(reference, samples, **keywords):
    return color.delta_e(samples, reference, **keywords)
