"""Names for the integer selectors of the library.

Illuminants, colour spaces, colour-difference formulas and observers are
integers at the library boundary; the binding lets a caller name them. The
numbers are those of the enumerations in ``include/spektrel.h``.
"""

import numbers

__all__ = [
    "ILLUMINANTS",
    "COLOR_SPACES",
    "SOURCE_COLOR_SPACES",
    "DELTA_E_FORMULAS",
    "OBSERVERS",
    "ILLUMINANT_USER",
    "ILLUMINANT_LIGHT_SOURCE",
    "illuminant_id",
    "observer_index",
]

#: IlluminantId by name. ``"A-UV"`` is illuminant A behind an ultraviolet-cut
#: filter (160), the one of the two ids that has weighting tables. ``"F12"``
#: is the instrument's own lamp data, not CIE F12 (2-degree white point
#: 104.34, 100, 38.20 against CIE's 108.05, 100, 39.23); register CIE F12's
#: distribution as ``"USER"`` for the CIE lamp.
ILLUMINANTS = {
    "A": 0,
    "C": 1,
    "D50": 2,
    "D65": 3,
    "ID50": 4,
    "ID65": 5,
    "F2": 6,
    "F6": 7,
    "F7": 8,
    "F8": 9,
    "F9": 10,
    "F10": 11,
    "F11": 12,
    "F12": 13,
    "USER": 14,
    "A-UV": 160,
}

ILLUMINANT_USER = 14
ILLUMINANT_LIGHT_SOURCE = 240

#: ColorSpace of the reflectance path by name.
COLOR_SPACES = {"lab": 0, "lch": 1, "xyz": 2, "yxy": 3, "hunter": 4}

#: ColorSpace of the light-source path by name.
SOURCE_COLOR_SPACES = {"xyz": 2, "yxy": 3, "cct": 6}

#: DeltaEFormula by name.
DELTA_E_FORMULAS = {"cie76": 0, "cmc": 1, "cie94": 2, "ciede2000": 3}

#: ObserverIndex by field of view in degrees.
OBSERVERS = {2: 0, 10: 1}

_INT32_MIN = -(2 ** 31)
_INT32_MAX = 2 ** 31 - 1


def illuminant_id(illuminant):
    """Return the IlluminantId for a name (``"D65"``, ``"a-uv"``) or an integer id.

    Names are compared without regard to case; ``"A_UV"`` and ``"AUV"`` are
    accepted for ``"A-UV"``. An integer is passed on unchanged, so that every
    id of the library (161, 23, ...) stays reachable; the library itself
    answers an id it does not know.
    """
    if isinstance(illuminant, str):
        key = illuminant.strip().upper().replace("_", "-")
        if key == "AUV":
            key = "A-UV"
        if key not in ILLUMINANTS:
            raise ValueError(
                "unknown illuminant %r; known names: %s, or an integer id"
                % (illuminant, ", ".join(ILLUMINANTS))
            )
        return ILLUMINANTS[key]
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
