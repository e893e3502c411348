#!/usr/bin/env python3
"""Writes the built-in colorimetric tables of the library from the CIE data in data/cie/.

Outputs (committed, so that the library builds from the repository alone):
  data/illuminant_table.cpp   the 27 illuminant records (5 nm relative spectral power)
  data/weight_tables.cpp      the 10 nm tristimulus weighting tables and their white points
  data/color_matching.cpp     the 1 nm colour-matching functions of the two observers
  data/lagrange_kernels.cpp   the seven 10 nm -> 1 nm Lagrange interpolation kernels
and, through tools/generate_interface.py, every list the hosts keep of the interface (export
names, selectors, result codes, version) from src/interface/interface.json.

Every number is worked out in exact arithmetic (fractions.Fraction on the decimal strings of
the CSV files); decimals are rounded half away from zero, the way the published tables are
rounded, and single-precision values are rounded to the nearest float before they are
written. The output is therefore the same on every machine and every Python 3 release.

Usage:
  generate_tables.py            (re)write the four files and the interface lists
  generate_tables.py --check    compare the committed files with a fresh generation
  generate_tables.py --report   print how far the column sums are from the white points

Standard library only: a fresh machine's python3 is enough.
"""

import argparse
import csv
import sys
from decimal import Decimal, localcontext
from fractions import Fraction
from pathlib import Path

import generate_interface

ROOT = Path(__file__).resolve().parent.parent
CIE_DIR = ROOT / "data" / "cie"
OUTPUT_DIR = ROOT / "data"
GENERATOR_NAME = "tools/generate_tables.py"

RECORD_FIRST_NM = 300
RECORD_STEP_NM = 5
RECORD_COUNT = 97                 # 300, 305, ..., 780 nm
SAMPLE_FIRST_NM = 360
SAMPLE_LAST_NM = 780
SAMPLE_COUNT = 421                # 360, 361, ..., 780 nm
NODE_STEP_NM = 10
NODE_COUNT = 43                   # 360, 370, ..., 780 nm
KERNEL_REACH_NM = 20
KERNEL_TAPS = 2 * KERNEL_REACH_NM + 1

# The records of the illuminant table in their fixed order: (id, source of the values).
DAYLIGHT_AND_LAMP_IDS = [
    (0, "A"), (1, "C"), (2, "D50"), (3, "D65"), (4, "ID50"), (5, "ID65"),
    (6, "F2"), (7, "F6"), (8, "F7"), (9, "F8"), (10, "F9"), (11, "F10"), (12, "F11"),
    (13, "F12"),
]
RISING_LAMPS = ["F2", "F6", "F7", "F8", "F9"]   # power rises from 380 to 385 nm
FALLING_LAMPS = ["F10", "F11", "F12"]           # power falls from 380 to 385 nm
USER_ID = 14
SPARE_ID = 23
SPARE_RECORD_COUNT = 9
UV_CUT_ID = 160
UV_CUT_RECORD_ID = 161
END_ID = 255

# Illuminant A: Planckian radiation, c2 = 1.435e-2 m K, T = 2848 K, 100 at 560 nm.
PLANCK_C2 = Decimal("1.435e-2")
PLANCK_TEMPERATURE = Decimal(2848)

# Transmittance of the ultraviolet-cut filter in front of illuminant A (id 160).
UV_CUT_TRANSMITTANCE = {395: "0.0505", 400: "0.1", 405: "0.3", 410: "0.5", 415: "0.7",
                        420: "0.9", 425: "0.945", 430: "0.99", 435: "0.995"}


def uv_cut_transmittance(nm):
    """Transmittance of the filter at one 5 nm wavelength."""
    if nm <= 390:
        return Decimal("0.001")
    if nm >= 440:
        return Decimal(1)
    return Decimal(UV_CUT_TRANSMITTANCE[nm])


# How the 1 nm distribution of each weighted illuminant is obtained from its record.
ONE_NM_METHOD = {0: "planck", 3: "linear"}      # every other id: fifth-order (Sprague)

