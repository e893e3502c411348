"""Python binding of the Spektrel colour-calculation and calibration library.

Pure Python over ``ctypes``: nothing is compiled. The shared library is found
through ``SPEKTREL_LIBRARY`` (full path to ``libspektrel.so`` or
``spektrel.dll``), then this package's folder, then the build tree of a source
checkout, then the system loader; see :func:`load_library`. It is loaded on
the first call, so ``import spektrel`` and ``help(spektrel)`` work without it.

Spectra are 36 reflectance factors at 380, 390, ..., 730 nm on the scale where
1.0 is the perfect white diffuser (not percent). Every colour function takes
one spectrum and gives plain numbers, or an array of shape (..., 36) and gives
numpy arrays of the same leading shape. numpy is needed for array inputs and
outputs, for the host records and for the calibration chain; one spectrum as
a plain list works without it.

Colour:
    :func:`spectrum_to_color`, :func:`source_color`, :func:`delta_e`,
    :func:`brightness`, :func:`whiteness_tint`, :func:`density`,
    :func:`register_user_illuminant`.
Measurement chain:
    :class:`RawSignal`, :class:`Instrument`, :class:`Calibration` (the host's
    records and their files), :func:`pre_radiance_factor`,
    :func:`virtual_radiance_factor`.
Arrays:
    computed in one call per array by the batch library when it lies beside
    libspektrel (:func:`batch_library_path`), over ``threads=`` threads.
Errors:
    every non-zero result code raises a :class:`SpektrelError` subclass
    (:class:`ArgumentError` for 204, :class:`ConversionError` for 208, ...)
    with ``code`` and ``name``.

>>> import spektrel                                                   # doctest: +SKIP
>>> spektrel.spectrum_to_color([0.5] * 36, "lab", "D65", observer=10) # doctest: +SKIP
Lab(L=76.06..., a=..., b=...)
"""

from ._batch import batch_library_path, batch_library_status
from ._library import EXPORTS, library, library_path, load_library, search_plan
from .calibration import (
    GRID_WAVELENGTHS,
    SPECTRUM_WAVELENGTHS,
    PreRadFactor,
    load_illuminant_table,
    pre_radiance_factor,
    virtual_radiance_factor,
)
from .color import (
    CCT,
    XYZ,
    DeltaE,
    Densities,
    HunterLab,
    Lab,
    LCh,
    WhitenessTint,
    Yxy,
    brightness,
    delta_e,
    density,
    register_user_illuminant,
    set_vfs_threshold,
    source_color,
    spectrum_to_color,
    whiteness_tint,
)
from .errors import (
    CODE_NAMES,
    ArgumentError,
    CalculationError,
    CalibError,
    CalibrationFlagsError,
    ColorError,
    ConversionError,
    DarkSubtractionError,
    DensityError,
    DifferenceBandError,
    FluorescenceError,
    IlluminantError,
    IndexUnavailableError,
    LibraryNotFoundError,
    InputRefusedError,
    NonFiniteInputError,
    OutputError,
    PercentScaleWarning,
    RatioError,
    RecordFileError,
    RecordWriteError,
    ReferenceCompensationError,
    SignalCopyError,
    SpektrelError,
    UnsupportedError,
    UserIlluminantNotRegisteredError,
    code_name,
    error_class,
)
from .host_records import Calibration, Conditions, Instrument, RawSignal, SignalBlock
from .records import NO_VALUE
from .selectors import COLOR_SPACES, DELTA_E_FORMULAS, ILLUMINANTS, SOURCE_COLOR_SPACES
from .readers import MeasurementFileError, MeasurementFileWarning, Spectra, read_spectra

from ._version import __version__

__all__ = [
    # colour
    "spectrum_to_color", "source_color", "delta_e", "brightness", "whiteness_tint", "density",
    "register_user_illuminant", "set_vfs_threshold",
    "Lab", "LCh", "XYZ", "Yxy", "HunterLab", "CCT", "DeltaE", "WhitenessTint", "Densities",
    # measurement chain
    "pre_radiance_factor", "virtual_radiance_factor", "load_illuminant_table", "PreRadFactor",
    "RawSignal", "Instrument", "Calibration", "Conditions", "SignalBlock",
    "GRID_WAVELENGTHS", "SPECTRUM_WAVELENGTHS",
    # selectors and constants
    "ILLUMINANTS", "COLOR_SPACES", "SOURCE_COLOR_SPACES", "DELTA_E_FORMULAS", "NO_VALUE",
    # errors
    "SpektrelError", "CalibError", "ColorError", "SignalCopyError", "IlluminantError",
    "CalibrationFlagsError", "OutputError", "DarkSubtractionError", "DifferenceBandError",
    "ReferenceCompensationError", "RatioError", "FluorescenceError", "CalculationError",
    "ArgumentError", "DensityError", "ConversionError", "IndexUnavailableError",
    "UnsupportedError", "LibraryNotFoundError", "RecordFileError", "RecordWriteError", "CODE_NAMES", "code_name",
    "error_class", "NonFiniteInputError", "UserIlluminantNotRegisteredError", "PercentScaleWarning",
    "InputRefusedError",
    # the library
    "load_library", "library", "library_path", "search_plan", "EXPORTS",
    "batch_library_path", "batch_library_status", "__version__",
]
