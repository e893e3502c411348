"""Colour from spectra: colour spaces, light sources, colour difference, indices, density.

Every function takes one spectrum (36 reflectance factors at 380, 390, ...,
730 nm, 1.0 = the perfect white diffuser, not percent) or an array of them
whose last axis has 36 entries. One spectrum gives plain numbers (a named
tuple for several values); an array of shape (..., 36) gives a float64 numpy
array of shape (...) or (..., k). The values are the library's
single-precision results, widened exactly.

Where the library marks a value as absent (a colour temperature off the
Planckian locus, a density without a positive filter sum), the binding gives
NaN, never the marker itself.

Arrays are computed by the batch library (``libspektrel_batch``) when it lies
beside libspektrel: one call for the whole array, spread over ``threads``
threads (0, the default, is every core; 1 is the calling thread only), with
the GIL released, and bit for bit the values of one call per spectrum.
Without it every item is one library call, and ``threads`` is ignored.

Inputs are checked as the command-line tool checks them: an input holding NaN
or an infinity raises :class:`NonFiniteInputError` naming the first bad item
(``errors="nan"`` gives NaN for those items instead), and reflectance values
above 2 warn with :class:`PercentScaleWarning` that they look like percent.

Illuminant F12 ("F12", id 13) is the instrument's own lamp, not CIE F12: its
weighting tables are data of the instrument, not derived from the CIE
distribution. Its white point is X, Y, Z = {f12:white_point_2} (2 degree) and
{f12:white_point_10} (10 degree) against CIE F12's {f12:cie_white_point_2} and
{f12:cie_white_point_10}, and on the 24 ColorChecker patches colours under it
differ from those under CIE F12 (registered as the user illuminant) by
{f12:colorchecker_delta_e00} CIEDE2000 at most. For CIE F12 itself, register its
distribution with :func:`register_user_illuminant` and use ``"USER"``.
"""

import collections
import ctypes
import numbers
import warnings

from . import _arrays, _batch, _host, _interface
from ._library import library, state_lock
from .errors import (
    DensityError,
    NonFiniteInputError,
    PercentScaleWarning,
    UserIlluminantNotRegisteredError,
    error_class,
    raise_for_code,
)
from .records import (
    NO_VALUE,
    ColorRequest,
    DeltaEFactors,
    DeltaEResult,
    DensityResult,
    IlluminantSpd,
    IndexRequest,
    LabColor,
    ILLUMINANT_SAMPLES,
    SPECTRUM_BANDS,
)
from .selectors import (
    COLOR_SPACES,
    DELTA_E_FORMULAS,
    ILLUMINANT_LIGHT_SOURCE,
    ILLUMINANT_USER,
    SOURCE_COLOR_SPACES,
    illuminant_id,
    observer_index,
    selector,
)

__all__ = [
    "Lab",
    "LCh",
    "XYZ",
    "Yxy",
    "HunterLab",
    "CCT",
    "DeltaE",
    "WhitenessTint",
    "Densities",
    "spectrum_to_color",
    "source_color",
    "delta_e",
    "brightness",
    "whiteness_tint",
    "density",
    "register_user_illuminant",
    "set_vfs_threshold",
]

Lab = collections.namedtuple("Lab", "L a b")
Lab.__doc__ = "CIELAB L*, a*, b*."
LCh = collections.namedtuple("LCh", "L C h")
LCh.__doc__ = "CIELCh: L*, chroma C*ab, hue angle hab in degrees [0, 360)."
XYZ = collections.namedtuple("XYZ", "X Y Z")
XYZ.__doc__ = "Tristimulus values X, Y, Z (Y = 100 for the perfect white diffuser)."
Yxy = collections.namedtuple("Yxy", "x y Y")
Yxy.__doc__ = "Chromaticity x, y and luminance factor Y, in the library's order x, y, Y."
HunterLab = collections.namedtuple("HunterLab", "L a b")
HunterLab.__doc__ = "Hunter L, a, b with Ka and Kb from the illuminant's white point."
CCT = collections.namedtuple("CCT", "Y temperature distance")
CCT.__doc__ = (
    "A light source's 2-degree Y, its correlated colour temperature in kelvin and its "
    "signed distance from the Planckian locus in the CIE 1960 uv diagram; temperature and "
    "distance are NaN when the source has no correlated colour temperature "
    "(off the locus, outside 2300 to 20000 K)."
)
DeltaE = collections.namedtuple("DeltaE", "dE dL da db")
DeltaE.__doc__ = "A colour difference and its CIELAB components, sample minus reference."
WhitenessTint = collections.namedtuple("WhitenessTint", "whiteness tint")
WhitenessTint.__doc__ = "CIE whiteness W and tint T."
Densities = collections.namedtuple("Densities", "red green blue visual")
Densities.__doc__ = (
    "Status densities: red (cyan), green (magenta), blue (yellow) and visual; NaN in a "
    "channel whose filter sum was not positive."
)