# The stored white points (Xn 2, Zn 2, Xn 10, Zn 10; Yn = 100.000 throughout). They are the
# instrument's reference values, not the column sums of the rounded weights.
STORED_WHITE_POINTS = {
    0: ("109.850", "35.585", "111.144", "35.200"),
    1: ("98.074", "118.232", "97.285", "116.145"),
    2: ("96.422", "82.521", "96.720", "81.427"),
    3: ("95.047", "108.883", "94.811", "107.304"),
    4: ("95.282", "82.337", "95.679", "81.154"),
    5: ("93.950", "108.474", "93.811", "106.796"),
    6: ("99.186", "67.393", "103.279", "69.027"),
    7: ("97.343", "60.262", "102.180", "62.109"),
    8: ("95.041", "108.747", "95.792", "107.686"),
    9: ("96.428", "82.420", "97.118", "81.186"),
    10: ("100.380", "67.945", "102.124", "67.863"),
    11: ("96.385", "82.354", "98.956", "83.286"),
    12: ("100.962", "64.350", "103.863", "65.607"),
    13: ("104.337", "38.200", "107.824", "39.015"),
    160: ("109.753", "35.110", "111.014", "34.526"),
}

# The F12 weighting tables are the instrument's own data: they do not follow from the F12
# distribution (whose 2 degree white point would be near Xn 108.05, Zn 39.23). Columns:
# nm, X 2, Y 2, Z 2, X 10, Y 10, Z 10. The nodes not listed (360, 370 and 730 to 780 nm)
# are 0.000.
F12_WEIGHT_ROWS = """
380  0.001  0.000  0.003  0.000  0.000  0.000
390 -0.003  0.000 -0.015 -0.007 -0.001 -0.032
400  0.043  0.001  0.204  0.074  0.008  0.337
410  0.067  0.002  0.317  0.124  0.013  0.567
420 -0.050 -0.005 -0.263 -0.018 -0.007 -0.126
430  1.805  0.088  8.896  1.893  0.255  9.478
440  2.589  0.151 12.882  2.712  0.406 13.766
450  0.552  0.072  2.963  0.583  0.157  3.192
460  0.564  0.117  3.238  0.564  0.238  3.254
470  0.316  0.116  2.024  0.302  0.234  1.971
480  0.267  0.512  2.463  0.203  0.887  2.223
490  0.282  1.640  3.845  0.154  2.570  3.306
500  0.013  0.843  0.757  0.005  1.163  0.587
510  0.004  0.297  0.067  0.021  0.337  0.041
520  0.004  0.175  0.023  0.016  0.184  0.017
530 -0.255 -0.238  0.026 -0.276 -0.216  0.020
540  8.563 25.737  0.461 10.461 24.764  0.284
550  9.949 24.616  0.273 11.777 23.551  0.139
560  0.951  1.215 -0.007  1.056  1.162 -0.010
570  0.995  1.274  0.002  1.101  1.220  0.000
580  6.912  6.366  0.012  7.318  6.110  0.000
590 10.167  7.606  0.012 10.596  7.454  0.000
600  5.589  3.445  0.005  5.705  3.440  0.000
610 33.391 16.496  0.009 32.733 16.561  0.000
620 14.713  6.731  0.003 14.209  6.750  0.000
630  4.847  1.965  0.000  4.655  2.010  0.000
640  0.827  0.319  0.000  0.765  0.316  0.000
650  0.665  0.250  0.000  0.599  0.239  0.000
660  0.334  0.124  0.000  0.297  0.117  0.000
670  0.112  0.041  0.000  0.100  0.039  0.000
680  0.049  0.018  0.000  0.041  0.016  0.000
690  0.035  0.013  0.000  0.029  0.011  0.000
700  0.013  0.005  0.000  0.010  0.004  0.000
710  0.025  0.009  0.000  0.019  0.008  0.000
720  0.002  0.001  0.000  0.001  0.000  0.000
"""


class DataError(Exception):
    """The CIE source files are not what the generator expects."""


# ---------------------------------------------------------------------------------------
# Exact decimal and binary rounding
# ---------------------------------------------------------------------------------------

