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
"""

import collections
import ctypes
import numbers

from . import _arrays
from ._library import library, state_lock
from .errors import DensityError, raise_for_code, error_class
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


def _plain_tuple(*values):
    return tuple(values)


def _no_value_to_nan(value):
    return _NAN if value == NO_VALUE else value


def _check_errors(errors):
    if errors not in _ERROR_POLICIES:
        raise ValueError("errors must be 'raise' or 'nan', not %r" % (errors,))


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


def _shape_single(values, result_type):
    if values is None:
        return None
    if result_type is None:
        return values[0]
    return result_type(*values)


def _color(spectrum, color_space, observer, illuminant, errors):
    """Run _SpectrumToColor on one spectrum or many."""
    # Temperature and distance of a source off the Planckian locus hold the marker.
    no_value_fields = (1, 2) if color_space == SOURCE_COLOR_SPACES["cct"] else ()
    batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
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

    result_type = _SPACE_RESULTS.get(color_space, _plain_tuple)
    if illuminant == ILLUMINANT_USER:
        with state_lock:
            return _run(batch, 3, compute, "_SpectrumToColor", result_type, errors)
    return _run(batch, 3, compute, "_SpectrumToColor", result_type, errors)


def spectrum_to_color(spectrum, space="lab", illuminant="D65", observer=10, errors="raise"):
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
            :func:`register_user_illuminant`.
        observer: 2 (CIE 1931) or 10 (CIE 1964) degrees.
        errors: ``"raise"`` (default) raises on the first spectrum that has no
            result; ``"nan"`` gives NaN values for it instead.

    Returns:
        One spectrum: a named tuple (:class:`Lab`, :class:`LCh`, :class:`XYZ`,
        :class:`Yxy` or :class:`HunterLab`). An array: float64 of shape (..., 3).

    Raises:
        ConversionError: Yxy of a black (X + Y + Z = 0) or Hunter Lab without
            a luminance.
        CalculationError: no weighting table for the illuminant (for example 161).
        UnsupportedError: the integer colour space 5.
        ArgumentError: a colour space the reflectance path does not allow.
        ValueError: an unknown space, illuminant name or observer, or a
            spectrum that does not have 36 values.

    >>> spectrum_to_color([1.0] * 36)                      # doctest: +SKIP
    Lab(L=100.0, a=..., b=...)
    """
    color_space = selector(space, COLOR_SPACES, "colour space")
    return _color(spectrum, color_space, observer_index(observer), illuminant_id(illuminant), errors)


def source_color(spectrum, space="xyz", observer=10, errors="raise"):
    """Colour of a light source from its spectral power, in photometric units.

    The spectrum is the source's relative spectral power at 380, 390, ...,
    730 nm (not a reflectance). The library brings it onto a 5 nm grid from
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

    Returns:
        :class:`XYZ`, :class:`Yxy` or :class:`CCT` for one spectrum; float64
        (..., 3) for an array. A source without a correlated colour temperature
        gives NaN temperature and distance (no exception).

    Raises:
        ConversionError: ``"yxy"`` of a source with no power.
        ValueError: a spectrum that does not have 36 values, an unknown
            space or an observer other than 2 or 10.
    """
    color_space = selector(space, SOURCE_COLOR_SPACES, "light-source colour space")
    return _color(spectrum, color_space, observer_index(observer), ILLUMINANT_LIGHT_SOURCE, errors)


def _lab_batch(value, what):
    """One CIELAB colour as a ctypes record, or None when it needs numpy."""
    if type(value).__module__.split(".")[0] != "numpy" and _arrays._is_flat_sequence(value):
        values = list(value)
        if len(values) != 3:
            raise ValueError("%s must have 3 values (L*, a*, b*), not %d" % (what, len(values)))
        return LabColor(*[float(entry) for entry in values])
    return None