_SPACE_RESULTS = {0: Lab, 1: LCh, 2: XYZ, 3: Yxy, 4: HunterLab, 6: CCT}
_NAN = float("nan")
_ERROR_POLICIES = ("raise", "nan")
_INT32_MAX = 2 ** 31 - 1

# Set once a user illuminant has been installed by this process; until then
# illuminant 14 is all zero and every colour under it would be black.
_user_registered = False


def _plain_tuple(*values):
    return tuple(values)


def _no_value_to_nan(value):
    return _NAN if value == NO_VALUE else value


def _check_errors(errors):
    if errors not in _ERROR_POLICIES:
        raise ValueError("errors must be 'raise' or 'nan', not %r" % (errors,))


def _check_threads(threads):
    """The thread count as an int: 0 (every core), 1 (the calling thread) or more."""
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or not 0 <= threads <= _INT32_MAX:
        raise ValueError("threads must be 0 (every core), 1 (the calling thread only) or more, not %r"
                         % (threads,))
    return int(threads)


def _on_calling_thread(illuminant):
    """Whether calls under ``illuminant`` read state a registration writes (the user
    illuminant): they run on the calling thread, under the state lock. The host
    rule of the interface description, which the batch library and the tool follow."""
    return illuminant in _interface.CALLING_THREAD_ILLUMINANTS


def _require_user_illuminant(illuminant, function):
    """Refuse illuminant USER (14) before :func:`register_user_illuminant`."""
    if illuminant == ILLUMINANT_USER and not _user_registered:
        raise UserIlluminantNotRegisteredError(function)


def _screen(batch, function, what, errors, reflectance, stacklevel=4):
    """Check the values as the tool does; return the non-finite items (None when all are finite).

    NaN or an infinity raises unless ``errors="nan"``; reflectance above 2
    warns that it looks like percent.
    """
    non_finite, largest = _arrays.scan_values(batch)
    if non_finite is not None and errors == "raise":
        raise NonFiniteInputError(function, _arrays.first_position(batch.shape, non_finite), what)
    if reflectance and largest is not None and largest > _interface.LARGEST_REFLECTANCE_FACTOR:
        _warn_percent(function, largest, stacklevel + 1)
    return non_finite


def _warn_percent(function, largest, stacklevel):
    """Warn that reflectance values above 2 look like percent."""
    warnings.warn("%s: the largest value is %.2f, which looks like percent rather than reflectance "
                  "factors (1.0 = white); if so, divide by 100" % (function, largest),
                  PercentScaleWarning, stacklevel=stacklevel)


def _run(batch, width, compute, function, result_type, errors="raise", accept=()):
    """Apply ``compute`` to every item of ``batch`` and shape the results.

    ``compute(address)`` returns ``(code, values)``; ``values`` is a tuple of
    ``width`` floats (NaN where the library gave no value). A code in
    ``accept`` delivers its values as a success.
    """
    _check_errors(errors)
    if batch.single:
        code, values = compute(batch.address(0))
        if code and code not in accept:
            if errors == "raise":
                raise error_class(code)(code, function, None, _shape_single(values, result_type))
            values = (_NAN,) * width
        return _shape_single(values, result_type)
    numpy = _arrays.numpy_module()
    out = numpy.empty((batch.count, width), dtype=numpy.float64)
    for item in range(batch.count):
        code, values = compute(batch.address(item))
        if code and code not in accept:
            if errors == "raise":
                position = _arrays.positions(batch.shape, item)
                raise error_class(code)(code, function, position, _shape_single(values, result_type))
            values = (_NAN,) * width
        out[item] = values
    if result_type is None:
        return out.reshape(batch.shape)
    return out.reshape(batch.shape + (width,))


def _finish_batch(batch, values, codes, width, function, result_type, errors, accept=(),
                  partial_code=None, no_value_columns=()):
    """Shape what one batch call delivered as :func:`_run` shapes the per-item results.

    ``values`` is the float32 output, one row per item (its first ``width``
    columns are the result); ``codes`` the per-item result codes. The first
    failing item raises exactly as it would on the per-item path.
    """
    numpy = _arrays.numpy_module()
    # The rows of failed items hold whatever the buffer held (they become NaN
    # below): widening a signalling NaN among them is not worth a warning.
    with numpy.errstate(invalid="ignore"):
        out = values[:, :width].astype(numpy.float64)
    for column in no_value_columns:
        entries = out[:, column]
        entries[entries == NO_VALUE] = _NAN
    failed = codes != 0
    if accept:
        failed &= ~numpy.isin(codes, accept)
    if failed.any():
        if errors == "raise":
            item = int(numpy.argmax(failed))
            code = int(codes[item])
            result = _shape_single(tuple(out[item]), result_type) if code == partial_code else None
            raise error_class(code)(code, function, _arrays.positions(batch.shape, item), result)
        out[failed] = _NAN
    if result_type is None:
        return out.reshape(batch.shape)
    return out.reshape(batch.shape + (width,))


