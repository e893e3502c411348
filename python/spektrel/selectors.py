"""Names for the integer selectors of the library.

Illuminants, colour spaces, colour-difference formulas and observers are
integers at the library boundary; the binding lets a caller name them. The
numbers are those of the enumerations in ``include/spektrel.h``.
"""

import numbers

from . import _interface

__all__ = [
    "ILLUMINANTS",
    "ILLUMINANT_ALIASES",
    "COLOR_SPACES",
    "SOURCE_COLOR_SPACES",
    "DELTA_E_FORMULAS",
    "OBSERVERS",
    "ILLUMINANT_USER",
    "ILLUMINANT_LIGHT_SOURCE",
    "illuminant_id",
    "observer_index",
]

#: IlluminantId by name, from the interface description (the tool takes the
#: same names). ``"A-UV"`` is illuminant A behind an ultraviolet-cut filter
#: (160), the one of the two ids that has weighting tables. ``"F12"`` is the
#: instrument's own lamp data, not CIE F12 (see :mod:`spektrel.color`);
#: register CIE F12's distribution as ``"USER"`` for the CIE lamp.
ILLUMINANTS = {name: number for name, number, _ in _interface.ILLUMINANTS}

#: Other spellings that name the same illuminant (``"A_UV"``, ``"AUV"``).
ILLUMINANT_ALIASES = {alias: name for name, _, aliases in _interface.ILLUMINANTS for alias in aliases}

ILLUMINANT_USER = ILLUMINANTS["USER"]
ILLUMINANT_LIGHT_SOURCE = _interface.ILLUMINANT_CONSTANTS["SPEKTREL_ILLUMINANT_LIGHT_SOURCE"]

#: ColorSpace of the reflectance path by name.
COLOR_SPACES = dict(_interface.REFLECTANCE_SPACES)

#: ColorSpace of the light-source path by name.
SOURCE_COLOR_SPACES = dict(_interface.SOURCE_SPACES)

#: DeltaEFormula by name.
DELTA_E_FORMULAS = {name: number for name, number, _ in _interface.DELTA_E_FORMULAS}

#: ObserverIndex by field of view in degrees.
OBSERVERS = dict(_interface.OBSERVERS)

# Every illuminant name and alias, upper case, with its id.
_ILLUMINANT_KEYS = {name.upper(): number for name, number in ILLUMINANTS.items()}
_ILLUMINANT_KEYS.update((alias.upper(), ILLUMINANTS[name]) for alias, name in ILLUMINANT_ALIASES.items())

_INT32_MIN = -(2 ** 31)
_INT32_MAX = 2 ** 31 - 1


def illuminant_id(illuminant):
    """Return the IlluminantId for a name (``"D65"``, ``"a-uv"``) or an integer id.

    Names are compared without regard to case, as the command-line tool
    compares them; the aliases of :data:`ILLUMINANT_ALIASES` (``"A_UV"``,
    ``"AUV"`` for ``"A-UV"``) are accepted too. An integer is passed on unchanged, so that every
    id of the library (161, 23, ...) stays reachable; the library itself
    answers an id it does not know.
    """
    if isinstance(illuminant, str):
        key = illuminant.upper()
        if key not in _ILLUMINANT_KEYS:
            raise ValueError(
                "unknown illuminant %r; known names: %s, or an integer id"
                % (illuminant, ", ".join(ILLUMINANTS))
            )
        return _ILLUMINANT_KEYS[key]
    return _int32(illuminant, "illuminant")


def observer_index(observer):
    """Return the ObserverIndex (0 or 1) for an observer of 2 or 10 degrees."""
    if isinstance(observer, numbers.Integral) and not isinstance(observer, bool):
        if int(observer) in OBSERVERS:
            return OBSERVERS[int(observer)]
    raise ValueError("observer must be 2 (CIE 1931) or 10 (CIE 1964) degrees, not %r" % (observer,))


def selector(value, table, what):
    """Return the integer for a selector name from ``table``, or an integer unchanged.

    An integer goes to the library as it stands, which answers a value it
    does not accept with its own result code.
    """
    if isinstance(value, str):
        if value.strip().lower() in table:
            return table[value.strip().lower()]
        raise ValueError("unknown %s %r; choose one of %s" % (what, value, ", ".join(table)))
    return _int32(value, what)


def _int32(value, what):
    """Return ``value`` as an int that fits a signed 32-bit selector."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s must be a name or an integer, not %r" % (what, value))
    value = int(value)
    if not _INT32_MIN <= value <= _INT32_MAX:
        raise ValueError("%s %d does not fit a 32-bit id" % (what, value))
    return value