def delta_e(sample, reference, formula="ciede2000", kL=1.0, kC=1.0, kH=1.0,
            l=None, c=None, components=False, errors="raise"):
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
        errors: ``"raise"`` or ``"nan"``, as for :func:`spectrum_to_color`.

    Returns:
        dE as a float (one pair) or a float64 array of the broadcast shape;
        with ``components=True`` a :class:`DeltaE` or an array (..., 4) of
        dE, dL, da, db.

    Raises:
        CalculationError: a CMC weighting function below 1e-37.
        ValueError: an unknown formula, or ``l``/``c`` with another formula.

    >>> round(delta_e((50, 2.6772, -79.7751), (50, 0, -82.7485)), 4)   # doctest: +SKIP
    2.0425
    """
    formula_id = selector(formula, DELTA_E_FORMULAS, "colour-difference formula")
    if (l is not None or c is not None) and formula_id != DELTA_E_FORMULAS["cmc"]:
        raise ValueError("l and c are the weights of formula 'cmc'; use kL, kC, kH with %r" % formula)
    factors = DeltaEFactors(float(kL if l is None else l), float(kC if c is None else c), float(kH))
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

        def compute_single(_address):
            return values_of(function(result_address, ctypes.addressof(single_sample),
                                      ctypes.addressof(single_reference), formula_id, factors_address))

        return _run(batch, width, compute_single, "_CalcDeltaE", result_type, errors)

    numpy = _arrays.numpy_module("colours given as arrays")
    samples = numpy.asarray(sample, dtype=numpy.float32)
    references = numpy.asarray(reference, dtype=numpy.float32)
    for array, what in ((samples, "sample"), (references, "reference")):
        if array.ndim == 0 or array.shape[-1] != 3:
            raise ValueError("%s must have 3 values (L*, a*, b*) along the last axis; got shape %s"
                             % (what, array.shape))
    samples, references = numpy.broadcast_arrays(samples, references)
    samples = _arrays.as_batch(numpy.ascontiguousarray(samples), 3, "sample")
    references = _arrays.as_batch(numpy.ascontiguousarray(references), 3, "reference")
    def compute(address):
        item = (address - samples.address(0)) // 12
        return values_of(function(result_address, address, references.address(item),
                                  formula_id, factors_address))

    return _run(samples, width, compute, "_CalcDeltaE", result_type, errors)


def _index_request(spectrum, request, index_type, read, function_name, result_type, width, errors,
                   locked=False):
    batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
    function = library()._SpectrumToIndex
    request_address = ctypes.addressof(request)
    template = bytes(request)

    def compute(address):
        # The brightness overwrites the first word, so every call starts afresh.
        ctypes.memmove(request_address, template, len(template))
        code = function(address, request_address, index_type)
        return code, (None if code else read())

    if locked:
        with state_lock:
            return _run(batch, width, compute, function_name, result_type, errors)
    return _run(batch, width, compute, function_name, result_type, errors)


def brightness(spectrum, errors="raise"):
    """ISO 2470 brightness (blue reflectance factor R457) in percent.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        errors: ``"raise"`` or ``"nan"``.

    Returns:
        A float (100.0 for a perfect white) or a float64 array of shape (...).
    """
    request = IndexRequest()
    return _index_request(spectrum, request, 0, lambda: (request.observerOrBrightness.brightness,),
                          "_SpectrumToIndex", None, 1, errors)


def whiteness_tint(spectrum, illuminant="D65", observer=10, errors="raise"):
    """CIE whiteness W and tint T of a reflectance spectrum.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        illuminant: ``"C"``, ``"D50"`` or ``"D65"`` (or their ids 1, 2, 3);
            the library answers other illuminants with IndexUnavailableError.
        observer: 2 or 10 degrees.
        errors: ``"raise"`` or ``"nan"``; ``"nan"`` is useful on batches that
            contain coloured samples, for which the formula is not valid.

    Returns:
        :class:`WhitenessTint` for one spectrum, float64 (..., 2) for an array.

    Raises:
        IndexUnavailableError: the sample lies outside the range of validity
            (W <= 40, W >= 5Y - 280 or |T| >= 3), or the illuminant is not
            C, D50 or D65.
    """
    illuminant = illuminant_id(illuminant)
    request = IndexRequest()
    request.observerOrBrightness.observer = observer_index(observer)
    request.illuminant = illuminant
    return _index_request(spectrum, request, 1, lambda: (request.whiteness, request.tint),
                          "_SpectrumToIndex", WhitenessTint, 2, errors,
                          locked=illuminant == ILLUMINANT_USER)


def density(spectrum, status, partial=False, errors="raise"):
    """Red, green, blue and visual reflection densities of one status.

    Args:
        spectrum: 36 reflectance factors (1.0 = white) or an array (..., 36).
        status: the DensityStatus 0 to 4 (3 is ISO 5-3 Status I, narrow band).
        partial: when a channel's filter-weighted sum is not positive, return
            the densities with NaN in that channel instead of raising
            DensityError.
        errors: ``"raise"`` or ``"nan"`` for every other failure.

    Returns:
        :class:`Densities` for one spectrum, float64 (..., 4) for an array.

    Raises:
        DensityError: a channel without a positive sum (unless ``partial``);
            its ``result`` holds the densities with NaN in that channel.
        ArgumentError: a status outside 0 to 4.
    """
    if isinstance(status, bool) or not isinstance(status, numbers.Integral):
        raise TypeError("status must be an integer 0 to 4, not %r" % (status,))
    status = int(status)
    if not -(2 ** 31) <= status < 2 ** 31:
        raise ValueError("status %d does not fit a 32-bit selector" % status)
    batch = _arrays.as_batch(spectrum, SPECTRUM_BANDS, "spectrum")
    function = library()._SpectrumToDensity
    result = DensityResult()
    result_address = ctypes.addressof(result)
    partial_code = DensityError.code_value

    def compute(address):
        code = function(address, result_address, status)
        if code and code != partial_code:
            return code, None
        return code, tuple(_no_value_to_nan(value)
                           for value in (result.red, result.green, result.blue, result.visual))

    accept = (partial_code,) if partial else ()
    return _run(batch, 4, compute, "_SpectrumToDensity", Densities, errors, accept)


def register_user_illuminant(power):
    """Install the user illuminant (id 14, name ``"USER"``) for every later calculation.

    Args:
        power: 97 relative spectral power values at 300, 305, ..., 780 nm.

    The library builds the 2- and 10-degree weighting tables of illuminant 14
    from it; a later registration replaces it. Calls that use illuminant 14
    are serialised against this one.

    Raises:
        CalculationError: the weighting tables could not be built (the
            distribution stays installed all the same).
        ValueError: not exactly 97 values.
    """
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
    with state_lock:
        code = library()._RegUserIlluminant(ctypes.addressof(record))
    raise_for_code(code, "_RegUserIlluminant")


def set_vfs_threshold(threshold):
    """Store the library's VFS threshold (0.006 at load). No calculation reads it."""
    library()._SetVfsThreshold(float(threshold))