def _evaluate(batch, width, compute, function, result_type, errors, non_finite, accept=()):
    """One library call per item; items flagged in ``non_finite`` come out as NaN.

    Flagged items only get this far with ``errors="nan"``.
    """
    result = _run(batch, width, compute, function, result_type, errors, accept)
    if non_finite is None:
        return result
    if batch.single:
        return _shape_single((_NAN,) * width, result_type)
    result.reshape(batch.count, -1)[non_finite] = _NAN
    return result


def _batch_input(values, width):
    """``(handle, items, shape)`` when an array goes through the batch library, else None.

    ``items`` is the caller's array as (count, width), in its own dtype (the
    conversion to single precision happens piece by piece); ``shape`` its
    leading shape. One item, an empty array, something that is not a numeric
    array, or no batch library: None, and the item-by-item path handles it
    (and its errors).
    """
    if not hasattr(values, "__len__") and not hasattr(values, "__array__"):
        return None
    if not _arrays.has_numpy():
        return None
    import numpy
    array = numpy.asarray(values)
    if array.ndim < 2 or array.shape[-1] != width or array.size == 0 or array.dtype.kind not in "fiub":
        return None
    handle = _batch.batch_library()
    if handle is None:
        return None
    return handle, array.reshape(-1, width), array.shape[:-1]


def _through_batch(prepared, shared, record_width, width, call, function, result_type, errors, threads,
                   public_name, what, reflectance, accept=(), partial_code=None, no_value_columns=(),
                   stacklevel=4, double_call=None):
    """Compute a prepared array with the batch library and shape it as the item-by-item path does.

    ``shared`` are further inputs: arrays of the same (count, k) items, or
    one record for every item. ``what`` names each input for the messages.
    Input checks come first: NaN or an infinity raises (unless
    ``errors="nan"``), reflectance above 2 warns. ``double_call``, when
    given, is the batch function's float64 form, used for float64 spectra.
    """
    handle, items, shape = prepared
    if double_call is not None and not shared and _batch.reads_directly(handle, items):
        values, codes, non_finite, largest = _batch.run_double(handle, items, record_width, double_call, threads)
    else:
        values, codes, non_finite, largest = _batch.run_pieces(handle, [items] + list(shared), items.shape[0],
                                                               record_width, call, threads)
    flagged = None
    for mask in non_finite:
        if mask is not None:
            flagged = mask if flagged is None else flagged | mask
    if flagged is not None and errors == "raise":
        numpy = _arrays.numpy_module()
        item = int(numpy.argmax(flagged))
        culprit = next(index for index, mask in enumerate(non_finite) if mask is not None and mask[item])
        # One record shared by every item (a single reference) has no position of its own.
        one_record = culprit > 0 and numpy.ndim(shared[culprit - 1]) == 1
        position = None if one_record else _arrays.positions(shape, item)
        raise NonFiniteInputError(public_name, position, what[culprit])
    if reflectance and largest is not None and largest > _interface.LARGEST_REFLECTANCE_FACTOR:
        _warn_percent(public_name, largest, stacklevel + 1)
    batch = _arrays.Batch(None, 0, items.shape[0], items.shape[1], shape)
    result = _finish_batch(batch, values, codes, width, function, result_type, errors, accept,
                           partial_code, no_value_columns)
    if flagged is not None:
        result.reshape(items.shape[0], -1)[flagged] = _NAN
    return result


def _shape_single(values, result_type):
    if values is None:
        return None
    if result_type is None:
        return values[0]
    return result_type(*values)