def round_half_away(value, places):
    """Rounds an exact rational to `places` decimals, halves away from zero (as tables are)."""
    scaled = abs(Fraction(value)) * 10 ** places
    magnitude = (2 * scaled.numerator + scaled.denominator) // (2 * scaled.denominator)
    digits = tuple(int(d) for d in str(magnitude))
    sign = 1 if value < 0 and magnitude != 0 else 0
    return Decimal((sign, digits, -places))


def nearest_float32(value):
    """The single-precision number nearest to an exact rational (ties to even), as a Fraction."""
    value = Fraction(value)
    if value == 0:
        return Fraction(0)
    magnitude = abs(value)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2) ** exponent > magnitude:
        exponent -= 1
    if Fraction(2) ** (exponent + 1) <= magnitude:
        exponent += 1
    if not -126 <= exponent <= 127:
        raise DataError(f"{value} is outside the normal single-precision range")
    scaled = magnitude / Fraction(2) ** (exponent - 23)
    mantissa, remainder = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * remainder
    if twice > scaled.denominator or (twice == scaled.denominator and mantissa % 2 == 1):
        mantissa += 1
    result = mantissa * Fraction(2) ** (exponent - 23)
    return result if value > 0 else -result


def float_literal(value):
    """Shortest C++ float literal that the compiler rounds to the float nearest `value`."""
    target = nearest_float32(value)
    if target == 0:
        return "0.0f"
    as_double = float(target)  # exact: every float is a double
    for digits in range(1, 10):
        text = format(as_double, f".{digits}g")
        if nearest_float32(Fraction(Decimal(text))) == target:
            break
    else:
        raise DataError(f"no round-trip literal for {value}")
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def decimal_text(value):
    """Plain decimal text of an exact decimal, trailing zeros dropped, at least one decimal."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0")
        if text.endswith("."):
            text += "0"
    else:
        text += ".0"
    return text


def decimal_float_literal(value):
    """A float literal of an exact decimal: the compiler rounds it to the nearest float."""
    return decimal_text(value) + "f"


# ---------------------------------------------------------------------------------------
# Source data
# ---------------------------------------------------------------------------------------

def read_csv(name, columns, first_nm, step_nm, count):
    """Reads one CIE CSV file: {column: [decimal strings]}, checking its wavelength grid."""
    path = CIE_DIR / name
    with path.open(newline="", encoding="ascii") as handle:
        rows = list(csv.reader(handle))
    header, body = rows[0], rows[1:]
    if header != ["nm"] + columns:
        raise DataError(f"{name}: unexpected header {header}")
    if len(body) != count:
        raise DataError(f"{name}: {len(body)} rows, expected {count}")
    table = {column: [] for column in columns}
    for index, row in enumerate(body):
        if int(row[0]) != first_nm + step_nm * index or len(row) != len(header):
            raise DataError(f"{name}: row {index + 2} is off the grid")
        for column, text in zip(columns, row[1:]):
            Decimal(text)  # raises on anything that is not a plain number
            if "e" in text.lower():
                raise DataError(f"{name}: exponent notation in {text}")
            table[column].append(text)
    return table


def load_sources():
    """All four CIE files."""
    daylight = read_csv("illuminants_5nm.csv", ["A", "C", "D50", "D65", "ID50", "ID65"],
                        RECORD_FIRST_NM, RECORD_STEP_NM, RECORD_COUNT)
    lamps = read_csv("fluorescent_5nm.csv", RISING_LAMPS + FALLING_LAMPS,
                     380, RECORD_STEP_NM, 81)
    observer2 = read_csv("cmf_cie1931_2deg_1nm.csv", ["xbar", "ybar", "zbar"],
                         SAMPLE_FIRST_NM, 1, SAMPLE_COUNT)
    observer10 = read_csv("cmf_cie1964_10deg_1nm.csv", ["xbar", "ybar", "zbar"],
                          SAMPLE_FIRST_NM, 1, SAMPLE_COUNT)
    return daylight, lamps, (observer2, observer10)


def record_nm(index):
    """Wavelength of one 5 nm record value."""
    return RECORD_FIRST_NM + RECORD_STEP_NM * index


def extend_lamp(name, values_from_380):
    """The 97 record values of a lamp: zero below 360 nm, the extension at 360-375 nm, the CIE
    table from 380 nm. Rising lamps continue the 380-385 nm slope downwards (cut at 0);
    falling lamps take a straight line from 0 at 355 nm to the 380 nm value."""
    at380 = Decimal(values_from_380[0])
    at385 = Decimal(values_from_380[1])
    rising = name in RISING_LAMPS
    if rising != (at385 > at380):
        raise DataError(f"{name}: the 380-385 nm trend does not fit its extension rule")
    record = []
    for index in range(RECORD_COUNT):
        nm = record_nm(index)
        if nm < 360:
            record.append(Decimal("0.00"))
        elif nm < 380:
            if rising:
                line = Fraction(at380) - Fraction(at385 - at380) * Fraction(380 - nm, 5)
                line = max(line, Fraction(0))
            else:
                line = Fraction(at380) * Fraction(nm - 355, 25)
            record.append(round_half_away(line, 2))
        else:
            record.append(Decimal(values_from_380[(nm - 380) // RECORD_STEP_NM]))
    return record


def build_records(daylight, lamps):
    """{id: 97 exact decimals} for every weighted illuminant and 160."""
    records = {}
    for illuminant_id, name in DAYLIGHT_AND_LAMP_IDS:
        if name in daylight:
            records[illuminant_id] = [Decimal(text) for text in daylight[name]]
        else:
            records[illuminant_id] = extend_lamp(name, lamps[name])
    records[UV_CUT_ID] = [
        round_half_away(Fraction(value) * Fraction(uv_cut_transmittance(record_nm(index))), 4)
        for index, value in enumerate(records[0])]
    return records


# ---------------------------------------------------------------------------------------
# 1 nm distributions
# ---------------------------------------------------------------------------------------

def planck_a(nm):
    """CIE illuminant A at one wavelength from its defining Planck formula, 100 at 560 nm."""
    with localcontext() as context:
        context.prec = 60
        nanometre = Decimal("1e-9")

        def radiation_term(wavelength):
            return (PLANCK_C2 / (Decimal(wavelength) * nanometre * PLANCK_TEMPERATURE)).exp() - 1

        value = (Decimal(100) * (Decimal(560) / Decimal(nm)) ** 5
                 * radiation_term(560) / radiation_term(nm))
    return Fraction(value)


def check_a_column(record):
    """The A column of the CIE table must be the formula rounded to six significant figures."""
    for index, published in enumerate(record):
        exact = planck_a(record_nm(index))
        leading_digit = 0  # power of ten of the first significant digit
        while Fraction(10) ** (leading_digit + 1) <= exact:
            leading_digit += 1
        while Fraction(10) ** leading_digit > exact:
            leading_digit -= 1
        if round_half_away(exact, 5 - leading_digit) != published:
            raise DataError(f"A at {record_nm(index)} nm: {published} is not the formula value")


def end_extension(values):
    """The two points that fifth-order interpolation adds beyond the upper end of a record."""
    last = [Fraction(values[-1 - i]) for i in range(6)]
    beyond1 = (508 * last[0] - 540 * last[1] + 488 * last[2] - 367 * last[3]
               + 144 * last[4] - 24 * last[5]) / 209
    beyond2 = (884 * last[0] - 1960 * last[1] + 3033 * last[2] - 2648 * last[3]
               + 1080 * last[4] - 180 * last[5]) / 209
    return [beyond1, beyond2]


def sprague_1nm(record):
    """Fifth-order (Sprague, CIE 167) interpolation of a 5 nm record to 360-780 nm at 1 nm.
    Below 360 nm the record's own values serve as neighbours; only the upper end needs the
    two added points."""
    values = [Fraction(value) for value in record] + end_extension(record)
    result = []
    for nm in range(SAMPLE_FIRST_NM, SAMPLE_LAST_NM + 1):
        k, offset = divmod(nm - RECORD_FIRST_NM, RECORD_STEP_NM)
        if offset == 0:
            result.append(values[k])
            continue
        fm2, fm1, f0, f1, f2, f3 = values[k - 2:k + 4]
        x = Fraction(offset, RECORD_STEP_NM)
        a1 = (2 * fm2 - 16 * fm1 + 16 * f1 - 2 * f2) / 24
        a2 = (-fm2 + 16 * fm1 - 30 * f0 + 16 * f1 - f2) / 24
        a3 = (-9 * fm2 + 39 * fm1 - 70 * f0 + 66 * f1 - 33 * f2 + 7 * f3) / 24
        a4 = (13 * fm2 - 64 * fm1 + 126 * f0 - 124 * f1 + 61 * f2 - 12 * f3) / 24
        a5 = (-5 * fm2 + 25 * fm1 - 50 * f0 + 50 * f1 - 25 * f2 + 5 * f3) / 24
        result.append(f0 + x * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5)))))
    return result


def linear_1nm(record):
    """Linear interpolation of a 5 nm record to 360-780 nm at 1 nm (CIE practice for D65)."""
    values = [Fraction(value) for value in record]
    result = []
    for nm in range(SAMPLE_FIRST_NM, SAMPLE_LAST_NM + 1):
        k, offset = divmod(nm - RECORD_FIRST_NM, RECORD_STEP_NM)
        if offset == 0:
            result.append(values[k])
        else:
            result.append(values[k] + Fraction(offset, RECORD_STEP_NM) * (values[k + 1] - values[k]))
    return result


def distribution_1nm(illuminant_id, record):
    """The 1 nm relative power that the weighting table of one illuminant is built from."""
    method = ONE_NM_METHOD.get(illuminant_id, "sprague")
    if method == "planck":
        return [planck_a(nm) for nm in range(SAMPLE_FIRST_NM, SAMPLE_LAST_NM + 1)]
    if method == "linear":
        return linear_1nm(record)
    return sprague_1nm(record)


# ---------------------------------------------------------------------------------------
# Lagrange node weights (ASTM E2022): shared by the weighting tables and the kernels
# ---------------------------------------------------------------------------------------

def node_nm(node):
    """Wavelength of one 10 nm node."""
    return SAMPLE_FIRST_NM + NODE_STEP_NM * node


def lagrange_node_weight(node, nm):
    """Weight of 10 nm node `node` in the Lagrange interpolation of 10 nm data at `nm`:
    cubic through nodes i-1..i+2 on the interval i..i+1, quadratic on the end intervals."""
    if not SAMPLE_FIRST_NM <= nm <= SAMPLE_LAST_NM:
        return Fraction(0)
    interval, offset = divmod(nm - SAMPLE_FIRST_NM, NODE_STEP_NM)
    if offset == 0:
        return Fraction(1 if interval == node else 0)
    if interval == 0:
        support = [0, 1, 2]
    elif interval == NODE_COUNT - 2:
        support = [NODE_COUNT - 3, NODE_COUNT - 2, NODE_COUNT - 1]
    else:
        support = [interval - 1, interval, interval + 1, interval + 2]
    if node not in support:
        return Fraction(0)
    weight = Fraction(1)
    for other in support:
        if other != node:
            weight *= Fraction(nm - node_nm(other), node_nm(node) - node_nm(other))
    return weight


def node_weights_at(nm):
    """{node: weight} of the nodes that reach one 1 nm wavelength."""
    return {node: weight for node in range(NODE_COUNT)
            if (weight := lagrange_node_weight(node, nm)) != 0}


# The kernels in their stored order: 360, 370, 380 nm, one interior node, 760, 770, 780 nm.
KERNEL_NODES = [0, 1, 2, 3, NODE_COUNT - 3, NODE_COUNT - 2, NODE_COUNT - 1]


def kernel(node):
    """The 41 weights of one node at the 1 nm offsets -20..+20 nm (0 outside 360-780 nm)."""
    return [lagrange_node_weight(node, node_nm(node) - KERNEL_REACH_NM + tap)
            for tap in range(KERNEL_TAPS)]


def build_kernels():
    """The seven distinct kernels; every interior node 390-750 nm must share the fourth."""
    kernels = [kernel(node) for node in KERNEL_NODES]
    for node in range(3, NODE_COUNT - 3):
        if kernel(node) != kernels[3]:
            raise DataError(f"node {node_nm(node)} nm does not share the interior kernel")
    return kernels


# ---------------------------------------------------------------------------------------
# Weighting tables
# ---------------------------------------------------------------------------------------

def weighting_table(distribution, observer):
    """43 X, 43 Y and 43 Z weights (ASTM E2022 Lagrange-coefficient method, no bandpass
    correction), normalised so that Y sums to 100, rounded to three decimals."""
    functions = [[Fraction(Decimal(text)) for text in observer[name]]
                 for name in ("xbar", "ybar", "zbar")]
    normalisation = Fraction(100) / sum(s * y for s, y in zip(distribution, functions[1]))
    weights_by_nm = [node_weights_at(nm) for nm in range(SAMPLE_FIRST_NM, SAMPLE_LAST_NM + 1)]
    table = []
    for function in functions:
        sums = [Fraction(0)] * NODE_COUNT
        for sample, (power, value) in enumerate(zip(distribution, function)):
            product = power * value
            for node, weight in weights_by_nm[sample].items():
                sums[node] += product * weight
        table.extend(round_half_away(normalisation * total, 3) for total in sums)
    return table


def f12_weights():
    """The stored F12 tables, 2 and 10 degree, in the X, Y, Z run layout."""
    rows = {}
    for line in F12_WEIGHT_ROWS.strip().splitlines():
        fields = line.split()
        rows[int(fields[0])] = [Decimal(field) for field in fields[1:]]
    tables = []
    for observer in range(2):
        table = []
        for component in range(3):
            for node in range(NODE_COUNT):
                row = rows.get(node_nm(node))
                table.append(row[3 * observer + component] if row else Decimal("0.000"))
        tables.append(table)
    return tables


def white_point(illuminant_id, observer):
    """Stored Xn, Yn, Zn of one table."""
    stored = STORED_WHITE_POINTS[illuminant_id]
    return [Decimal(stored[2 * observer]), Decimal("100.000"), Decimal(stored[2 * observer + 1])]


def build_weights(records, observers):
    """{id: [2 degree table, 10 degree table]} for ids 0 to 13 and 160."""
    weights = {}
    for illuminant_id in list(range(13)) + [UV_CUT_ID]:
        distribution = distribution_1nm(illuminant_id, records[illuminant_id])
        weights[illuminant_id] = [weighting_table(distribution, observer)
                                  for observer in observers]
    weights[13] = f12_weights()
    return weights


# ---------------------------------------------------------------------------------------
# C++ output
# ---------------------------------------------------------------------------------------

def file_header(description):
    """First line of a generated file."""
    return f"// {description}; generated by {GENERATOR_NAME}; do not edit.\n"


def value_lines(values, per_line, indent):
    """Comma-separated values, `per_line` to a line."""
    lines = []
    for start in range(0, len(values), per_line):
        lines.append(indent + ", ".join(values[start:start + per_line]) + ",")
    return lines


RECORD_NAMES = {0: "A", 1: "C", 2: "D50", 3: "D65", 4: "ID50", 5: "ID65", 6: "F2", 7: "F6",
                8: "F7", 9: "F8", 10: "F9", 11: "F10", 12: "F11", 13: "F12",
                160: "A behind the ultraviolet-cut filter", 161: "A behind the ultraviolet-cut filter"}


def illuminant_table_source(records):
    """data/illuminant_table.cpp"""
    out = [file_header(
        "Illuminant records, relative spectral power at 300-780 nm in 5 nm steps "
        "(CIE 015, ISO/CIE 11664-2, CIE 184; lamps extended below 380 nm; 160 and 161 are A "
        "behind a UV-cut filter): id, 97 values"),
        '#include "builtin_tables.h"\n', "namespace spektrel {\n",
        "IlluminantSpd illuminantTable[kIlluminantRecordCount] = {"]

    def emit_record(illuminant_id, values):
        out.append(f"    // {RECORD_NAMES[illuminant_id]}")
        out.append(f"    {{{illuminant_id},")
        literals = [decimal_float_literal(value) for value in values]
        lines = value_lines(literals, 8, "      ")
        lines[0] = "     {" + lines[0].lstrip()
        lines[-1] = lines[-1].rstrip(",") + "}},"
        out.extend(f"{line}  // {record_nm(8 * row)} nm" for row, line in enumerate(lines))

    for illuminant_id, _ in DAYLIGHT_AND_LAMP_IDS:
        emit_record(illuminant_id, records[illuminant_id])
    out.append("    // the user illuminant, written by the registration")
    out.append(f"    {{{USER_ID}, {{}}}},")
    out.append("    // spare records")
    for _ in range(SPARE_RECORD_COUNT):
        out.append(f"    {{{SPARE_ID}, {{}}}},")
    emit_record(UV_CUT_ID, records[UV_CUT_ID])
    emit_record(UV_CUT_RECORD_ID, records[UV_CUT_ID])
    out.append("    // end of the table")
    out.append(f"    {{{END_ID}, {{}}}},")
    out.append("};\n")
    out.append("}  // namespace spektrel")
    return "\n".join(out) + "\n"


def weight_run_lines(table, indent):
    """One weighting table: the X, Y and Z runs, 11 nodes to a line, with their wavelengths."""
    lines = []
    for component, name in enumerate("XYZ"):
        run = table[component * NODE_COUNT:(component + 1) * NODE_COUNT]
        for start in range(0, NODE_COUNT, 11):
            chunk = [format(value, "f") for value in run[start:start + 11]]
            last = min(start + 10, NODE_COUNT - 1)
            lines.append(f"{indent}{', '.join(chunk)},  "
                         f"// {name} {node_nm(start)}-{node_nm(last)} nm")
    lines[-1] = lines[-1].replace(",  //", "   //", 1)
    return lines


def white_point_text(illuminant_id, observer):
    """{Xn, Yn, Zn} of one stored white point."""
    return "{" + ", ".join(format(value, "f") for value in white_point(illuminant_id, observer)) + "}"


def weight_tables_source(weights):
    """data/weight_tables.cpp"""
    out = [file_header(
        "Tristimulus weighting tables for 10 nm data and their stored white points, ids 0-13 "
        "and 160, CIE 1931 2 and CIE 1964 10 degree observers (ASTM E2022 Lagrange method on "
        "CIE 015 data): X, Y, Z weights at 360-780 nm; Xn, Yn, Zn"),
        '#include "builtin_tables.h"\n', "namespace spektrel {\n",
        "const double builtInWeights[kBuiltInWeightedIlluminants][2][kWeightCount] = {"]
    for illuminant_id in range(14):
        out.append(f"    // {RECORD_NAMES[illuminant_id]}")
        out.append("    {")
        for observer, label in enumerate(("2 degree", "10 degree")):
            out.append(f"        {{  // {label}")
            out.extend(weight_run_lines(weights[illuminant_id][observer], "         "))
            out.append("        },")
        out.append("    },")
    out.append("};\n")
    out.append("const double builtInWhitePoints[kBuiltInWeightedIlluminants][2][3] = {")
    for illuminant_id in range(14):
        out.append(f"    {{{white_point_text(illuminant_id, 0)}, "
                   f"{white_point_text(illuminant_id, 1)}}},  // {RECORD_NAMES[illuminant_id]}")
    out.append("};\n")
    out.append("// A behind the ultraviolet-cut filter (id 160).")
    out.append("const double uvCutWeights[2][kWeightCount] = {")
    for observer, label in enumerate(("2 degree", "10 degree")):
        out.append(f"    {{  // {label}")
        out.extend(weight_run_lines(weights[UV_CUT_ID][observer], "     "))
        out.append("    },")
    out.append("};\n")
    out.append("const double uvCutWhitePoints[2][3] = {"
               f"{white_point_text(UV_CUT_ID, 0)}, {white_point_text(UV_CUT_ID, 1)}}};\n")
    out.append("}  // namespace spektrel")
    return "\n".join(out) + "\n"


def color_matching_source(observers):
    """data/color_matching.cpp"""
    out = [file_header(
        "CIE 1931 2 degree and CIE 1964 10 degree colour-matching functions at 360-780 nm in "
        "1 nm steps (ISO/CIE 11664-1, CIE 015): x-bar run, y-bar run, z-bar run"),
        '#include "builtin_tables.h"\n', "namespace spektrel {"]
    for name, observer in (("colorMatching2Degree", observers[0]),
                           ("colorMatching10Degree", observers[1])):
        out.append("")
        out.append(f"const double {name}[kColorMatchingCount] = {{")
        for function in ("xbar", "ybar", "zbar"):
            texts = [text if "." in text else text + ".0" for text in observer[function]]
            label = function.replace("bar", "-bar")
            for start in range(0, SAMPLE_COUNT, 5):
                chunk = texts[start:start + 5]
                out.append(f"    {', '.join(chunk)},  // {label} {SAMPLE_FIRST_NM + start} nm")
        out[-1] = out[-1].replace(",  //", "   //", 1)
        out.append("};")
    out.append("")
    out.append("}  // namespace spektrel")
    return "\n".join(out) + "\n"


def lagrange_kernels_source(kernels):
    """data/lagrange_kernels.cpp"""
    labels = ["360 nm node", "370 nm node", "380 nm node", "interior nodes 390-750 nm",
              "760 nm node", "770 nm node", "780 nm node"]
    out = [file_header(
        "Lagrange interpolation kernels for 10 nm to 1 nm (ASTM E2022): the weight of a node "
        "at the offsets -20..+20 nm, for the 360, 370, 380 nm, interior, 760, 770, 780 nm nodes"),
        '#include "builtin_tables.h"\n', "namespace spektrel {\n",
        "const float lagrangeKernels[kLagrangeKernelCount][kLagrangeKernelTaps] = {"]
    for label, weights in zip(labels, kernels):
        out.append(f"    {{  // {label}")
        literals = [float_literal(weight) for weight in weights]
        for start in range(0, KERNEL_TAPS, 10):
            chunk = literals[start:start + 10]
            first = start - KERNEL_REACH_NM
            out.append(f"     {', '.join(chunk)},  // {first:+d} nm")
        out.append("    },")
    out.append("};\n")
    out.append("}  // namespace spektrel")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------
# Driver
# ---------------------------------------------------------------------------------------

def generate():
    """{relative path: file text} of every generated file, plus the tables for reports."""
    daylight, lamps, observers = load_sources()
    records = build_records(daylight, lamps)
    check_a_column(records[0])
    weights = build_weights(records, observers)
    kernels = build_kernels()
    files = {
        "data/illuminant_table.cpp": illuminant_table_source(records),
        "data/weight_tables.cpp": weight_tables_source(weights),
        "data/color_matching.cpp": color_matching_source(observers),
        "data/lagrange_kernels.cpp": lagrange_kernels_source(kernels),
    }
    files.update(generate_interface.generate())
    return files, weights


def report(weights):
    """Column sums of the rounded weights against the stored white points."""
    print("id   obs  sumX-Xn   sumY-100  sumZ-Zn")
    for illuminant_id in list(range(14)) + [UV_CUT_ID]:
        for observer in range(2):
            table = weights[illuminant_id][observer]
            stored = white_point(illuminant_id, observer)
            deviations = [sum(table[c * NODE_COUNT:(c + 1) * NODE_COUNT]) - stored[c]
                          for c in range(3)]
            print(f"{illuminant_id:<4} {(2, 10)[observer]:<4} "
                  + "  ".join(f"{d:+.3f}" for d in deviations))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true",
                      help="compare the committed files with a fresh generation")
    mode.add_argument("--report", action="store_true",
                      help="print column sums against the stored white points")
    arguments = parser.parse_args(argv)
    try:
        files, weights = generate()
    except (DataError, generate_interface.DescriptionError, OSError, KeyError, ValueError) as error:
        print(f"generate_tables.py: {error}", file=sys.stderr)
        return 1
    if arguments.report:
        report(weights)
        return 0
    if arguments.check:
        stale = []
        for relative, text in files.items():
            path = ROOT / relative
            if not path.is_file() or path.read_bytes() != text.encode("ascii"):
                stale.append(relative)
        for relative in stale:
            print(f"{relative} differs from what {GENERATOR_NAME} generates")
        return 1 if stale else 0
    for relative, text in files.items():
        path = ROOT / relative
        if path.is_file() and path.read_bytes() == text.encode("ascii"):
            print(f"{relative} is up to date")
            continue
        path.write_bytes(text.encode("ascii"))
        print(f"wrote {relative}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