def _color(spectrum, color_space, observer, illuminant, errors, threads, public_name, reflectance):
    """Run _SpectrumToColor on one spectrum or many."""
    _check_errors(errors)
    threads = _check_threads(threads)
    _require_user_illuminant(illuminant, public_name)
    # Temperature and distance of a source off the Planckian locus hold the marker.
    no_value_fields = (1, 2) if color_space == SOURCE_COLOR_SPACES["cct"] else ()
    result_type = _SPACE_RESULTS.get(color_space, _plain_tuple)
    user = _on_calling_thread(illuminant)
    prepared = _batch_input(spectrum, SPECTRUM_BANDS)
    if prepared is not None:
        def call(handle, inputs, items, values, codes, threads):
            return handle.spektrel_batch_spectrum_to_color(inputs[0], SPECTRUM_BANDS * 4, items, color_space,
                                                           observer, illuminant, values, 12, codes, threads)

        def double_call(handle, spectra, stride, items, values, codes, threads, scan):
            return handle.spektrel_batch_spectrum_to_color_double(spectra, stride, items, color_space, observer,
                                                                  illuminant, values, 12, codes, threads, scan)

        def evaluate():
            # The user illuminant's tables are read from one thread, under the lock.
            return _through_batch(prepared, (), 3, 3, call, "_SpectrumToColor", result_type, errors,
                                  1 if user else threads, public_name, ("spectrum",), reflectance,
                                  no_value_columns=no_value_fields, stacklevel=5, double_call=double_call)
    else:
        batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
        non_finite = _screen(batch, public_name, "spectrum", errors, reflectance)
        function = library()._SpectrumToColor
        request = ColorRequest(color_space, observer, illuminant)
        request_address = ctypes.addressof(request)

        def compute(address):
            code = function(address, request_address)
            if code:
                return code, None
            values = [request.value1, request.value2, request.value3]
            for field in no_value_fields:
                values[field] = _no_value_to_nan(values[field])
            return code, tuple(values)

        def evaluate():
            return _evaluate(batch, 3, compute, "_SpectrumToColor", result_type, errors, non_finite)

    if user:
        with state_lock:
            return evaluate()
    return evaluate()


def spectrum_to_color(spectrum, space="lab", illuminant="D65", observer=10, errors="raise", threads=0):
    """Colour of a reflectance spectrum under an illuminant and a standard observer.

    Args:
        spectrum: 36 reflectance factors at 380, 390, ..., 730 nm (1.0 = white),
            or an array of shape (..., 36).
        space: ``"lab"`` (L*, a*, b*), ``"lch"`` (L*, C*ab, hab in degrees),
            ``"xyz"`` (X, Y, Z), ``"yxy"`` (x, y, Y) or ``"hunter"`` (Hunter L, a, b);
            an integer ColorSpace is passed on unchanged (the result is then a
            plain tuple for spaces without a name).
        illuminant: a name (A, C, D50, D65, ID50, ID65, F2, F6 ... F12, USER,
            A-UV) or an integer IlluminantId. USER is the distribution given to
            :func:`register_user_illuminant`. F12 is the instrument's own lamp
            data, not CIE F12: its white point is {f12:white_point_2} (2 degree)
            against CIE F12's {f12:cie_white_point_2}, {f12:colorchecker_delta_e00}
            CIEDE2000 at most on a ColorChecker; register CIE F12 as USER to get CIE's.
        observer: 2 (CIE 1931) or 10 (CIE 1964) degrees.
        errors: ``"raise"`` (default) raises on the first spectrum that has no
            result or holds NaN or an infinity; ``"nan"`` gives NaN values for
            it instead.
        threads: for arrays, the most threads the batch library uses: 0
            (default) every core, 1 the calling thread only.

    Returns:
        One spectrum: a named tuple (:class:`Lab`, :class:`LCh`, :class:`XYZ`,
        :class:`Yxy` or :class:`HunterLab`). An array: float64 of shape (..., 3).

    Raises:
        NonFiniteInputError: a spectrum holds NaN or an infinity (its
            position is in the message).
        UserIlluminantNotRegisteredError: ``"USER"`` before
            :func:`register_user_illuminant`.
        ConversionError: Yxy of a black (X + Y + Z = 0) or Hunter Lab without
            a luminance.
        CalculationError: no weighting table for the illuminant (for example 161).
        UnsupportedError: the integer colour space 5.
        ArgumentError: a colour space the reflectance path does not allow.
        ValueError: an unknown space, illuminant name or observer, or a
            spectrum that does not have 36 values.

    Warns:
        PercentScaleWarning: a value above 2, which looks like percent.

    >>> spectrum_to_color([1.0] * 36)                      # doctest: +SKIP
    Lab(L=100.0, a=..., b=...)
    """
    color_space = selector(space, COLOR_SPACES, "colour space")
    return _color(spectrum, color_space, observer_index(observer), illuminant_id(illuminant), errors,
                  threads, "spectrum_to_color", True)


def source_color(spectrum, space="xyz", observer=10, errors="raise", threads=0):
    """Colour of a light source from its spectral power, in photometric units.

    The spectrum is the source's relative spectral power at 380, 390, ...,
    730 nm (not a reflectance), as ``read_spectra(path, kind="source")``
    reads it from a lamp file on any grid. The library brings it onto a 5 nm grid from
    360 nm (360 to 375 nm hold the 380 nm value, each point between two bands
    is their mean, 730 nm is held up to 780 nm) and integrates it with the
    CIE colour-matching functions at 683 lm/W times the 5 nm step times
    0.001, so a constant 1.0 gives Y of about 72.98 (2 degree).

    Args:
        spectrum: 36 spectral power values, or an array of shape (..., 36).
        space: ``"xyz"`` (X, Y, Z of the observer), ``"yxy"`` (x, y of the
            observer and the 2-degree Y) or ``"cct"`` (2-degree Y, correlated
            colour temperature in kelvin, distance from the Planckian locus).
        observer: 2 or 10 degrees; for ``"cct"`` it selects the method
            (2: the 2-degree method, 10: the three-zone 10-degree method).
        errors: ``"raise"`` or ``"nan"``, as for :func:`spectrum_to_color`.
        threads: as for :func:`spectrum_to_color`.

    Returns:
        :class:`XYZ`, :class:`Yxy` or :class:`CCT` for one spectrum; float64
        (..., 3) for an array. A source without a correlated colour temperature
        gives NaN temperature and distance (no exception).

    Raises:
        NonFiniteInputError: a spectrum holds NaN or an infinity.
        ConversionError: ``"yxy"`` of a source with no power.
        ValueError: a spectrum that does not have 36 values, an unknown
            space or an observer other than 2 or 10.
    """
    color_space = selector(space, SOURCE_COLOR_SPACES, "light-source colour space")
    return _color(spectrum, color_space, observer_index(observer), ILLUMINANT_LIGHT_SOURCE, errors,
                  threads, "source_color", False)


def _lab_batch(value, what):
    """One CIELAB colour as a ctypes record, or None when it needs numpy."""
    if type(value).__module__.split(".")[0] != "numpy" and _arrays._is_flat_sequence(value):
        values = list(value)
        if len(values) != 3:
            raise ValueError("%s must have 3 values (L*, a*, b*), not %d" % (what, len(values)))
        return LabColor(*[float(entry) for entry in values])
    return None


def delta_e(sample, reference, formula="ciede2000", kL=1.0, kC=1.0, kH=1.0,
            l=None, c=None, components=False, errors="raise", threads=0):
    """Colour difference between CIELAB colours, sample against reference.

    Args:
        sample, reference: (L*, a*, b*) each, or arrays of shape (..., 3);
            the two are broadcast against each other, so a table of samples
            can be compared with one reference.
        formula: ``"cie76"`` (ΔE*ab), ``"cmc"`` (CMC(l:c)), ``"cie94"`` or
            ``"ciede2000"`` (default); an integer DeltaEFormula is passed on
            unchanged.
        kL, kC, kH: parametric factors of CIE94 and CIEDE2000. For CMC, kL and
            kC are l and c unless ``l`` or ``c`` is given.
        l, c: the CMC lightness and chroma weights, e.g. ``l=2, c=1`` for
            CMC(2:1); only with ``formula="cmc"``.
        components: also return ΔL*, Δa*, Δb* (sample minus reference).
        errors: ``"raise"`` or ``"nan"``, as for :func:`spectrum_to_color`
            (a colour holding NaN or an infinity counts as failing).
        threads: as for :func:`spectrum_to_color`.

    Returns:
        dE as a float (one pair) or a float64 array of the broadcast shape;
        with ``components=True`` a :class:`DeltaE` or an array (..., 4) of
        dE, dL, da, db.

    Raises:
        InputRefusedError: a factor the formula reads is zero, negative, NaN
            or infinite (``l=0`` for CMC, ``kL=-1``), refused as the
            command-line tool refuses it and with its message.
        NonFiniteInputError: a colour holds NaN or an infinity.
        CalculationError: a CMC weighting function below 1e-37.
        ValueError: an unknown formula, or ``l``/``c`` with another formula.

    >>> round(delta_e((50, 2.6772, -79.7751), (50, 0, -82.7485)), 4)   # doctest: +SKIP
    2.0425
    """
    _check_errors(errors)
    threads = _check_threads(threads)
    formula_id = selector(formula, DELTA_E_FORMULAS, "colour-difference formula")
    if (l is not None or c is not None) and formula_id != DELTA_E_FORMULAS["cmc"]:
        raise ValueError("l and c are the weights of formula 'cmc'; use kL, kC, kH with %r" % formula)
    factors = DeltaEFactors(float(kL if l is None else l), float(kC if c is None else c), float(kH))
    # Zero, negative or NaN factors give inf, a mirrored or a NaN difference: refused as the tool refuses them.
    _host.check_delta_e_factors(formula_id, factors, "delta_e")
    factors_address = ctypes.addressof(factors)
    function = library()._CalcDeltaE
    result = DeltaEResult()
    result_address = ctypes.addressof(result)
    width, result_type = (4, DeltaE) if components else (1, None)

    def values_of(code):
        if code:
            return code, None
        if components:
            return code, (result.dE, result.dL, result.da, result.db)
        return code, (result.dE,)

    single_sample = _lab_batch(sample, "sample")
    single_reference = _lab_batch(reference, "reference")
    if single_sample is not None and single_reference is not None:
        batch = _arrays.Batch(None, 0, 1, 3, ())
        import math
        if not all(math.isfinite(value) for value in (single_sample.L, single_sample.a, single_sample.b,
                                                      single_reference.L, single_reference.a,
                                                      single_reference.b)):
            if errors == "raise":
                raise NonFiniteInputError("delta_e", None, "colour pair")
            return _shape_single((_NAN,) * width, result_type)

        def compute_single(_address):
            return values_of(function(result_address, ctypes.addressof(single_sample),
                                      ctypes.addressof(single_reference), formula_id, factors_address))

        return _run(batch, width, compute_single, "_CalcDeltaE", result_type, errors)

    numpy = _arrays.numpy_module("colours given as arrays")
    samples = numpy.asarray(sample)
    references = numpy.asarray(reference)
    for array, what in ((samples, "sample"), (references, "reference")):
        if array.ndim == 0 or array.shape[-1] != 3:
            raise ValueError("%s must have 3 values (L*, a*, b*) along the last axis; got shape %s"
                             % (what, array.shape))
    # One reference for every sample needs no broadcast copy of it.
    one_reference = references.shape == (3,) and samples.ndim > 1
    if not one_reference:
        samples, references = numpy.broadcast_arrays(samples, references)
    prepared = _batch_input(samples, 3)
    if prepared is not None and references.dtype.kind in "fiub":
        shared = (references,) if one_reference else (references.reshape(-1, 3),)

        def call(handle, inputs, items, values, codes, threads):
            if one_reference:
                return handle.spektrel_batch_delta_e_to_reference(inputs[0], 12, inputs[1], items, formula_id,
                                                                  factors_address, values, 16, codes, threads)
            return handle.spektrel_batch_delta_e(inputs[0], 12, inputs[1], 12, items, formula_id,
                                                 factors_address, values, 16, codes, threads)

        return _through_batch(prepared, shared, 4, width, call, "_CalcDeltaE", result_type, errors, threads,
                              "delta_e", ("sample", "reference"), False)

    with numpy.errstate(over="ignore"):
        samples = numpy.ascontiguousarray(samples, dtype=numpy.float32)
        references = numpy.ascontiguousarray(references, dtype=numpy.float32)
    samples = _arrays.as_batch(samples, 3, "sample")
    reference_batch = _arrays.as_batch(references, 3, "reference")
    non_finite = _screen(samples, "delta_e", "sample", errors, False)
    reference_non_finite = _screen(reference_batch, "delta_e", "reference", errors, False)
    if reference_non_finite is not None:
        if one_reference:
            reference_non_finite = numpy.ones(samples.count, dtype=bool)
        non_finite = reference_non_finite if non_finite is None else non_finite | reference_non_finite

    def compute(address):
        item = (address - samples.address(0)) // 12
        return values_of(function(result_address, address,
                                  reference_batch.address(0 if one_reference else item),
                                  formula_id, factors_address))

    return _evaluate(samples, width, compute, "_CalcDeltaE", result_type, errors, non_finite)


def _index_request(spectrum, request, index_type, read, function_name, result_type, width, errors,
                   threads, public_name, piece_call, double_call, locked=False):
    _check_errors(errors)
    threads = _check_threads(threads)
    prepared = _batch_input(spectrum, SPECTRUM_BANDS)
    if prepared is not None:
        def evaluate():
            return _through_batch(prepared, (), width, width, piece_call, function_name, result_type, errors,
                                  1 if locked else threads, public_name, ("spectrum",), True, stacklevel=5,
                                  double_call=double_call)
    else:
        batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
        non_finite = _screen(batch, public_name, "spectrum", errors, True, stacklevel=4)
        function = library()._SpectrumToIndex
        request_address = ctypes.addressof(request)
        template = bytes(request)

        def compute(address):
            # The brightness overwrites the first word, so every call starts afresh.
            ctypes.memmove(request_address, template, len(template))
            code = function(address, request_address, index_type)
            return code, (None if code else read())

        def evaluate():
            return _evaluate(batch, width, compute, function_name, result_type, errors, non_finite)

    if locked:
        with state_lock:
            return evaluate()
    return evaluate()


def brightness(spectrum, errors="raise", threads=0):
    """ISO 2470 brightness (blue reflectance factor R457) in percent.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        errors: ``"raise"`` or ``"nan"``, as for :func:`spectrum_to_color`.
        threads: as for :func:`spectrum_to_color`.

    Returns:
        A float (100.0 for a perfect white) or a float64 array of shape (...).

    Raises:
        NonFiniteInputError: a spectrum holds NaN or an infinity.
    """
    request = IndexRequest()

    def piece_call(handle, inputs, items, values, codes, threads):
        return handle.spektrel_batch_brightness(inputs[0], SPECTRUM_BANDS * 4, items, values, 4, codes, threads)

    def double_call(handle, spectra, stride, items, values, codes, threads, scan):
        return handle.spektrel_batch_brightness_double(spectra, stride, items, values, 4, codes, threads, scan)

    return _index_request(spectrum, request, 0, lambda: (request.observerOrBrightness.brightness,),
                          "_SpectrumToIndex", None, 1, errors, threads, "brightness", piece_call, double_call)


def whiteness_tint(spectrum, illuminant="D65", observer=10, errors="raise", threads=0):
    """CIE whiteness W and tint T of a reflectance spectrum.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        illuminant: ``"C"``, ``"D50"`` or ``"D65"`` (or their ids 1, 2, 3);
            the library answers other illuminants with IndexUnavailableError.
        observer: 2 or 10 degrees.
        errors: ``"raise"`` or ``"nan"``; ``"nan"`` is useful on batches that
            contain coloured samples, for which the formula is not valid.
        threads: as for :func:`spectrum_to_color`.

    Returns:
        :class:`WhitenessTint` for one spectrum, float64 (..., 2) for an array.

    Raises:
        NonFiniteInputError: a spectrum holds NaN or an infinity.
        UserIlluminantNotRegisteredError: ``"USER"`` before
            :func:`register_user_illuminant` (after it, USER answers
            IndexUnavailableError like every illuminant but C, D50 and D65).
        IndexUnavailableError: the sample lies outside the range of validity
            (W <= 40, W >= 5Y - 280 or |T| >= 3), or the illuminant is not
            C, D50 or D65.
    """
    illuminant = illuminant_id(illuminant)
    observer = observer_index(observer)
    _require_user_illuminant(illuminant, "whiteness_tint")
    request = IndexRequest()
    request.observerOrBrightness.observer = observer
    request.illuminant = illuminant

    def piece_call(handle, inputs, items, values, codes, threads):
        return handle.spektrel_batch_whiteness_tint(inputs[0], SPECTRUM_BANDS * 4, items, observer, illuminant,
                                                    values, 8, codes, threads)

    def double_call(handle, spectra, stride, items, values, codes, threads, scan):
        return handle.spektrel_batch_whiteness_tint_double(spectra, stride, items, observer, illuminant,
                                                           values, 8, codes, threads, scan)

    return _index_request(spectrum, request, 1, lambda: (request.whiteness, request.tint),
                          "_SpectrumToIndex", WhitenessTint, 2, errors, threads, "whiteness_tint",
                          piece_call, double_call, locked=_on_calling_thread(illuminant))


def density(spectrum, status=0, partial=False, errors="raise", threads=0):
    """Red, green, blue and visual reflection densities of one status.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        status: the DensityStatus 0 to 4 (3 is ISO 5-3 Status I, narrow
            band); 0 (wide band) by default, as in the command-line tool.
        partial: when a channel's filter-weighted sum is not positive, return
            the densities with NaN in that channel instead of raising
            DensityError.
        errors: ``"raise"`` or ``"nan"`` for every other failure (and for
            spectra holding NaN or an infinity).
        threads: as for :func:`spectrum_to_color`.

    Returns:
        :class:`Densities` for one spectrum, float64 (..., 4) for an array.

    Raises:
        NonFiniteInputError: a spectrum holds NaN or an infinity.
        DensityError: a channel without a positive sum (unless ``partial``);
            its ``result`` holds the densities with NaN in that channel.
        ArgumentError: a status outside 0 to 4.
    """
    if isinstance(status, bool) or not isinstance(status, numbers.Integral):
        raise TypeError("status must be an integer 0 to 4, not %r" % (status,))
    status = int(status)
    if not -(2 ** 31) <= status < 2 ** 31:
        raise ValueError("status %d does not fit a 32-bit selector" % status)
    _check_errors(errors)
    threads = _check_threads(threads)
    partial_code = DensityError.code_value
    accept = (partial_code,) if partial else ()
    prepared = _batch_input(spectrum, SPECTRUM_BANDS)
    if prepared is not None:
        def piece_call(handle, inputs, items, values, codes, threads):
            return handle.spektrel_batch_density(inputs[0], SPECTRUM_BANDS * 4, items, status, values, 16, codes, threads)

        def double_call(handle, spectra, stride, items, values, codes, threads, scan):
            return handle.spektrel_batch_density_double(spectra, stride, items, status, values, 16, codes, threads,
                                                        scan)

        return _through_batch(prepared, (), 4, 4, piece_call, "_SpectrumToDensity", Densities, errors, threads,
                              "density", ("spectrum",), True, accept=accept, partial_code=partial_code,
                              no_value_columns=(0, 1, 2, 3), stacklevel=3, double_call=double_call)
    batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
    non_finite = _screen(batch, "density", "spectrum", errors, True, stacklevel=3)
    function = library()._SpectrumToDensity
    result = DensityResult()
    result_address = ctypes.addressof(result)

    def compute(address):
        code = function(address, result_address, status)
        if code and code != partial_code:
            return code, None
        return code, tuple(_no_value_to_nan(value)
                           for value in (result.red, result.green, result.blue, result.visual))

    return _evaluate(batch, 4, compute, "_SpectrumToDensity", Densities, errors, non_finite, accept)


def register_user_illuminant(power):
    """Install the user illuminant (id 14, name ``"USER"``) for every later calculation.

    Args:
        power: 97 relative spectral power values at 300, 305, ..., 780 nm.

    The library builds the 2- and 10-degree weighting tables of illuminant 14
    from it; a later registration replaces it. Calls that use illuminant 14
    are serialised against this one. Until the first registration, naming
    ``"USER"`` raises :class:`UserIlluminantNotRegisteredError`.

    Registering CIE F12's distribution (380 to 780 nm, zero below) gives the
    CIE lamp, which the built-in ``"F12"`` is not: its 2-degree white point
    comes out as {f12:registered_cie_white_point_2} (CIE's own sums:
    {f12:cie_white_point_2}), against {f12:white_point_2} for the built-in F12 tables.

    Raises:
        InputRefusedError: power no light has, refused as the command-line
            tool refuses it and with its message: a value that is negative,
            NaN, infinite or beyond 1e30, or no power at any wavelength
            (``"register_user_illuminant: the power at 500 nm is negative (-1)"``).
        CalculationError: the weighting tables could not be built (the
            distribution stays installed all the same).
        ValueError: not exactly 97 values.
    """
    global _user_registered
    record = IlluminantSpd()
    record.id = ILLUMINANT_USER
    if type(power).__module__.split(".")[0] == "numpy" or not _arrays._is_flat_sequence(power):
        numpy = _arrays.numpy_module("an illuminant given as an array")
        values = numpy.asarray(power, dtype=numpy.float32)
        if values.shape != (ILLUMINANT_SAMPLES,):
            raise ValueError("power must have %d values (300 to 780 nm in 5 nm steps); got shape %s"
                             % (ILLUMINANT_SAMPLES, values.shape))
        ctypes.memmove(record.power, values.tobytes(), values.nbytes)
    else:
        buffer = _arrays.float32_buffer(power, ILLUMINANT_SAMPLES, "power (300 to 780 nm in 5 nm steps)")
        ctypes.memmove(record.power, buffer, ctypes.sizeof(buffer))
    # No power, negative, non-finite or huge values give black or nonsense for every colour.
    _host.check_user_illuminant(ctypes.addressof(record.power), ILLUMINANT_SAMPLES, "register_user_illuminant")
    with state_lock:
        code = library()._RegUserIlluminant(ctypes.addressof(record))
        # 201 keeps the distribution (only the tables stay as they were).
        if code in (0, 201):
            _user_registered = True
    raise_for_code(code, "_RegUserIlluminant")


def set_vfs_threshold(threshold):
    """Store the library's VFS threshold (0.006 at load). No calculation reads it.

    The value is process-wide state of the library, so it is stored under the
    same lock as the other calls that write such state.
    """
    with state_lock:
        library()._SetVfsThreshold(float(threshold))


def _quote_f12_note(text):
    """The docstring with the figures of the F12 note, which the interface description holds."""
    if text is None:  # python -OO
        return text
    for name, value in _interface.F12_NOTE.items():
        text = text.replace("{f12:%s}" % name, value)
    return text


__doc__ = _quote_f12_note(__doc__)
for _function in (spectrum_to_color, register_user_illuminant):
    _function.__doc__ = _quote_f12_note(_function.__doc__)
del _function
