#!/usr/bin/env python3
"""Tests of the spektrel command-line tool.

The tool is run as a user runs it, on the fixture files beside this script.
Its numbers are checked against values known independently of it: the
library's own exports called through ctypes on the very same spectra, and
facts of colorimetry (a perfect white has L* = 100, brightness 100 and
density 0; published CIEDE2000 test pairs). Every class of bad input is
checked for its exit status and for a message that names the file, the
sample or line and the fault.

Run: cli_test.py --tool PATH/spektrel --library PATH/libspektrel.so [TestClass ...]
"""

import argparse
import csv
import ctypes
import io
import json
import math
import os
import resource
import re
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
BAD = os.path.join(FIXTURES, "bad")
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")
TOOL = None
LIBRARY = None

BANDS = [380 + 10 * i for i in range(36)]
ILLUMINANT_IDS = {"A": 0, "C": 1, "D50": 2, "D65": 3, "F11": 12, "A-UV": 160}
NO_VALUE = 3.4028234663852886e38


def fixture(*parts):
    return os.path.join(FIXTURES, *parts)


def f32(value):
    """The single-precision value nearest to a number, as the tool stores it."""
    return struct.unpack("f", struct.pack("f", value))[0]


def run(*args, cwd=None):
    """Runs the tool; returns the completed process with text output."""
    return subprocess.run([TOOL, *args], capture_output=True, text=True, cwd=cwd, timeout=120)


def csv_rows(text):
    return list(csv.DictReader(io.StringIO(text)))


def read_cgats_spectra(path, divisor=100.0):
    """The spectra of a simple fixture CGATS file: (id, name, 36 floats 380..730 nm)."""
    with open(path, encoding="utf-8") as handle:
        lines = handle.read().splitlines()
    fields = shlex.split(lines[lines.index("BEGIN_DATA_FORMAT") + 1])
    start = lines.index("BEGIN_DATA") + 1
    end = lines.index("END_DATA")
    spectra = []
    for line in lines[start:end]:
        values = dict(zip(fields, shlex.split(line)))
        spectrum = [f32(float(values["SPECTRAL_NM%d" % nm]) / divisor) for nm in BANDS]
        spectra.append((values["SAMPLE_ID"], values.get("SAMPLE_NAME", ""), spectrum))
    return spectra


CGATS_STANDARD_KEYWORDS = {"ORIGINATOR", "DESCRIPTOR", "CREATED", "MANUFACTURER", "PROD_DATE", "SERIAL",
                           "MATERIAL", "INSTRUMENTATION", "MEASUREMENT_SOURCE", "PRINT_CONDITIONS",
                           "SAMPLE_BACKING", "FILTER", "POLARIZATION", "WEIGHTING_FUNCTION", "KEYWORD",
                           "NUMBER_OF_FIELDS", "NUMBER_OF_SETS"}
CGATS_TOKEN = re.compile(r'"([^"]*)"|\'([^\']*)\'|([^\s"\']+)|(["\'])')


def cgats_line_tokens(line, number):
    """The tokens of one CGATS line: (text, quoted); a quote left open is an error."""
    tokens = []
    for match in CGATS_TOKEN.finditer(line):
        double, single, bare, stray = match.groups()
        if stray:
            raise AssertionError("line %d: unterminated string: %r" % (number, line))
        tokens.append((bare, False) if bare is not None else (double if double is not None else single, True))
    return tokens


def cgats_tokens(text):
    """Parses a CGATS.17 text strictly and returns its fields, rows (strings
    unquoted) and keywords. Checks what a reader relies on: the sheet type, a
    declaration before any keyword CGATS.17 does not define, NUMBER_OF_FIELDS
    and NUMBER_OF_SETS against what follows, the same token count on every data
    line, and every value either a quoted string or a number."""
    lines = text.split("\n")
    assert lines[0] == "CGATS.17", lines[0]
    keywords, declared, fields, rows = {}, set(), None, []
    section = "header"
    for number, line in enumerate(lines[1:], start=2):
        if line.strip() == "" or line.lstrip().startswith("#"):
            continue
        tokens = cgats_line_tokens(line, number)
        first = tokens[0][0]
        if section == "header":
            if first == "BEGIN_DATA_FORMAT":
                section = "format"
            elif first == "BEGIN_DATA":
                assert fields is not None, "BEGIN_DATA before the data format"
                section = "data"
            else:
                assert len(tokens) == 2, "line %d: a keyword and one value: %r" % (number, line)
                if first == "KEYWORD":
                    declared.add(tokens[1][0])
                    continue
                assert first in CGATS_STANDARD_KEYWORDS or first in declared, "line %d: undeclared %s" % (
                    number, first)
                value, quoted = tokens[1]
                assert quoted or re.fullmatch(r"[0-9]+", value), "line %d: unquoted text %r" % (number, value)
                keywords[first] = value
        elif section == "format":
            if first == "END_DATA_FORMAT":
                section = "header"
            else:
                fields = (fields or []) + [token for token, _ in tokens]
        elif section == "data":
            if first == "END_DATA":
                section = "end"
                continue
            assert len(tokens) == len(fields), "line %d: %d values for %d fields" % (number, len(tokens), len(fields))
            for value, quoted in tokens:
                assert quoted or value == "NaN" or re.fullmatch(r"[-+]?[0-9.]+(e[-+]?[0-9]+)?", value), (
                    "line %d: unquoted text %r" % (number, value))
            rows.append(dict(zip(fields, (value for value, _ in tokens))))
    assert section == "end", "no END_DATA"
    assert keywords["NUMBER_OF_FIELDS"] == str(len(fields))
    assert keywords["NUMBER_OF_SETS"] == str(len(rows)), (keywords["NUMBER_OF_SETS"], len(rows))
    return fields, rows, keywords


def write_cgats(path, spectra, percent=True):
    """Writes spectra given as factors into a CGATS file of percent (or factor) values."""
    scale = 100.0 if percent else 1.0
    lines = ["CGATS.17", "NUMBER_OF_FIELDS\t%d" % (len(BANDS) + 2), "BEGIN_DATA_FORMAT",
             "SAMPLE_ID\tSAMPLE_NAME\t" + "\t".join("SPECTRAL_NM%d" % nm for nm in BANDS),
             "END_DATA_FORMAT", "NUMBER_OF_SETS\t%d" % len(spectra), "BEGIN_DATA"]
    for sample_id, name, values in spectra:
        lines.append("%s\t\"%s\"\t%s" % (sample_id, name, "\t".join("%.4f" % (v * scale) for v in values)))
    lines.append("END_DATA")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines) + "\n")


class ColorRequest(ctypes.Structure):
    _fields_ = [("colorSpace", ctypes.c_int32), ("observer", ctypes.c_int32), ("illuminant", ctypes.c_int32),
                ("value1", ctypes.c_float), ("value2", ctypes.c_float), ("value3", ctypes.c_float)]


class IndexRequest(ctypes.Structure):
    _fields_ = [("first", ctypes.c_int32), ("illuminant", ctypes.c_int32),
                ("whiteness", ctypes.c_float), ("tint", ctypes.c_float)]


class LabColor(ctypes.Structure):
    _fields_ = [("L", ctypes.c_float), ("a", ctypes.c_float), ("b", ctypes.c_float)]


class DeltaEFactors(ctypes.Structure):
    _fields_ = [("kL", ctypes.c_float), ("kC", ctypes.c_float), ("kH", ctypes.c_float)]


class DeltaEResult(ctypes.Structure):
    _fields_ = [("dE", ctypes.c_float), ("dL", ctypes.c_float), ("da", ctypes.c_float), ("db", ctypes.c_float)]


class DensityResult(ctypes.Structure):
    _fields_ = [("red", ctypes.c_float), ("green", ctypes.c_float), ("blue", ctypes.c_float),
                ("visual", ctypes.c_float)]


class IlluminantSpd(ctypes.Structure):
    _fields_ = [("id", ctypes.c_int32), ("power", ctypes.c_float * 97)]


class Library:
    """The library's exports, called directly: the reference the tool is checked against."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib._SpectrumToColor.argtypes = [ctypes.POINTER(ctypes.c_float), ctypes.POINTER(ColorRequest)]
        self.lib._SpectrumToIndex.argtypes = [ctypes.POINTER(ctypes.c_float), ctypes.POINTER(IndexRequest),
                                              ctypes.c_int32]
        self.lib._SpectrumToDensity.argtypes = [ctypes.POINTER(ctypes.c_float), ctypes.POINTER(DensityResult),
                                                ctypes.c_int32]
        self.lib._CalcDeltaE.argtypes = [ctypes.POINTER(DeltaEResult), ctypes.POINTER(LabColor),
                                         ctypes.POINTER(LabColor), ctypes.c_int32, ctypes.POINTER(DeltaEFactors)]
        self.lib._RegUserIlluminant.argtypes = [ctypes.POINTER(IlluminantSpd)]
        self.lib._CalcPreRadFactor.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                               ctypes.POINTER(ctypes.c_float * 152)]
        self.lib._CalcVirRadianceFactor.argtypes = [ctypes.POINTER(ctypes.c_float * 152),
                                                    ctypes.POINTER(ctypes.c_float), ctypes.c_int32]
        self.lib._LoadIlluminantTable()

    @staticmethod
    def _spectrum(values):
        return (ctypes.c_float * 36)(*values)

    def color(self, values, space, observer, illuminant):
        request = ColorRequest(space, observer, illuminant, 0.0, 0.0, 0.0)
        code = self.lib._SpectrumToColor(self._spectrum(values), ctypes.byref(request))
        return code, (request.value1, request.value2, request.value3)

    def brightness(self, values):
        request = IndexRequest(0, 0, 0.0, 0.0)
        code = self.lib._SpectrumToIndex(self._spectrum(values), ctypes.byref(request), 0)
        return code, struct.unpack("f", struct.pack("i", request.first))[0]

    def whiteness(self, values, observer, illuminant):
        request = IndexRequest(observer, illuminant, 0.0, 0.0)
        code = self.lib._SpectrumToIndex(self._spectrum(values), ctypes.byref(request), 1)
        return code, (request.whiteness, request.tint)

    def density(self, values, status):
        result = DensityResult()
        code = self.lib._SpectrumToDensity(self._spectrum(values), ctypes.byref(result), status)
        return code, (result.red, result.green, result.blue, result.visual)

    def delta_e(self, sample, reference, formula, factors):
        result = DeltaEResult()
        factor_record = DeltaEFactors(*factors) if factors else None
        code = self.lib._CalcDeltaE(ctypes.byref(result), ctypes.byref(LabColor(*sample)),
                                    ctypes.byref(LabColor(*reference)), formula,
                                    ctypes.byref(factor_record) if factor_record else None)
        return code, (result.dE, result.dL, result.da, result.db)

    def register_user_illuminant(self, power):
        record = IlluminantSpd(14, (ctypes.c_float * 97)(*power))
        return self.lib._RegUserIlluminant(ctypes.byref(record))

    def measure(self, raw, instrument, calibration, illuminant):
        """Pre-radiance factors and the radiance factor; returns codes, spectrum and the updated calibration."""
        calibration_buffer = ctypes.create_string_buffer(calibration, len(calibration))
        pre = (ctypes.c_float * 152)()
        code = self.lib._CalcPreRadFactor(raw, instrument, calibration_buffer, ctypes.byref(pre))
        spectrum = (ctypes.c_float * 36)()
        vir_code = self.lib._CalcVirRadianceFactor(ctypes.byref(pre), spectrum, illuminant) if code == 0 else None
        return code, vir_code, list(spectrum), calibration_buffer.raw


class ToolTestCase(unittest.TestCase):
    library = None

    @classmethod
    def setUpClass(cls):
        if ToolTestCase.library is None:
            ToolTestCase.library = Library(LIBRARY)
        cls.temporary = tempfile.mkdtemp(prefix="spektrel-cli-test-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temporary, ignore_errors=True)

    def ok(self, *args):
        """Runs the tool and expects success."""
        result = run(*args)
        self.assertEqual(result.returncode, 0, "spektrel %s\nstderr: %s" % (" ".join(args), result.stderr))
        return result

    def fails(self, expected_status, *args, mentions=()):
        """Runs the tool and expects a failure with a message naming the given things."""
        result = run(*args)
        self.assertEqual(result.returncode, expected_status,
                         "spektrel %s\nstdout: %s\nstderr: %s" % (" ".join(args), result.stdout, result.stderr))
        for text in mentions:
            self.assertIn(text, result.stderr, "spektrel %s" % " ".join(args))
        return result


class ColorTests(ToolTestCase):
    def test_perfect_white_has_lightness_100(self):
        for observer in ("2", "10"):
            rows = csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--observer", observer,
                                    "--format", "csv").stdout)
            white = rows[0]
            self.assertEqual(white["SAMPLE_ID"], "W1")
            self.assertAlmostEqual(float(white["LAB_L"]), 100.0, delta=0.005)
            self.assertAlmostEqual(float(white["LAB_A"]), 0.0, delta=0.05)
            self.assertAlmostEqual(float(white["LAB_B"]), 0.0, delta=0.05)

    def test_values_are_the_library_exports_on_the_same_spectra(self):
        spectra = read_cgats_spectra(fixture("samples_percent.cgats"))
        spaces = {"lab": (0, "LAB_L", "LAB_A", "LAB_B"), "lch": (1, "LAB_L", "LAB_C", "LAB_H"),
                  "xyz": (2, "XYZ_X", "XYZ_Y", "XYZ_Z"), "yxy": (3, "XYY_X", "XYY_Y", "XYY_CAPY"),
                  "hunter": (4, "HUNTER_L", "HUNTER_A", "HUNTER_B")}
        for illuminant in ("D65", "A", "F11", "A-UV"):
            for observer, index in (("2", 0), ("10", 1)):
                for space, (selector, *keys) in spaces.items():
                    rows = csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--illuminant", illuminant,
                                            "--observer", observer, "--space", space, "--format", "csv").stdout)
                    for row, (sample_id, _, values) in zip(rows, spectra):
                        code, expected = self.library.color(values, selector, index, ILLUMINANT_IDS[illuminant])
                        self.assertEqual(code, 0)
                        got = tuple(f32(float(row[key])) for key in keys)
                        self.assertEqual(got, tuple(f32(v) for v in expected),
                                         "%s %s/%s %s" % (sample_id, illuminant, observer, space))

    def test_percent_and_factor_files_agree(self):
        percent = csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--format", "csv").stdout)
        factor = csv_rows(self.ok("color", fixture("samples_factor.csv"), "--scale", "factor",
                                  "--format", "csv").stdout)
        self.assertEqual([r["SAMPLE_ID"] for r in percent], [r["SAMPLE_ID"] for r in factor])
        self.assertEqual([r["SAMPLE_NAME"] for r in percent], [r["SAMPLE_NAME"] for r in factor])
        for p, f in zip(percent, factor):
            for key in ("LAB_L", "LAB_A", "LAB_B"):
                self.assertAlmostEqual(float(p[key]), float(f[key]), delta=1e-3)

    def test_finer_grid_uses_its_10_nm_points(self):
        ten = self.ok("color", fixture("samples_percent.cgats"), "--format", "csv").stdout
        five = self.ok("color", fixture("samples_5nm_percent.cgats"), "--format", "csv").stdout
        self.assertEqual(ten, five)

    def test_one_spectrum_per_column_with_decimal_commas(self):
        by_column = csv_rows(self.ok("color", fixture("columns_semicolon.csv"), "--format", "csv").stdout)
        by_row = csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--format", "csv").stdout)
        self.assertEqual([r["SAMPLE_NAME"] for r in by_column], [r["SAMPLE_NAME"] for r in by_row])
        for c, r in zip(by_column, by_row):
            self.assertEqual((c["LAB_L"], c["LAB_A"], c["LAB_B"]), (r["LAB_L"], r["LAB_A"], r["LAB_B"]))

    def test_light_source_colour_and_temperature(self):
        result = self.ok("color", fixture("light_sources.csv"), "--source", "cct,xyz", "--observer", "2",
                         "--format", "csv")
        rows = {row["SAMPLE_ID"]: row for row in csv_rows(result.stdout)}
        # An equal-energy source: 2 degree XYZ about (72.989, 72.983, 73.008), near 5449 K.
        self.assertAlmostEqual(float(rows["E"]["XYZ_X"]), 72.989, delta=0.01)
        self.assertAlmostEqual(float(rows["E"]["XYZ_Y"]), 72.983, delta=0.01)
        self.assertAlmostEqual(float(rows["E"]["CCT"]), 5449, delta=3)
        # A black body at 2856 K (illuminant A) comes out at its own temperature.
        self.assertAlmostEqual(float(rows["T2856"]["CCT"]), 2856, delta=0.01 * 2856)
        for sample_id, values in (("E", [1.0] * 36),):
            code, expected = self.library.color(values, 6, 0, 240)
            self.assertEqual(code, 0)
            self.assertEqual(f32(float(rows[sample_id]["CCT"])), f32(expected[1]))
        # A green LED is far from the Planckian locus: no temperature, said so, not an error.
        self.assertEqual(rows["GREEN"]["CCT"], "")
        self.assertIn("GREEN", result.stderr)
        self.assertIn("no correlated colour temperature", result.stderr)

    def test_light_source_power_is_taken_as_written_without_a_scale_warning(self):
        # Lamp power well above 2 is no sign of percent: light sources have no reflectance scale.
        result = self.ok("color", fixture("light_sources.csv"), "--source", "yxy", "--format", "csv")
        self.assertNotIn("warning", result.stderr)
        rows = {row["SAMPLE_ID"]: row for row in csv_rows(result.stdout)}
        with open(fixture("light_sources.csv"), encoding="utf-8") as handle:
            lamps = list(csv.DictReader(handle))
        self.assertTrue(any(float(lamp["380"]) > 2 for lamp in lamps))
        for lamp in lamps:
            values = [f32(float(lamp[str(nm)])) for nm in BANDS]
            code, expected = self.library.color(values, 3, 0, 240)
            self.assertEqual(code, 0)
            got = tuple(f32(float(rows[lamp["SAMPLE_ID"]][key])) for key in ("XYY_X", "XYY_Y", "XYY_CAPY"))
            self.assertEqual(got, tuple(f32(v) for v in expected), lamp["SAMPLE_ID"])

    def test_user_illuminant_is_registered_with_the_library(self):
        with open(fixture("user_illuminant_d65.csv"), encoding="utf-8") as handle:
            power = [f32(float(row["D65"])) for row in csv.DictReader(handle)]
        self.assertEqual(len(power), 97)
        self.assertEqual(self.library.register_user_illuminant(power), 0)
        rows = csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--illuminant", "USER",
                                "--user-illuminant", fixture("user_illuminant_d65.csv"), "--format", "csv").stdout)
        for row, (sample_id, _, values) in zip(rows, read_cgats_spectra(fixture("samples_percent.cgats"))):
            code, expected = self.library.color(values, 0, 1, 14)
            self.assertEqual(code, 0)
            self.assertEqual(tuple(f32(float(row[k])) for k in ("LAB_L", "LAB_A", "LAB_B")),
                             tuple(f32(v) for v in expected), sample_id)

    def test_user_illuminant_range_is_extended_as_far_as_extend_allows(self):
        # A lamp measured from 380 nm lacks 80 nm of the 300 nm start: refused
        # by default, naming --extend, and read with it (the values below 380 nm
        # those at 380 nm), as the command's spectra are.
        with open(fixture("user_illuminant_d65.csv"), encoding="utf-8") as handle:
            rows = [row for row in csv.DictReader(handle) if float(row["nm"]) >= 380]
        short = os.path.join(self.temporary, "lamp_380.csv")
        with open(short, "w", encoding="utf-8") as handle:
            handle.write("nm,D65\n" + "".join(f"{row['nm']},{row['D65']}\n" for row in rows))
        command = ["color", fixture("samples_percent.cgats"), "--illuminant", "USER", "--user-illuminant", short,
                   "--format", "csv"]
        refused = self.fails(1, *command)
        self.assertIn("--extend 80", refused.stderr)
        accepted = csv_rows(self.ok(*command, "--extend", "80").stdout)
        power = [f32(float(rows[0]["D65"]))] * 16 + [f32(float(row["D65"])) for row in rows]
        self.assertEqual(self.library.register_user_illuminant(power), 0)
        for row, (sample_id, _, values) in zip(accepted, read_cgats_spectra(fixture("samples_percent.cgats"))):
            code, expected = self.library.color(values, 0, 1, 14)
            self.assertEqual(code, 0)
            self.assertEqual(tuple(f32(float(row[k])) for k in ("LAB_L", "LAB_A", "LAB_B")),
                             tuple(f32(v) for v in expected), sample_id)

    def test_scale_is_decided_per_file_and_an_override_is_checked(self):
        # Without --scale each file's range decides, with a note; one run reads a percent and a factor file.
        result = self.ok("color", fixture("samples_percent.cgats"), fixture("samples_factor.csv"), "--format", "csv")
        self.assertRegex(result.stderr, "note: .*samples_percent.cgats: percent")
        self.assertRegex(result.stderr, "note: .*samples_factor.csv: factor")
        rows = csv_rows(result.stdout)
        for p, f in zip(rows[:5], rows[5:]):
            self.assertAlmostEqual(float(p["LAB_L"]), float(f["LAB_L"]), delta=1e-3)
        # --scale is taken for files that declare none, with a warning when the values say otherwise.
        result = self.ok("color", fixture("samples_factor.csv"), "--scale", "percent")
        self.assertRegex(result.stderr, "warning: .*samples_factor.csv.*--scale factor")
        # A scale that makes factors beyond -0.5 to 5 is refused, naming the value, its line and the option.
        self.fails(1, "color", fixture("samples_percent.cgats"), "--scale", "factor",
                   mentions=("samples_percent.cgats: line 11, sample 'W1': the value 100 at 380 nm",
                             "(--scale factor), outside the plausible range -0.5 to 5"))
        self.assertNotIn("warning", self.ok("color", fixture("samples_percent.cgats"), "--scale", "percent").stderr)

    def test_light_sources_default_to_the_2_degree_observer(self):
        def by_id(*extra):
            document = json.loads(self.ok("color", fixture("light_sources.csv"), "--source", "cct,yxy",
                                          "--format", "json", *extra).stdout)
            return document["keywords"]["OBSERVER"], {row["SAMPLE_ID"]: row for row in document["samples"]}
        default, two, ten = by_id(), by_id("--observer", "2"), by_id("--observer", "10")
        self.assertEqual(default, two)
        self.assertEqual(default[0], "2 degree")
        # CIE 15 gives D65 6504 K with the 1931 observer; this 10 nm cut of it lies within a few kelvin.
        self.assertAlmostEqual(default[1]["D65"]["CCT"], 6504, delta=15)
        self.assertLess(ten[1]["D65"]["CCT"], default[1]["D65"]["CCT"] - 20)
        self.assertIn("2° observer", self.ok("color", "--help").stdout)

    def test_light_source_table_names_only_the_observer_used(self):
        for observer, other in (("2", "10"), ("10", "2")):
            with self.subTest(observer=observer):
                text = self.ok("color", fixture("light_sources.csv"), "--source", "xyz,yxy,cct",
                               "--observer", observer).stdout
                self.assertIn("(light source, %s° observer)" % observer, text.splitlines()[0])
                self.assertNotIn("%s°" % other, text)

    def test_thread_count_changes_nothing_but_the_speed(self):
        # Several chunks of the batch library, with refused items (zero spectra have no chromaticity) among them.
        count = 40000
        path = os.path.join(self.temporary, "threads.csv")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write("SAMPLE_ID," + ",".join(str(nm) for nm in BANDS) + "\n")
            for i in range(count):
                value = 0 if i % 997 == 0 else 5 + (i * 37) % 90
                handle.write("S%d," % i + ",".join("%d" % (value + b % 5) if value else "0" for b in range(36)) + "\n")
        outputs = {}
        for threads in ("1", "3", "0"):
            result = run("color", path, "--space", "yxy,lab", "--threads", threads, "--format", "csv", "-q")
            self.assertEqual(result.returncode, 1, result.stderr)
            outputs[threads] = result.stdout
        self.assertEqual(outputs["1"], outputs["3"])
        self.assertEqual(outputs["1"], outputs["0"])
        rows = csv_rows(outputs["1"])
        self.assertEqual([r["SAMPLE_ID"] for r in rows], ["S%d" % i for i in range(count)])
        self.assertEqual(rows[997]["XYY_X"], "")
        self.assertNotEqual(rows[998]["XYY_X"], "")

    def test_example_file_keeps_its_sample_ids(self):
        rows = csv_rows(self.ok("color", os.path.join(EXAMPLES, "spectra.cgats"), "--format", "csv").stdout)
        self.assertEqual([row["SAMPLE_ID"] for row in rows], ["A%d" % i for i in range(1, 9)])
        self.assertTrue(all(row["SAMPLE_NAME"] for row in rows))

    def test_several_files_name_their_file(self):
        rows = csv_rows(self.ok("color", fixture("samples_percent.cgats"), fixture("samples_factor.csv"),
                                "--format", "csv", "-q").stdout)
        self.assertEqual(len(rows), 10)
        self.assertTrue(rows[0]["FILE"].endswith("samples_percent.cgats"))
        self.assertTrue(rows[-1]["FILE"].endswith("samples_factor.csv"))

    def test_many_spectra_with_progress(self):
        count = 12000
        spectra = [("S%d" % i, "patch %d" % i, [0.2 + 0.6 * ((i * 7 + b) % 36) / 36.0 for b in range(36)])
                   for i in range(count)]
        path = os.path.join(self.temporary, "many.cgats")
        write_cgats(path, spectra)
        result = self.ok("color", path, "--format", "csv")
        rows = csv_rows(result.stdout)
        self.assertEqual(len(rows), count)
        self.assertEqual(rows[-1]["SAMPLE_ID"], "S%d" % (count - 1))
        self.assertIn("%d spectra in all" % count, result.stderr)
        for index in (0, 4321, count - 1):
            values = [f32(float("%.4f" % (v * 100)) / 100) for v in spectra[index][2]]
            code, expected = self.library.color(values, 0, 1, 3)
            self.assertEqual(code, 0)
            self.assertEqual(f32(float(rows[index]["LAB_L"])), f32(expected[0]))
        self.assertEqual(self.ok("color", path, "--format", "csv", "--quiet").stderr, "")


# Measurement files as other software writes them, all holding the spectra of samples_percent.cgats:
# (file, extra arguments, expected ids, expected names; None where the format carries none).
FORMAT_CASES = [
    ("chartread.ti3", [], ["1", "2", "3", "4", "5"], ["W1", "G50", "R1", "P1", "B1"]),
    ("spectra.sp", [], ["1", "2", "3", "4", "5"], None),
    ("fraction.cgats", [], ["W1", "G50", "R1", "P1", "B1"], None),
    ("fraction_comma.cgats", [], ["W1", "G50", "R1", "P1", "B1"], None),
    ("conditions.cxf", ["--color-specification", "M1"], ["W1", "G50", "R1", "P1", "B1"],
     ["perfect white", "mid grey", "red tile", "brightened paper", "blue tile"]),
    ("conditions.cxf", ["--color-specification", "CS_M1"], ["W1", "G50", "R1", "P1", "B1"], None),
]


class FileFormatTests(ToolTestCase):
    def reference(self):
        return csv_rows(self.ok("color", fixture("samples_percent.cgats"), "--format", "csv").stdout)

    def test_every_format_gives_the_cielab_of_the_percent_file_with_the_defaults(self):
        reference = self.reference()
        for name, extra, ids, names in FORMAT_CASES:
            with self.subTest(file=name, extra=extra):
                rows = csv_rows(self.ok("color", fixture("formats", name), *extra, "--format", "csv").stdout)
                self.assertEqual([r["SAMPLE_ID"] for r in rows], ids)
                if names is not None:
                    self.assertEqual([r["SAMPLE_NAME"] for r in rows], names)
                for row, expected in zip(rows, reference):
                    for key in ("LAB_L", "LAB_A", "LAB_B"):
                        self.assertAlmostEqual(float(row[key]), float(expected[key]), delta=2e-3)

    def test_scale_comes_from_the_file_and_overrides_only_what_it_leaves_open(self):
        # SPECTRAL_NORM 100 decides, even against --scale factor; a note names the declaration.
        result = self.ok("color", fixture("formats", "chartread.ti3"), "--scale", "factor", "--format", "csv")
        self.assertIn("SPECTRAL_NORM", result.stderr)
        self.assertAlmostEqual(float(csv_rows(result.stdout)[0]["LAB_L"]), 100.0, delta=0.01)

    def test_standard_input(self):
        for name in ("samples_percent.cgats", "samples_factor.csv", os.path.join("formats", "conditions.cxf")):
            with self.subTest(file=name):
                with open(fixture(name), "rb") as handle:
                    piped = subprocess.run([TOOL, "color", "-", "--color-specification", "M1", "--format", "csv"],
                                           stdin=handle, capture_output=True, timeout=60)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                direct = run_bytes("color", fixture(name), "--color-specification", "M1", "--format", "csv")
                self.assertEqual(piped.stdout, direct.stdout)
                self.assertIn(b"standard input", piped.stderr)

    def test_standard_input_is_named_as_such_and_a_contradicted_scale_warned_once(self):
        with open(fixture("samples_percent.cgats"), "rb") as handle:
            refused = subprocess.run([TOOL, "color", "-", "--scale", "factor"], stdin=handle, capture_output=True,
                                     timeout=60)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn(b"standard input: line 11, sample 'W1'", refused.stderr)
        for name, scale, contradiction in (("samples_factor.csv", "percent", b"looks like reflectance factors"),):
            with self.subTest(scale=scale):
                with open(fixture(name), "rb") as handle:
                    piped = subprocess.run([TOOL, "color", "-", "--scale", scale],
                                           stdin=handle, capture_output=True, timeout=60)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                self.assertIn(b"of standard input (D65/10", piped.stdout)
                self.assertEqual(piped.stderr.count(b"warning"), 1, piped.stderr)
                self.assertEqual(piped.stderr.count(contradiction), 1, piped.stderr)

    def test_encodings_are_told_alike_from_a_path_and_from_standard_input(self):
        # UTF-16 (with a byte-order mark or without, which its NUL bytes show)
        # reads as its UTF-8 original: a CxF3 document, a tab-separated CSV
        # file with CRLF endings as spreadsheets save "Unicode text", a CGATS
        # file; UTF-32 and NUL bytes are refused by name. The same from
        # standard input, warnings included.
        def read(name):
            with open(fixture(*name.split("/")), "rb") as handle:
                return handle.read().decode("utf-8")
        cxf = read("formats/conditions.cxf")
        spreadsheet = read("samples_factor.csv").replace(",", "\t").replace("\n", "\r\n")
        files = {
            "le.cxf": (cxf.encode("utf-16"), "formats/conditions.cxf", None),
            "be.cxf": (cxf.replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-be"),
                       "formats/conditions.cxf", None),
            "le.txt": (b"\xff\xfe" + spreadsheet.encode("utf-16-le"), "samples_factor.csv", None),
            "be.txt": (read("samples_percent.cgats").encode("utf-16-be"), "samples_percent.cgats", None),
            "utf32.cxf": (cxf.encode("utf-32"), None, "is UTF-32 (little-endian) text"),
            "zeros.csv": (bytes(20000), None, "holds binary data, not text: 4096 of its first 4096 bytes are NUL"),
        }
        options = ("--color-specification", "M1", "--format", "csv")
        for name, (data, original, refusal) in files.items():
            path = os.path.join(self.temporary, name)
            with open(path, "wb") as handle:
                handle.write(data)
            with self.subTest(file=name):
                by_path = run_bytes("color", path, *options)
                with open(path, "rb") as handle:
                    piped = subprocess.run([TOOL, "color", "-", *options], stdin=handle, capture_output=True,
                                           timeout=60)
                direct = run_bytes("color", fixture(*original.split("/")), *options) if original else None
                for result, shown in ((by_path, path), (piped, "standard input")):
                    if refusal is None:
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertEqual(result.stdout, direct.stdout)
                        # (A UTF-16 CxF3 document that declares UTF-8 has a warning of its own.)
                        if not name.endswith(".cxf"):
                            self.assertEqual(result.stderr.replace(shown.encode(), b"FILE"),
                                             direct.stderr.replace(fixture(*original.split("/")).encode(), b"FILE"))
                    else:
                        self.assertEqual(result.returncode, 1, result.stderr)
                        self.assertIn(("%s: the file %s" % (shown, refusal)).encode(), result.stderr)

    def test_cxf3_with_several_conditions_needs_a_choice(self):
        result = self.fails(1, "color", fixture("formats", "conditions.cxf"),
                            mentions=("conditions.cxf", "M0", "M1", "M2", "--color-specification"))
        self.assertEqual(result.stdout, "")


class OutputFormatTests(ToolTestCase):
    def test_a_run_over_many_files_gives_a_title_a_cgats_string_can_hold(self):
        # 120 files of long names would make a title of 8 KB, above the 4,096
        # bytes of a CGATS string: the tool's own output would not read back.
        with open(fixture("samples_percent.cgats"), "rb") as handle:
            content = handle.read()
        files = []
        for index in range(120):
            files.append(os.path.join(self.temporary, "measurement_of_production_batch_%03d.cgats" % index))
            with open(files[-1], "wb") as handle:
                handle.write(content)
        for arguments, title in ((files[:2], "of %s, %s (" % tuple(files[:2])),
                                 (files, "of 120 files, %s to %s (" % (files[0], files[-1]))):
            with self.subTest(files=len(arguments)):
                text = self.ok("color", *arguments, "--format", "cgats", "-q").stdout
                descriptor = next(line for line in text.splitlines() if line.startswith("DESCRIPTOR"))
                self.assertIn(title, descriptor)
                self.assertLess(len(descriptor.encode("utf-8")), 4096)
                self.assertIn(title, self.ok("index", *arguments, "-q").stdout.splitlines()[0])

    def test_json_keeps_ids_and_marks_failures_null(self):
        result = run("color", fixture("zero_spectrum.csv"), "--space", "yxy", "--format", "json")
        self.assertEqual(result.returncode, 1)
        document = json.loads(result.stdout)
        self.assertEqual(document["keywords"]["ILLUMINANT"], "D65")
        samples = document["samples"]
        self.assertEqual([s["SAMPLE_ID"] for s in samples], ["Z", "W"])
        self.assertIsNone(samples[0]["XYY_X"])
        self.assertAlmostEqual(samples[1]["XYY_CAPY"], 100.0, delta=0.01)

    def test_cgats_uses_standard_field_names_and_keeps_names(self):
        text = self.ok("color", fixture("special_names.cgats"), "--space", "lab,xyz", "--format", "cgats").stdout
        self.assertTrue(text.startswith("CGATS.17"))
        fields, rows, keywords = cgats_tokens(text)
        self.assertEqual(fields, ["SAMPLE_ID", "SAMPLE_NAME", "LAB_L", "LAB_A", "LAB_B", "XYZ_X", "XYZ_Y", "XYZ_Z"])
        self.assertEqual(keywords["ILLUMINANT"], "D65")
        self.assertEqual([r["SAMPLE_ID"] for r in rows], ["S&1", "S#2", "S3"])
        # CGATS has no escape for quotes: they become apostrophes.
        self.assertEqual(rows[0]["SAMPLE_NAME"], "<b>bold</b> & 'quoted'")
        self.assertEqual(rows[1]["SAMPLE_NAME"], "hash#name")
        self.assertEqual(rows[2]["SAMPLE_NAME"], "it's, comma")

    def test_cgats_of_many_rows_is_one_table(self):
        count = 33000
        path = os.path.join(self.temporary, "rows.csv")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write("SAMPLE_ID," + ",".join(str(nm) for nm in BANDS) + "\n")
            for i in range(count):
                handle.write("%d," % i + ",".join(["%d" % (20 + i % 60)] * 36) + "\n")
        text = self.ok("color", path, "--format", "cgats", "-q").stdout
        _, rows, keywords = cgats_tokens(text)
        self.assertEqual(keywords["NUMBER_OF_SETS"], str(count))
        self.assertEqual(len(rows), count)
        self.assertEqual(rows[-1]["SAMPLE_ID"], str(count - 1))

    def test_csv_quotes_names_with_separators(self):
        text = self.ok("color", fixture("special_names.cgats"), "--format", "csv").stdout
        rows = csv_rows(text)
        self.assertEqual(rows[2]["SAMPLE_NAME"], "it's, comma")
        self.assertEqual(rows[0]["SAMPLE_NAME"], "<b>bold</b> & 'quoted'")

    def test_table_for_people_aligns_columns(self):
        text = self.ok("color", fixture("samples_percent.cgats")).stdout
        lines = text.splitlines()
        heading = next(line for line in lines if "L*" in line)
        self.assertIn("a*", heading)
        rule = lines[lines.index(heading) + 1]
        self.assertEqual(set(rule), {"-"})
        for line in lines[lines.index(heading) + 2:]:
            if line:
                self.assertEqual(len(line), len(rule))

    def test_output_file(self):
        path = os.path.join(self.temporary, "out.json")
        self.assertEqual(self.ok("color", fixture("samples_percent.cgats"), "--format", "json", "-o", path).stdout, "")
        with open(path, encoding="utf-8") as handle:
            self.assertEqual(len(json.load(handle)["samples"]), 5)

    def test_output_file_that_is_an_input_is_refused_and_kept(self):
        measurements = os.path.join(self.temporary, "measured.cgats")
        shutil.copy(fixture("samples_percent.cgats"), measurements)
        alias = os.path.join(self.temporary, "alias.cgats")
        if os.path.lexists(alias):
            os.remove(alias)
        os.symlink(measurements, alias)
        with open(measurements, "rb") as handle:
            before = handle.read()
        for command in (["color", measurements, fixture("samples_factor.csv")], ["density", measurements],
                        ["index", measurements], ["delta-e", "--reference", "50,0,0", measurements],
                        ["plot", measurements]):
            for output in (measurements, alias, os.path.join(self.temporary, ".", "measured.cgats")):
                self.fails(3, *command, "-o", output, mentions=("also the input", measurements))
        with open(measurements, "rb") as handle:
            self.assertEqual(handle.read(), before)


def read_file(path):
    with open(path, "rb") as handle:
        return handle.read()


def run_bytes(*args):
    """Runs the tool with byte arguments allowed; returns the process with raw output bytes."""
    return subprocess.run([TOOL, *args], capture_output=True, timeout=120)


def without_created(output):
    """An output with the CGATS CREATED time blanked: two runs may straddle a second."""
    return re.sub(rb"\nCREATED\t\"[^\"]*\"\n", b"\nCREATED\n", output)


def refuse_constant(name):
    raise ValueError("not JSON: %s" % name)


def strict_json(data):
    """JSON as RFC 8259 has it: UTF-8, and no NaN or Infinity (which Python's json accepts by default)."""
    return json.loads(data.decode("utf-8"), parse_constant=refuse_constant)


def strict_csv(data):
    """The rows of an RFC 4180 text as dictionaries; every row as long as the header, no control characters."""
    text = data.decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    header = rows[0]
    for row in rows[1:]:
        assert len(row) == len(header), row
        for field in row:
            assert not re.search("[\x00-\x1f\x7f-\x9f]", field), repr(field)
    return [dict(zip(header, row)) for row in rows[1:]]


def parse_output(data, output_format):
    """The samples of an output as dictionaries of texts, through a strict parser of the format."""
    if output_format == "json":
        return [{key: value for key, value in sample.items()} for sample in strict_json(data)["samples"]]
    if output_format == "csv":
        return strict_csv(data)
    _, rows, _ = cgats_tokens(data.decode("utf-8"))
    return rows


# Names of tests/cli/fixtures/hostile_names.csv as every output must carry them.
HOSTILE_NAMES = {
    "01": "caf\ufffd au lait",
    "02": "bell\ufffd nul\ufffd esc\ufffd[31m tab\ufffdhere del\ufffd",
    "007": "D65/10\u00b0 Gr\u00fcn, \u201cclean\u201d",
    "04": "cut \ufffd\ufffd",
}


class ValidOutputTests(ToolTestCase):
    """Every output format of every command passes a strict parser, with names of invalid UTF-8 and control
    characters among the inputs; such names arrive with U+FFFD in place of what no format can hold."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.records = os.path.join(cls.temporary, "records")
        assert run("demo", "--write-records", cls.records).returncode == 0
        # A raw reading whose file name (its sample name) holds a Latin-1 byte and a control character.
        cls.hostile_raw = os.path.join(os.fsencode(cls.records), b"raw-07-caf\xe9\x07tile.rec")
        shutil.copy(os.path.join(cls.records, "raw-01-white-tile.rec"), cls.hostile_raw)
        # And one whose name holds a double quote, which a CGATS string in double quotes cannot.
        cls.quoted_raw = os.path.join(cls.records, 'raw-08-say "cheese".rec')
        shutil.copy(os.path.join(cls.records, "raw-03-red-ink.rec"), cls.quoted_raw)

    def measure(self, *extra):
        return ["measure", "--instrument", os.path.join(self.records, "instrument.rec"),
                "--calibration", os.path.join(self.records, "calibration.rec"),
                "--raw", os.path.join(self.records, "raw-02-brightened-paper.rec"), self.hostile_raw,
                os.fsencode(self.quoted_raw), *extra]

    def commands(self):
        """(arguments, the names expected by sample id) of every command."""
        hostile = fixture("hostile_names.csv")
        return [
            (["color", hostile, "--space", "lab,lch,xyz,yxy,hunter"], HOSTILE_NAMES),
            (["color", fixture("light_sources.csv"), hostile, "--source", "xyz,yxy,cct"], HOSTILE_NAMES),
            (["delta-e", "--reference", hostile, hostile, "50,0,0"], HOSTILE_NAMES),
            (["index", hostile], HOSTILE_NAMES),
            (["density", hostile, "--status", "3"], HOSTILE_NAMES),
            (self.measure("--spectrum"), {"07": "caf\ufffd\ufffdtile", "02": "brightened-paper",
                                          "08": 'say "cheese"'}),
            (["demo"], {}),
        ]

    def test_every_format_of_every_command_parses(self):
        for arguments, names in self.commands():
            for output_format in ("csv", "json", "cgats"):
                label = " ".join(os.fsdecode(a) for a in arguments) + " --format " + output_format
                with self.subTest(label):
                    result = run_bytes(*arguments, "--format", output_format)
                    self.assertIn(result.returncode, (0, 1), result.stderr)
                    self.assertNotIn(b"usage error", result.stderr)
                    samples = parse_output(result.stdout, output_format)
                    self.assertTrue(samples)
                    for sample in samples:
                        for value in sample.values():
                            if isinstance(value, str):
                                self.assertNotRegex(value, "[\x00-\x1f\x7f-\x9f]")
                        if "FILE" in sample and not sample["FILE"].endswith("hostile_names.csv"):
                            continue
                        if sample.get("SAMPLE_ID") in names:
                            self.assertEqual(sample["SAMPLE_NAME"], names[sample["SAMPLE_ID"]])

    def test_warnings_name_the_sample(self):
        result = run("color", fixture("hostile_names.csv"), "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        for sample_id in ("01", "02", "04"):
            self.assertRegex(result.stderr, "warning: .*hostile_names.csv.*'%s'.*U\\+FFFD" % sample_id)
        self.assertNotIn("'007'", result.stderr)
        result = run_bytes(*self.measure())
        self.assertRegex(result.stderr, b"warning: .*raw-07-caf.*U\\+FFFD")

    def test_ids_keep_their_leading_zeros(self):
        for output_format in ("csv", "json", "cgats"):
            samples = parse_output(run_bytes("color", fixture("hostile_names.csv"), "--format", output_format).stdout,
                                   output_format)
            self.assertEqual([s["SAMPLE_ID"] for s in samples], ["01", "02", "007", "04"], output_format)

    def test_svg_is_well_formed_with_hostile_names(self):
        result = run_bytes("plot", fixture("hostile_names.csv"), "-o", "-", "--title", "t\x01 <&>")
        self.assertEqual(result.returncode, 0, result.stderr)
        tree = ElementTree.fromstring(result.stdout)
        texts = [element.text for element in tree.iter("{http://www.w3.org/2000/svg}text")]
        for sample_id, name in HOSTILE_NAMES.items():
            self.assertIn("%s %s" % (sample_id, name), texts)
        self.assertIn("t\ufffd <&>", texts)

    def test_names_cannot_forge_lines_or_reach_the_terminal_as_control_characters(self):
        # File names that would print a line of their own or recolour the terminal.
        forged = os.path.join(os.fsencode(self.temporary), b"x\nspektrel: error: forged.ti3")
        coloured = os.path.join(os.fsencode(self.temporary), b"\x1b[31mred\x1b[0m\x9b2J.cgats")
        for path in (forged, coloured):
            shutil.copy(fixture("samples_percent.cgats"), path)
        missing = os.path.join(os.fsencode(self.temporary), b"gone\n\x1b]0;title\x07.cgats")
        runs = []
        for output_format in ("table", "csv", "json", "cgats"):
            runs += [(["color", forged, coloured, "--format", output_format], 0),
                     (["color", missing, "--format", output_format], 1),
                     (["delta-e", "--reference", coloured, forged, "--format", output_format], 0)]
        runs += [(["plot", forged, "-o", "-"], 0),
                 (["color", fixture("samples_percent.cgats"), "-o",
                   os.path.join(os.fsencode(self.temporary), b"no\nsuch\x1b/out.csv")], 3)]
        for arguments, status in runs:
            with self.subTest(" ".join(repr(a) if isinstance(a, bytes) else a for a in arguments)):
                result = run_bytes(*arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                for stream in (result.stdout, result.stderr):
                    self.assertNotRegex(stream, b"[\x1b\x07]|\xc2[\x80-\x9f]")
                    self.assertNotIn(b"\nspektrel: error: forged", stream)
                for line in result.stderr.decode("utf-8").splitlines():
                    self.assertTrue(line.startswith("spektrel: "), line)
                if b"table" in arguments:
                    self.assertIn("x\ufffdspektrel: error: forged.ti3", result.stdout.decode("utf-8"))
        # The one line a missing file gives names it on that line, with U+FFFD where the controls were.
        result = run_bytes("color", missing)
        self.assertEqual(result.stderr.decode("utf-8").count("\n"), 1, result.stderr)
        self.assertIn("gone\ufffd\ufffd]0;title\ufffd.cgats", result.stderr.decode("utf-8"))

    def test_measured_spectra_read_back_with_ids_names_and_bits(self):
        path = os.path.join(self.temporary, "measured.cgats")
        result = run_bytes(*self.measure("--spectrum", "--format", "cgats", "-o", path))
        self.assertEqual(result.returncode, 0, result.stderr)
        written = strict_json(run_bytes(*self.measure("--format", "json")).stdout)["samples"]
        text = open(path, encoding="utf-8").read()
        self.assertIn('"D65/10\u00b0"', text)
        back = strict_json(run_bytes("color", path, "--scale", "factor", "--format", "json").stdout)["samples"]
        self.assertEqual([(s["SAMPLE_ID"], s["SAMPLE_NAME"]) for s in back],
                         [("02", "brightened-paper"), ("07", "caf\ufffd\ufffdtile"), ("08", 'say "cheese"')])
        # The shortest texts of the radiance factors give the very floats back: the same CIELAB, bit for bit.
        for measured, read in zip(written, back):
            self.assertEqual((measured["LAB_L"], measured["LAB_A"], measured["LAB_B"]),
                             (read["LAB_L"], read["LAB_A"], read["LAB_B"]))


class UnwritableResultsTests(ToolTestCase):
    def test_results_that_cannot_be_written_exit_with_status_3(self):
        sample = fixture("samples_percent.cgats")
        for command in (["color", sample], ["index", sample], ["density", sample],
                        ["delta-e", "--reference", "50,0,0", sample]):
            for output_format in ("table", "csv", "json", "cgats"):
                with self.subTest(command=command[0], format=output_format):
                    self.fails(3, *command, "--format", output_format, "-o", "/nonexistent/out.txt",
                               mentions=("/nonexistent/out.txt", "cannot create"))
                    if os.path.exists("/dev/full"):
                        with open("/dev/full", "w") as full:
                            result = subprocess.run([TOOL, *command, "--format", output_format], stdout=full,
                                                    stderr=subprocess.PIPE, text=True, timeout=60)
                        self.assertEqual(result.returncode, 3, result.stderr)
                        self.assertIn("standard output", result.stderr)

    def test_an_output_file_cut_short_leaves_the_old_file_or_none(self):
        sample = fixture("samples_percent.cgats")
        commands = [("color", sample, "--space", "lab,xyz,lch", "--format", output_format)
                    for output_format in ("csv", "json", "cgats", "table")]
        # Reports written whole at the end.
        commands += [("plot", sample), ("demo", "--format", "csv")]
        old = b"the results of an earlier run\n"
        for command in commands:
            for before in (None, old):
                with self.subTest(command=" ".join(command[:1] + command[2:]), old_file=before is not None):
                    whole = run_bytes(*command).stdout
                    path = os.path.join(self.temporary, "cut.out")
                    if before is not None:
                        with open(path, "wb") as handle:
                            handle.write(before)
                    # Room for the spooled rows, not for the whole file.
                    limit = len(whole) - 5
                    result = subprocess.run(
                        [TOOL, *command, "-o", path], capture_output=True, text=True, timeout=60,
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
                    self.assertEqual(result.returncode, 3, result.stderr)
                    self.assertIn(path + ": not replaced: cannot write the new file: File too large", result.stderr)
                    if before is None:
                        self.assertFalse(os.path.exists(path))
                    else:
                        with open(path, "rb") as handle:
                            self.assertEqual(handle.read(), before)
                        os.unlink(path)
                    self.assertEqual([name for name in os.listdir(self.temporary) if "spektrel-update" in name], [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the tool as a user of its own")
    def test_a_writable_file_in_a_closed_directory_gets_every_format(self):
        # The tool runs as a user without root's privileges who may write the
        # -o file but not its directory; the rows wait in $TMPDIR instead.
        user = 40125
        os.chmod(self.temporary, 0o755)
        closed = os.path.join(self.temporary, "closed")
        scratch = os.path.join(self.temporary, "scratch")
        os.mkdir(closed, 0o755)
        os.mkdir(scratch, 0o700)
        os.chown(scratch, user, user)
        path = os.path.join(closed, "out")
        open(path, "wb").close()
        os.chown(path, user, user)

        def as_user():
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)

        sample = fixture("samples_percent.cgats")
        for output_format in ("table", "csv", "json", "cgats"):
            with self.subTest(format=output_format):
                result = subprocess.run([TOOL, "color", sample, "--format", output_format, "-o", path],
                                        capture_output=True, text=True, preexec_fn=as_user,
                                        env=dict(os.environ, TMPDIR=scratch), timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(path, "rb") as handle:
                    self.assertEqual(without_created(handle.read()),
                                     without_created(run_bytes("color", sample, "--format", output_format).stdout))
        self.assertEqual(os.listdir(closed), ["out"])
        self.assertEqual(os.listdir(scratch), [])

    def test_no_place_for_the_rows_is_status_3_before_any_input_is_read(self):
        environment = dict(os.environ, TMPDIR="/nonexistent/tmp")
        result = subprocess.run([TOOL, "color", fixture("samples_percent.cgats"), "--format", "csv"],
                                capture_output=True, text=True, env=environment, timeout=60)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("/nonexistent/tmp", result.stderr)
        self.assertEqual(result.stdout, "")


def many_spectra(path, count):
    """A CSV file of `count` spectra, for runs long enough to overlap or to be killed."""
    row = ",".join("%.2f" % (20 + 0.5 * band) for band in range(36))
    with open(path, "w") as handle:
        handle.write("SAMPLE_ID,SAMPLE_NAME," + ",".join(str(380 + 10 * band) for band in range(36)) + "\n")
        for number in range(count):
            handle.write("%d,sample %d,%s\n" % (number, number, row))


class OutputFileTests(ToolTestCase):
    """-o replaces its file whole or leaves it, keeps what the file is, and refuses what it cannot keep."""

    FORMATS = ("table", "csv", "json", "cgats")

    def write(self, name, content, mode=0o644):
        path = os.path.join(self.temporary, name)
        with open(path, "wb") as handle:
            handle.write(content)
        os.chmod(path, mode)
        return path

    def test_the_null_device_takes_the_results_and_stays_itself(self):
        # -o /dev/null, as benchmarks and scripts write it: the results are
        # discarded, the device is neither replaced nor removed.
        before = os.stat(os.devnull)
        for output_format in self.FORMATS:
            with self.subTest(format=output_format):
                result = subprocess.run([TOOL, "color", fixture("samples_percent.cgats"), "--format", output_format,
                                         "-o", os.devnull], capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = os.stat(os.devnull)
                self.assertEqual((after.st_ino, after.st_rdev, after.st_mode), (before.st_ino, before.st_rdev, before.st_mode))

    def test_targets_that_cannot_be_kept_are_refused_before_any_input_is_read(self):
        old = b"old results\n"
        fifo = os.path.join(self.temporary, "results.fifo")
        os.mkfifo(fifo)
        records = os.path.join(self.temporary, "refused-records")
        linked = self.write("linked.csv", old)
        os.link(linked, linked + ".twin")
        sample = fixture("samples_percent.cgats")
        missing = os.path.join(self.temporary, "no-such-input.cgats")
        cases = [
            # label, target, command (the input missing: the refusal must come first), mentions
            ("read-only, even for root", self.write("read-only.csv", old, 0o444), ["color", missing],
             ["read-only", "0444"]),
            # The host layer's refusal serves results and records alike: it speaks of files.
            ("a FIFO without a reader", fifo, ["color", missing], ["a FIFO (named pipe)", "name a regular file"]),
            ("a device", "/dev/zero", ["color", missing], ["a character device", "name a regular file"]),
            ("a directory", self.temporary, ["color", missing], ["cannot create", "Is a directory"]),
            ("hard-linked", linked, ["color", missing], ["2 hard links"]),
            ("an input", sample, ["color", sample], ["is also the input"]),
            ("a record the run writes", os.path.join(records, "calibration.rec"),
             ["demo", "--write-records", records], ["is also the record", "--write-records"]),
        ]
        os.mkdir(records)
        for label, target, command, mentions in cases:
            for output_format in self.FORMATS:
                with self.subTest(label, format=output_format):
                    before = os.lstat(target) if os.path.lexists(target) else None
                    content = read_file(target) if before and stat.S_ISREG(before.st_mode) else None
                    result = subprocess.run([TOOL, *command, "--format", output_format, "-o", target],
                                            capture_output=True, text=True, timeout=20)
                    self.assertEqual(result.returncode, 3, result.stderr)
                    self.assertTrue(result.stderr.startswith("spektrel: error: " + target), result.stderr)
                    for text in mentions:
                        self.assertIn(text, result.stderr)
                    self.assertEqual(result.stdout, "")
                    if before is None:
                        self.assertFalse(os.path.lexists(target))
                        continue
                    after = os.lstat(target)
                    self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                    if content is not None:
                        self.assertEqual(read_file(target), content)
        self.assertEqual(os.listdir(records), [])

    def test_closed_standard_input_and_error_are_not_taken_by_the_tools_own_files(self):
        # The notes and warnings of this input would land in the rows if the
        # spool file took descriptor 2; read from standard input, descriptor 0.
        sample = fixture("samples_percent.cgats")
        for output_format in self.FORMATS:
            expected = run_bytes("color", sample, "--format", output_format).stdout
            for closed in (0, 2):
                with self.subTest(format=output_format, closed=closed):
                    result = subprocess.run([TOOL, "color", sample, "--format", output_format],
                                            stdout=subprocess.PIPE, timeout=60,
                                            preexec_fn=lambda: os.close(closed))
                    self.assertEqual(result.returncode, 0)
                    if output_format != "cgats":  # CGATS names the time it was written
                        self.assertEqual(result.stdout, expected)
                    self.assertNotIn(b"spektrel:", result.stdout)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the tool as a user of its own")
    def test_a_file_of_another_owner_is_refused_before_any_input_is_read(self):
        shared = os.path.join(self.temporary, "shared")
        os.mkdir(shared)
        os.chmod(self.temporary, 0o755)
        os.chmod(shared, 0o777)
        target = self.write("shared/results.csv", b"old results\n", 0o666)
        os.chown(target, 40123, 40124)

        def as_user():
            os.setgroups([])
            os.setgid(40125)
            os.setuid(40125)

        result = subprocess.run([TOOL, "color", os.path.join(self.temporary, "no-such-input.cgats"), "--format",
                                 "csv", "-o", target], capture_output=True, text=True, timeout=60,
                                preexec_fn=as_user)
        self.assertEqual(result.returncode, 3, result.stderr)
        for text in (target, "uid 40123", "gid 40124", "uid 40125", "change hands"):
            self.assertIn(text, result.stderr)
        self.assertEqual(read_file(target), b"old results\n")
        self.assertEqual(os.listdir(shared), ["results.csv"])

    def test_temporaries_of_killed_runs_are_reported(self):
        target = self.write("reported.csv", b"old")
        stale = os.path.join(self.temporary, ".reported.csv.spektrel-update-Zq8p0A")
        with open(stale, "wb") as handle:
            handle.write(b"part")
        result = self.ok("color", fixture("samples_percent.cgats"), "--format", "csv", "-o", target)
        self.assertIn("spektrel: warning: " + stale + ": left behind by a run writing " + target, result.stderr)
        self.assertTrue(os.path.exists(stale))
        os.unlink(stale)

    def test_symbolic_link_is_followed_and_mode_and_owner_are_kept(self):
        sample = fixture("samples_percent.cgats")
        store = os.path.join(self.temporary, "store")
        os.mkdir(store)
        for output_format in self.FORMATS:
            with self.subTest(format=output_format):
                target = os.path.join(store, "results-2026." + output_format)
                with open(target, "wb") as handle:
                    handle.write(b"old")
                os.chmod(target, 0o640)
                if os.geteuid() == 0:
                    os.chown(target, 40123, 40124)
                link = os.path.join(self.temporary, "results." + output_format)
                os.symlink(os.path.relpath(target, self.temporary), link)
                self.ok("color", sample, "--format", output_format, "-o", link)
                self.assertEqual(os.readlink(link), os.path.relpath(target, self.temporary))
                expected = run_bytes("color", sample, "--format", output_format).stdout
                if output_format != "cgats":  # CGATS names the time it was written
                    self.assertEqual(read_file(target), expected)
                after = os.stat(target)
                self.assertEqual(stat.S_IMODE(after.st_mode), 0o640)
                if os.geteuid() == 0:
                    self.assertEqual((after.st_uid, after.st_gid), (40123, 40124))
        self.assertEqual(sorted(os.listdir(store)), ["results-2026." + f for f in sorted(self.FORMATS)])

    def test_closed_or_failing_standard_output_is_status_3_in_every_format(self):
        sample = fixture("samples_percent.cgats")
        commands = [["color", sample], ["delta-e", "--reference", "50,0,0", sample], ["demo"]]
        for command in commands:
            for output_format in self.FORMATS:
                arguments = [*command, "--format", output_format]
                with self.subTest(command[0], format=output_format):
                    result = subprocess.run([TOOL, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            text=True, timeout=60, preexec_fn=lambda: os.close(1))
                    self.assertEqual(result.returncode, 3, result.stderr)
                    self.assertIn("standard output", result.stderr)

    def test_full_disk_keeps_the_old_file(self):
        # A file system of 1 MB holding an old results file of 300 KB; the new
        # results (about 450 KB) fit once beside it, not twice (the rows wait
        # beside the target, then the new file is made).
        disk = os.path.join(self.temporary, "small-disk")
        os.mkdir(disk)
        mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk], capture_output=True).returncode == 0
        if not mounted:
            self.skipTest("needs root and a mount of a small tmpfs (the size limit of the other tests stands in)")
        try:
            source = os.path.join(self.temporary, "spectra-5000.csv")
            many_spectra(source, 5000)
            target = os.path.join(disk, "results.csv")
            old = b"old results," * 25600
            with open(target, "wb") as handle:
                handle.write(old)
            result = run("color", source, "--format", "csv", "--space", "lab,xyz,lch", "-o", target)
            self.assertEqual(result.returncode, 3, result.stderr)
            self.assertIn("No space left on device", result.stderr)
            self.assertIn("the old file is unchanged", result.stderr)
            self.assertEqual(read_file(target), old)
            self.assertEqual(os.listdir(disk), ["results.csv"])
        finally:
            subprocess.run(["umount", disk], check=True)

    def test_concurrent_runs_never_mix(self):
        source = os.path.join(self.temporary, "spectra-20000.csv")
        many_spectra(source, 20000)
        target = os.path.join(self.temporary, "shared.csv")
        commands = [[TOOL, "color", source, "--format", "csv", "--space", space, "-o", target]
                    for space in ("xyz", "lab")]
        wholes = []
        for command in commands:
            subprocess.run(command, check=True, capture_output=True, timeout=120)
            wholes.append(read_file(target))
        self.assertNotEqual(wholes[0], wholes[1])
        for trial in range(8):
            with self.subTest(trial=trial):
                running = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                           for command in (commands if trial % 2 == 0 else commands[::-1])]
                for process in running:
                    _, error = process.communicate(timeout=120)
                    self.assertEqual(process.returncode, 0, error)
                self.assertIn(read_file(target), wholes)
        self.assertEqual([name for name in os.listdir(self.temporary) if "spektrel-update" in name], [])


class DeltaETests(ToolTestCase):
    def test_published_ciede2000_pairs(self):
        for reference, sample, expected in (("50,0,-82.7485", "50,2.6772,-79.7751", 2.0425),
                                            ("50,-2.49,0.0009", "50,2.49,-0.001", 7.1792)):
            rows = csv_rows(self.ok("delta-e", "--reference", reference, sample, "--format", "csv").stdout)
            self.assertAlmostEqual(float(rows[0]["LAB_DE_2000"]), expected, delta=0.0001)

    def test_euclidean_difference_and_components(self):
        rows = csv_rows(self.ok("delta-e", "--reference", "50,10,-10", "53,6,-22", "--format", "csv").stdout)
        row = rows[0]
        self.assertAlmostEqual(float(row["LAB_DE"]), math.sqrt(9 + 16 + 144), delta=1e-4)
        self.assertEqual((float(row["LAB_DL"]), float(row["LAB_DA"]), float(row["LAB_DB"])), (3.0, -4.0, -12.0))

    def test_every_formula_against_the_library(self):
        spectra = read_cgats_spectra(fixture("samples_percent.cgats"))
        labs = [tuple(self.library.color(values, 0, 1, 3)[1]) for _, _, values in spectra]
        rows = csv_rows(self.ok("delta-e", "--reference", fixture("samples_percent.cgats"),
                                fixture("samples_percent.cgats"), "--cmc", "1:1", "--cie94", "2:1:1",
                                "--ciede2000", "1:2:1", "--format", "csv").stdout)
        self.assertEqual(len(rows), 5)
        for row, lab in zip(rows, labs):
            for key, formula, factors in (("LAB_DE", 0, None), ("LAB_DE_CMC", 1, (1, 1, 1)),
                                          ("LAB_DE_94", 2, (2, 1, 1)), ("LAB_DE_2000", 3, (1, 2, 1))):
                code, expected = self.library.delta_e(lab, labs[0], formula, factors)
                self.assertEqual(code, 0)
                self.assertEqual(f32(float(row[key])), f32(expected[0]), "%s %s" % (row["SAMPLE_ID"], key))

    def test_reference_file_with_several_spectra_uses_the_first(self):
        result = self.ok("delta-e", "--reference", fixture("samples_percent.cgats"), "100,0,0", "--format", "csv")
        self.assertIn("the first one is the reference", result.stderr)
        self.assertAlmostEqual(float(csv_rows(result.stdout)[0]["LAB_DE"]), 0.0, delta=0.01)

    def test_factors_must_be_positive_numbers(self):
        for option, value in (("--cmc", "2"), ("--cmc", "0:1"), ("--cie94", "1:x:1"), ("--ciede2000", "1:1")):
            self.fails(2, "delta-e", "--reference", "50,0,0", "51,0,0", option, value, mentions=(option,))
        # The values by the host rule, with the message the Python binding gives too.
        for option, value, mention in (
                ("--cmc", "0:1", "--cmc: '0:1': the CMC factors l:c must be positive numbers; l is 0"),
                ("--cmc", "2:-1", "c is -1"),
                ("--cie94", "1:1:-0.5", "the CIE94 factors kL:kC:kH must be positive numbers; kH is -0.5"),
                ("--ciede2000", "0:1:1", "the CIEDE2000 factors kL:kC:kH must be positive numbers; kL is 0")):
            self.fails(2, "delta-e", "--reference", "50,0,0", "51,0,0", option, value, mentions=(mention,))


class IndexTests(ToolTestCase):
    def test_perfect_white(self):
        path = os.path.join(self.temporary, "white.cgats")
        write_cgats(path, [("W", "perfect white", [1.0] * 36)])
        for illuminant in ("C", "D50", "D65"):
            for observer in ("2", "10"):
                rows = csv_rows(self.ok("index", path, "--illuminant", illuminant,
                                        "--observer", observer, "--format", "csv").stdout)
                with self.subTest(illuminant=illuminant, observer=observer):
                    self.assertAlmostEqual(float(rows[0]["ISO_BRIGHTNESS"]), 100.0, delta=1e-3)
                    self.assertAlmostEqual(float(rows[0]["CIE_WHITENESS"]), 100.0, delta=0.1)
                    self.assertAlmostEqual(float(rows[0]["CIE_TINT"]), 0.0, delta=0.1)

    def test_values_match_the_library_and_non_white_samples_have_none(self):
        # No whiteness for a non-white sample is an answer, not a fault: empty cells, status 0.
        result = run("index", fixture("samples_percent.cgats"), "--format", "csv")
        self.assertEqual(result.returncode, 0)
        self.assertIn("3 samples have no CIE whiteness", result.stderr)
        self.assertIn("209", result.stderr)
        rows = csv_rows(result.stdout)
        for row, (sample_id, _, values) in zip(rows, read_cgats_spectra(fixture("samples_percent.cgats"))):
            code, brightness = self.library.brightness(values)
            self.assertEqual(code, 0)
            self.assertEqual(f32(float(row["ISO_BRIGHTNESS"])), f32(brightness), sample_id)
            code, (whiteness, tint) = self.library.whiteness(values, 1, 3)
            if code == 0:
                self.assertEqual(f32(float(row["CIE_WHITENESS"])), f32(whiteness), sample_id)
                self.assertEqual(f32(float(row["CIE_TINT"])), f32(tint), sample_id)
            else:
                self.assertEqual(row["CIE_WHITENESS"], "", sample_id)

    def test_whiteness_needs_c_d50_or_d65(self):
        self.fails(2, "index", fixture("samples_percent.cgats"), "--illuminant", "A", mentions=("C, D50 and D65",))


class DensityTests(ToolTestCase):
    def test_white_and_ten_percent_grey(self):
        path = os.path.join(self.temporary, "greys.cgats")
        write_cgats(path, [("W", "white", [1.0] * 36), ("G", "grey", [0.1] * 36)])
        for status in range(5):
            rows = csv_rows(self.ok("density", path, "--status", str(status), "--format", "csv").stdout)
            for key in ("D_RED", "D_GREEN", "D_BLUE", "D_VIS"):
                self.assertAlmostEqual(float(rows[0][key]), 0.0, delta=1e-4)
                self.assertAlmostEqual(float(rows[1][key]), 1.0, delta=1e-4)

    def test_values_match_the_library(self):
        spectra = read_cgats_spectra(fixture("samples_percent.cgats"))
        for status in range(5):
            rows = csv_rows(self.ok("density", fixture("samples_percent.cgats"), "--status", str(status),
                                    "--format", "csv").stdout)
            for row, (sample_id, _, values) in zip(rows, spectra):
                code, expected = self.library.density(values, status)
                self.assertEqual(code, 0)
                got = tuple(f32(float(row[k])) for k in ("D_RED", "D_GREEN", "D_BLUE", "D_VIS"))
                self.assertEqual(got, tuple(f32(v) for v in expected), "%s status %d" % (sample_id, status))

    def test_a_sample_without_reflectance_has_no_density(self):
        # Not a fault of the file: the cells stay empty, a note names the sample, the run succeeds.
        result = self.ok("density", fixture("zero_spectrum.csv"), "--format", "csv")
        for text in ("zero_spectrum.csv", "'Z'", "207"):
            self.assertIn(text, result.stderr)
        rows = csv_rows(result.stdout)
        self.assertEqual(rows[0]["D_RED"], "")
        self.assertAlmostEqual(float(rows[1]["D_VIS"]), 0.0, delta=1e-4)

    def test_status_out_of_range(self):
        self.fails(2, "density", fixture("samples_percent.cgats"), "--status", "5", mentions=("--status",))


def white_tile(nm):
    return 0.83 + 0.05 / (1.0 + math.exp(-(nm - 420.0) / 15.0))


def black_ink(nm):
    return 0.025 + 0.003 * (nm - 380.0) / 350.0


class MeasureTests(ToolTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.records = os.path.join(cls.temporary, "records")
        result = run("demo", "--write-records", cls.records)
        assert result.returncode == 0, result.stderr

    def copy_records(self, name):
        directory = os.path.join(self.temporary, name)
        shutil.copytree(self.records, directory)
        return directory

    def record(self, directory, name):
        with open(os.path.join(directory, name), "rb") as handle:
            return handle.read()

    def measure(self, directory, *extra, raw="raw-01-white-tile.rec"):
        raws = raw if isinstance(raw, list) else [raw]
        return ["measure", "--instrument", os.path.join(directory, "instrument.rec"),
                "--calibration", os.path.join(directory, "calibration.rec"),
                "--raw", *[os.path.join(directory, r) for r in raws], *extra]

    def test_record_files(self):
        names = sorted(os.listdir(self.records))
        self.assertEqual(names[:2], ["calibration.rec", "instrument.rec"])
        self.assertEqual(names[2:], ["raw-01-white-tile.rec", "raw-02-brightened-paper.rec", "raw-03-red-ink.rec",
                                     "raw-04-green-ink.rec", "raw-05-cyan-ink.rec", "raw-06-black-ink.rec"])
        sizes = {"instrument.rec": 42264, "calibration.rec": 9360}
        for name in names:
            self.assertEqual(os.path.getsize(os.path.join(self.records, name)), sizes.get(name, 1584), name)
        calibration = self.record(self.records, "calibration.rec")
        self.assertEqual(struct.unpack_from("i4i", calibration, 0), (0x5, 4, 14, 100, 127))

    def test_recovers_the_known_reflectances(self):
        rows = csv_rows(self.ok(*self.measure(self.records, "--spectrum", "--format", "csv",
                                              raw=["raw-01-white-tile.rec", "raw-06-black-ink.rec"])).stdout)
        self.assertEqual([(r["SAMPLE_ID"], r["SAMPLE_NAME"]) for r in rows], [("01", "white-tile"),
                                                                              ("06", "black-ink")])
        for row, known in zip(rows, (white_tile, black_ink)):
            for nm in BANDS:
                self.assertAlmostEqual(float(row["SPECTRAL_NM%d" % nm]), known(nm), delta=5e-4)

    def test_matches_the_library_chain(self):
        instrument = self.record(self.records, "instrument.rec")
        calibration = self.record(self.records, "calibration.rec")
        for illuminant in ("D65", "A", "A-UV"):
            raw = self.record(self.records, "raw-02-brightened-paper.rec")
            code, vir_code, spectrum, _ = self.library.measure(raw, instrument, calibration,
                                                               ILLUMINANT_IDS[illuminant])
            self.assertEqual((code, vir_code), (0, 0))
            row = csv_rows(self.ok(*self.measure(self.records, "--illuminant", illuminant, "--spectrum",
                                                 "--format", "csv", raw="raw-02-brightened-paper.rec")).stdout)[0]
            self.assertEqual([f32(float(row["SPECTRAL_NM%d" % nm])) for nm in BANDS], [f32(v) for v in spectrum])
            code, lab = self.library.color(spectrum, 0, 1, ILLUMINANT_IDS[illuminant])
            self.assertEqual(f32(float(row["LAB_B"])), f32(lab[2]))

    def test_calibration_is_written_back_only_when_asked(self):
        directory = self.copy_records("update")
        path = os.path.join(directory, "calibration.rec")
        before = self.record(directory, "calibration.rec")
        self.ok(*self.measure(directory))
        self.assertEqual(self.record(directory, "calibration.rec"), before)

        os.chmod(path, 0o640)
        raw = self.record(directory, "raw-03-red-ink.rec")
        _, _, _, expected = self.library.measure(raw, self.record(directory, "instrument.rec"), before, 3)
        result = self.ok(*self.measure(directory, "--update-calibration", raw="raw-03-red-ink.rec"))
        self.assertIn("updated", result.stderr)
        after = self.record(directory, "calibration.rec")
        self.assertNotEqual(after, before)
        self.assertEqual(after, expected)
        # The measured conditions of signal 1 (raw bytes 1040..1051) with zero reserved words.
        self.assertEqual(after[5224:5236], raw[1040:1052])
        self.assertEqual(after[5236:5244], bytes(8))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(directory)), sorted(os.listdir(self.records)))

    def test_failed_measurement_leaves_the_calibration_alone(self):
        directory = self.copy_records("flags")
        path = os.path.join(directory, "calibration.rec")
        calibration = bytearray(self.record(directory, "calibration.rec"))
        struct.pack_into("i", calibration, 0, 0x1)
        with open(path, "wb") as handle:
            handle.write(calibration)
        result = self.fails(1, *self.measure(directory, "--update-calibration"),
                            mentions=("raw-01-white-tile.rec", "106", "CALIB_ERR_CALIBRATION_FLAGS", "0x1",
                                      "not updated"))
        self.assertEqual(self.record(directory, "calibration.rec"), bytes(calibration))
        self.assertIn("white-tile", result.stdout)

    def test_library_refusals_are_reported(self):
        directory = self.copy_records("bands")
        path = os.path.join(directory, "calibration.rec")
        calibration = bytearray(self.record(directory, "calibration.rec"))
        struct.pack_into("4i", calibration, 4, 10, 20, 20, 30)
        with open(path, "wb") as handle:
            handle.write(calibration)
        self.fails(1, *self.measure(directory), mentions=("120", "CALIB_ERR_DIFFERENCE_BAND"))

    def test_record_sizes_are_checked(self):
        directory = self.copy_records("sizes")
        with open(os.path.join(directory, "instrument.rec"), "r+b") as handle:
            handle.truncate(42000)
        self.fails(1, *self.measure(directory), mentions=("instrument.rec", "42000 bytes", "42264"))
        directory = self.copy_records("raw-size")
        with open(os.path.join(directory, "raw-01-white-tile.rec"), "ab") as handle:
            handle.write(b"\0")
        self.fails(1, *self.measure(directory), mentions=("raw-01-white-tile.rec", "1585 bytes", "1584"))
        self.fails(1, *self.measure(self.records, raw="raw-99-missing.rec"),
                   mentions=("raw-99-missing.rec", "cannot open"))

    def test_instrument_with_wavelengths_out_of_order(self):
        directory = self.copy_records("swapped")
        path = os.path.join(directory, "instrument.rec")
        instrument = bytearray(self.record(directory, "instrument.rec"))
        # The record as a machine of the other byte order would have it.
        for offset in range(224, 224 + 512, 4):
            instrument[offset:offset + 4] = instrument[offset:offset + 4][::-1]
        with open(path, "wb") as handle:
            handle.write(instrument)
        self.fails(1, *self.measure(directory), mentions=("instrument.rec", "pixel 0", "byte order"))

    def test_unknown_illuminant_is_a_usage_error(self):
        self.fails(2, *self.measure(self.records, "--illuminant", "D75"), mentions=("D75", "unknown illuminant"))


class DemoTests(ToolTestCase):
    def test_runs_the_whole_chain(self):
        result = self.ok("demo")
        for index, name in enumerate(("white-tile", "brightened-paper", "red-ink", "green-ink", "cyan-ink",
                                      "black-ink"), start=1):
            self.assertIn("Sample %d: %s" % (index, name), result.stdout)
        self.assertEqual(result.stderr, "")

    def test_brightened_paper_fluoresces(self):
        rows = csv_rows(self.ok("demo", "--format", "csv").stdout)
        self.assertEqual(len(rows), 12)
        by_key = {(row["SAMPLE_NAME"], row["ILLUMINANT"]): row for row in rows}
        paper = by_key[("brightened-paper", "D65/10°")]
        paper_a = by_key[("brightened-paper", "A/10°")]
        tile = by_key[("white-tile", "D65/10°")]
        # The brightener makes the paper bluer and whiter than the tile under
        # D65, whose ultraviolet excites it, and less so under A.
        self.assertLess(float(paper["LAB_B"]), float(tile["LAB_B"]) - 3)
        self.assertLess(float(paper["LAB_B"]), float(paper_a["LAB_B"]))
        self.assertGreater(float(paper["CIE_WHITENESS"]), float(tile["CIE_WHITENESS"]))
        self.assertGreater(float(paper["ISO_BRIGHTNESS"]), 100.0)
        self.assertEqual(paper_a["CIE_WHITENESS"], "")

    def test_footnote_shows_the_paper_above_one_in_the_blue(self):
        text = self.ok("demo").stdout
        found = re.search(r"brightened-paper at 440 nm: radiance factor ([0-9.]+) under condition 1 .*?, "
                          r"([0-9.]+) under condition 2", text)
        self.assertIsNotNone(found, text)
        self.assertLess(float(found.group(1)), 1.0)
        self.assertGreater(float(found.group(2)), 1.0)


class PlotTests(ToolTestCase):
    def srgb(self, values):
        """8-bit sRGB of a spectrum from the library's D65 2 degree XYZ (IEC 61966-2-1)."""
        code, (x, y, z) = self.library.color(values, 2, 0, 3)
        self.assertEqual(code, 0)
        x, y, z = x / 100, y / 100, z / 100
        linear = (3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                  0.0557 * x - 0.2040 * y + 1.0570 * z)
        encoded = []
        for c in linear:
            c = min(max(c, 0.0), 1.0)
            c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
            encoded.append(round(c * 255))
        return "#%02x%02x%02x" % tuple(encoded)

    def test_quiet_keeps_the_readers_notes_off_standard_error_as_every_command_does(self):
        path = os.path.join(self.temporary, "quiet.svg")
        self.assertIn("note:", self.ok("plot", fixture("samples_5nm_percent.cgats"), "-o", path).stderr)
        self.assertEqual(self.ok("plot", fixture("samples_5nm_percent.cgats"), "-o", path, "-q").stderr, "")

    def test_svg_is_well_formed_and_names_are_escaped(self):
        path = os.path.join(self.temporary, "report.svg")
        self.ok("plot", fixture("special_names.cgats"), "-o", path, "--title", "Tiles <&> \"test\"")
        tree = ElementTree.parse(path)
        texts = [element.text for element in tree.iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn("Tiles <&> \"test\"", texts)
        self.assertIn("S&1 <b>bold</b> & 'quoted'", texts)
        self.assertTrue(any(text and text.startswith("special_names.cgats: L* ") for text in texts))
        fills = [rect.get("fill") for rect in tree.iter("{http://www.w3.org/2000/svg}rect")]
        grey = [f32(0.5)] * 36
        self.assertIn(self.srgb(grey), fills)

    def test_swatches_and_curves(self):
        path = os.path.join(self.temporary, "samples.svg")
        self.ok("plot", fixture("samples_percent.cgats"), "-o", path)
        tree = ElementTree.parse(path)
        fills = [rect.get("fill") for rect in tree.iter("{http://www.w3.org/2000/svg}rect")]
        self.assertIn("#ffffff", fills[1:])
        for _, _, values in read_cgats_spectra(fixture("samples_percent.cgats")):
            self.assertIn(self.srgb(values), fills)
        self.assertEqual(len(list(tree.iter("{http://www.w3.org/2000/svg}polyline"))), 5)

    def test_output_is_required(self):
        self.fails(2, "plot", fixture("samples_percent.cgats"), mentions=("--output",))


# Bad input: (arguments, exit status, texts the message must contain).
BAD_INPUT_CASES = [
    (["color", "no-such-file.cgats"], 1, ["no-such-file.cgats", "cannot open"]),
    (["color", FIXTURES], 1, ["not a regular file"]),
    (["color", os.path.join(BAD, "empty.csv")], 1, ["empty.csv", "empty"]),
    (["color", os.path.join(BAD, "not_cgats.cgats")], 1, ["not_cgats.cgats", "not a CGATS file"]),
    (["color", os.path.join(BAD, "no_fields_keyword.cgats")], 1, ["no_fields_keyword.cgats", "NUMBER_OF_FIELDS"]),
    (["color", os.path.join(BAD, "missing_value.cgats")], 1, ["missing_value.cgats", "set 1", "no value for 730 nm"]),
    (["color", os.path.join(BAD, "nan_value.cgats")], 1,
     ["nan_value.cgats", "line 8,", "'nan'", "410 nm", "not a finite number"]),
    (["color", os.path.join(BAD, "set_count.cgats")], 1, ["set_count.cgats", "NUMBER_OF_SETS"]),
    (["color", os.path.join(BAD, "bands_mismatch.cgats")], 1, ["SPECTRAL_BANDS says 35", "36 spectral fields"]),
    (["color", os.path.join(BAD, "narrow_range.cgats")], 1, ["narrow_range.cgats", "420 to 700 nm", "380 to 730 nm",
                                                              "40 nm below 420 nm", "--extend 40 would accept it"]),
    (["color", os.path.join(BAD, "coarse_grid.cgats")], 1, ["coarse_grid.cgats", "40 nm steps",
                                                             "step of 40 nm from 380 to 420 nm is above the 20 nm"]),
    (["color", os.path.join(BAD, "no_spectral.cgats")], 1, ["no spectral fields", "LAB_L"]),
    (["color", os.path.join(BAD, "include.cgats")], 1, ["include.cgats", "line 2", "include directives"]),
    (["color", os.path.join(BAD, "include_in_data.cgats")], 1, ["include_in_data.cgats", "line 9", "include"]),
    (["color", os.path.join(BAD, "include_cr_only.cgats")], 1, ["include_cr_only.cgats", "line 2", "include"]),
    (["color", os.path.join(BAD, "huge_set_count.cgats")], 1, ["huge_set_count.cgats", "line 6", "1e69"]),
    (["color", "/dev/zero"], 1, ["/dev/zero", "not a regular file"]),
    (["color", os.path.join(BAD, "text_value.csv")], 1, ["text_value.csv", "line 3", "'abc'", "480 nm"]),
    (["color", os.path.join(BAD, "infinite_value.csv")], 1, ["line 2", "'1e999'"]),
    (["color", os.path.join(BAD, "short_row.csv")], 1, ["short_row.csv", "line 3", "31 fields", "37"]),
    (["color", os.path.join(BAD, "unterminated_quote.csv")], 1, ["line 2", "unterminated quote"]),
    (["color", os.path.join(BAD, "no_wavelengths.csv")], 1, ["no_wavelengths.csv", "no wavelength columns"]),
    (["color", os.path.join(BAD, "duplicate_wavelength.csv")], 1, ["two columns for 380 nm"]),
    (["color", "--space", "yxy", os.path.join(FIXTURES, "zero_spectrum.csv")], 1,
     ["zero_spectrum.csv", "'Z'", "208", "CALCOLOR_ERR_CONVERSION"]),
    (["color", "--illuminant", "USER", "--user-illuminant", os.path.join(BAD, "two_illuminants.csv"),
      os.path.join(FIXTURES, "samples_percent.cgats")], 1, ["two_illuminants.csv", "exactly one"]),
    (["color", "--illuminant", "USER", "--user-illuminant", os.path.join(BAD, "negative_illuminant.csv"),
      os.path.join(FIXTURES, "samples_percent.cgats")], 1, ["negative_illuminant.csv: the power at 500 nm is negative (-1)"]),
    (["color", "--illuminant", "USER", "--user-illuminant", os.path.join(BAD, "zero_illuminant.csv"),
      os.path.join(FIXTURES, "samples_percent.cgats")], 1,
     ["zero_illuminant.csv: the illuminant has no power at any wavelength"]),
    (["color", "--illuminant", "USER", "--user-illuminant", os.path.join(BAD, "short_illuminant.csv"),
      os.path.join(FIXTURES, "samples_percent.cgats")], 1, ["380 to 780 nm", "300 to 780 nm in 5 nm steps"]),
    (["index", os.path.join(BAD, "nan_value.cgats")], 1, ["nan_value.cgats", "'nan'"]),
    (["density", os.path.join(BAD, "short_row.csv")], 1, ["short_row.csv", "line 3"]),
    (["delta-e", "--reference", os.path.join(BAD, "narrow_range.cgats"), "50,0,0"], 1, ["narrow_range.cgats"]),
    (["plot", os.path.join(BAD, "text_value.csv"), "-o", "-"], 1, ["text_value.csv", "'abc'"]),
]


class BadInputTests(ToolTestCase):
    def test_every_class_of_bad_input(self):
        for arguments, status, mentions in BAD_INPUT_CASES:
            with self.subTest(arguments=" ".join(arguments)):
                result = run(*arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stderr.startswith("spektrel: "), result.stderr)
                for text in mentions:
                    self.assertIn(text, result.stderr)

    def test_bad_value_deep_in_a_large_file(self):
        # Large files are read in slices; the message still points at the right set and line.
        spectra = [("S%d" % i, "patch", [0.5] * 36) for i in range(1, 9001)]
        path = os.path.join(self.temporary, "large-bad.cgats")
        write_cgats(path, spectra)
        with open(path, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        first_data_line = lines.index("BEGIN_DATA") + 1
        lines[first_data_line + 6999] = lines[first_data_line + 6999].replace("50.0000", "5O.0000", 1)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write("\n".join(lines) + "\n")
        self.fails(1, "color", path, mentions=("large-bad.cgats", "line %d," % (first_data_line + 7000), "'S7000'",
                                               "'5O.0000'"))
        # A lying count shows only at the end of a streamed file; no result is written all the same.
        lines[first_data_line + 6999] = lines[first_data_line + 6999].replace("5O.0000", "50.0000", 1)
        del lines[first_data_line + 8000]
        with open(path, "w", encoding="utf-8") as handle:
            handle.write("\n".join(lines) + "\n")
        result = self.fails(1, "color", path, mentions=("NUMBER_OF_SETS says 9000", "8999 complete sets"))
        self.assertEqual(result.stdout, "")

    def test_fifos_are_refused_at_once(self):
        fifo = os.path.join(self.temporary, "fifo")
        os.mkfifo(fifo)
        records = os.path.join(self.temporary, "records")
        self.ok("demo", "--write-records", records, "-q")
        for arguments in (["color", fifo],
                          ["color", fixture("samples_percent.cgats"), "--illuminant", "USER", "--user-illuminant", fifo],
                          ["measure", "--instrument", fifo, "--calibration", os.path.join(records, "calibration.rec"),
                           "--raw", os.path.join(records, "raw-01-white-tile.rec")]):
            with self.subTest(arguments=" ".join(arguments)):
                # run() would wait 120 s for a tool blocked on the FIFO; a prompt refusal takes milliseconds.
                result = subprocess.run([TOOL, *arguments], capture_output=True, text=True, timeout=10)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("fifo", result.stderr)
                self.assertIn("not a regular file", result.stderr)

    def test_many_tables(self):
        # 256 tables broke the former parser's heap; each is a table of one set here.
        table = "\n".join(["NUMBER_OF_FIELDS 37", "BEGIN_DATA_FORMAT",
                           "SAMPLE_ID " + " ".join("SPECTRAL_NM%d" % nm for nm in BANDS), "END_DATA_FORMAT",
                           "NUMBER_OF_SETS 1", "BEGIN_DATA", "1 " + " ".join(["50"] * 36), "END_DATA"])
        path = os.path.join(self.temporary, "tables.cgats")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write("\n".join(["CGATS.17\n" + table] * 256) + "\n")
        result = self.fails(1, "color", path, mentions=("tables.cgats", "line", "255"))
        self.assertEqual(result.stdout, "")

    def test_a_bad_second_file_contributes_no_rows(self):
        # The good file's rows are written; the bad one is named and left out, and the run exits 1.
        for output_format in ("csv", "json", "cgats", "table"):
            result = self.fails(1, "color", fixture("samples_percent.cgats"), os.path.join(BAD, "nan_value.cgats"),
                                "--format", output_format, mentions=("nan_value.cgats", "2 files: 1 read, 1 failed"))
            self.assertIn("perfect white", result.stdout, output_format)
            self.assertLessEqual(result.stdout.count("nan_value"), 1, output_format)  # in the title only
        directory = os.path.join(self.temporary, "outputs")
        os.mkdir(directory)
        path = os.path.join(directory, "written.csv")
        self.fails(1, "color", fixture("samples_percent.cgats"), os.path.join(BAD, "nan_value.cgats"), "-o", path,
                   "--format", "csv")
        with open(path) as handle:
            self.assertEqual(len(csv_rows(handle.read())), 5)
        # The rows waited in an unnamed file beside the output: nothing else is left there.
        self.assertEqual(os.listdir(directory), ["written.csv"])

    def test_a_failed_sample_does_not_hide_the_others(self):
        result = run("color", "--space", "yxy", fixture("zero_spectrum.csv"), "--format", "csv")
        self.assertEqual(result.returncode, 1)
        rows = csv_rows(result.stdout)
        self.assertEqual(rows[0]["XYY_X"], "")
        self.assertAlmostEqual(float(rows[1]["XYY_CAPY"]), 100.0, delta=0.01)


# Usage errors: (arguments, texts the message must contain); all exit with status 2.
USAGE_CASES = [
    ([], ["subcommand"]),
    (["colour-me"], ["unknown command", "colour-me"]),
    (["color"], ["files"]),
    (["color", fixture("samples_percent.cgats"), "--no-such-option"], ["--no-such-option"]),
    (["color", fixture("samples_percent.cgats"), "--illuminant", "D75"], ["unknown illuminant", "D75", "D65"]),
    (["color", fixture("samples_percent.cgats"), "--observer", "5"], ["observer", "2 or 10"]),
    (["color", fixture("samples_percent.cgats"), "--format", "xml"], ["--format", "xml"]),
    (["color", fixture("samples_percent.cgats"), "--scale", "permille"], ["--scale", "permille"]),
    (["color", fixture("samples_percent.cgats"), "--space", "rgb"], ["--space", "rgb"]),
    (["color", fixture("samples_percent.cgats"), "--illuminant", "USER"], ["--user-illuminant"]),
    (["color", fixture("samples_percent.cgats"), "--user-illuminant", fixture("user_illuminant_d65.csv")],
     ["--illuminant USER"]),
    (["color", fixture("light_sources.csv"), "--source", "cct", "--illuminant", "A"], ["--source", "--illuminant"]),
    (["color", fixture("light_sources.csv"), "--source", "lab"], ["--source", "lab"]),
    (["density", fixture("samples_percent.cgats"), "--status", "x"], ["--status"]),
    (["color", fixture("samples_percent.cgats"), "--threads", "-1"], ["--threads"]),
    (["measure", "--raw", "x.rec"], ["--instrument"]),
    (["demo", "--observer", "4"], ["observer"]),
    # Three comma-separated parts are a colour: a part that is no number, or
    # one beyond single precision (an infinity in the library), is said so.
    (["delta-e", "--reference", "nan,0,0", "60,0,0"], ["neither a file nor L*,a*,b*", "L* 'nan' is not a number"]),
    (["delta-e", "--reference", "50,0,0", "60,x,0"], ["'60,x,0' is neither a file", "a* 'x'"]),
    (["delta-e", "--reference", "1e39,0,0", "60,0,0"], ["L* 1e39 is beyond the range of single precision"]),
    (["delta-e", "--reference", "50,0,0", "60,0,-1e39"], ["b* -1e39 is beyond"]),
    # Standard input can be read once, whichever options name it.
    (["color", "-", "-"], ["standard input ('-') is named more than once"]),
    (["delta-e", "--reference", "-", "-"], ["standard input ('-') is named more than once"]),
    (["qc", "--standards", "-", "-"], ["standard input ('-') is named more than once"]),
    # An empty -o (a script's unset variable) is not standard output.
    (["color", fixture("samples_percent.cgats"), "-o", ""], ["--output", "empty file name"]),
    (["plot", fixture("samples_percent.cgats"), "-o", ""], ["--output", "empty file name"]),
]


class UsageTests(ToolTestCase):
    def test_usage_errors_exit_with_status_2(self):
        for arguments, mentions in USAGE_CASES:
            with self.subTest(arguments=" ".join(arguments)):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                for text in mentions:
                    self.assertIn(text, result.stderr)

    def test_an_unknown_command_lists_every_command_of_the_help(self):
        # The list in the message is the tool's own: a command added later (qc)
        # must not be missing from it.
        help_text = self.ok("--help").stdout
        listed = re.findall(r"^  ([a-z-]+)(?:, [a-z-]+)?  ", help_text.split("Subcommands:")[1], re.M)
        self.assertIn("color", listed)
        message = run("standards-of-mine").stderr
        for command in listed:
            with self.subTest(command=command):
                self.assertRegex(message, r"[ ,]%s[ ,]" % re.escape(command))

    def test_usage_errors_come_before_reading_files(self):
        self.fails(2, "color", "no-such-file.cgats", "--illuminant", "D75", mentions=("D75",))

    def test_help_and_version(self):
        for arguments in (["--help"], ["color", "--help"], ["measure", "--help"]):
            result = self.ok(*arguments)
            self.assertIn("Exit status", result.stdout)
        # The version of the interface description, through the generated header.
        with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "include", "spektrel_version.h"),
                  encoding="ascii") as handle:
            version = re.search(r'#define SPEKTREL_VERSION "([^"]+)"', handle.read()).group(1)
        self.assertEqual(self.ok("--version").stdout, "spektrel %s\n" % version)


def write_many_spectra(path, count):
    """A deterministic file of `count` percent spectra with ids and names that every writer treats apart:
    plain, with separators and quotes (CSV, JSON and CGATS quoting), with invalid UTF-8 and control characters,
    and a zero spectrum now and then (no chromaticity: an absent value in every format)."""
    with open(path, "wb") as handle:
        handle.write(("SAMPLE_ID,SAMPLE_NAME," + ",".join(str(nm) for nm in BANDS) + "\n").encode())
        for i in range(count):
            value = 0 if i % 1009 == 0 else 1 + (i * 37) % 97
            if i % 5 == 0:
                name = b'"tile, no. %d"' % i
            elif i % 7 == 0:
                name = b'"say ""%d"" it\'s"' % i
            elif i % 11 == 0:
                name = b"caf\xe9\x07%d" % i
            else:
                name = b"n%d" % (i % 100)
            values = ",".join("%.3f" % (value + (b * i) % 7 * 0.125) if value else "0" for b in range(36))
            handle.write(b"%05d," % i + name + b"," + values.encode() + b"\n")


class RowFormattingTests(ToolTestCase):
    """The rows of every format are the same bytes whatever the thread count, and the same bytes the tool wrote
    before its writers formatted into one buffer: a digest of each output (the CGATS CREATED time left out) is
    pinned. Any byte that moves in any format, in numbers, quoting or names made safe, shows here."""

    COUNT = 30000
    # SHA-256 of the outputs, by case and format.
    PINNED = {
        "color many": {
            "csv": "edcf4a868abe320d1759a37da797c960f3dcdc45b13cbd418554cd49900faf78",
            "json": "0e0962142ef5b47682dbbae89c5901f873905652559d454548a9d9f65dfe6019",
            "cgats": "68bed2a51343be32fe7a09ae4b2a85d0b8d5b8e8c3bceb261cfbbc8ee0a07b8f",
            "table": "5b8045c66deb79d3ffaec2e7404bda18c15048c447a5043b219ea97dea32e7d3",
        },
        "color fixtures": {
            "csv": "d68da5136dd5f99ba913c5224c11a876ff5fe6584bef41a58030dea47d3c7cd7",
            "json": "e66239c0ab0cddb07755cfff41401f2811a6b769b29e3c6721cb9521b00b48cb",
            "cgats": "8670798378fd2fdde502f44947d2d124abbf1afb2c50b6a2faeb6015598bad00",
            "table": "9400799bb454eafc5c9b75802d6a5f87aa7fe8d8732a58a347fb0f38f59d82e5",
        },
        "light sources": {
            "csv": "160748d02f01567622ec5873fd1dea7145ac5578a199f67b0eec3a51a3aee42d",
            "json": "e61ddd6737f8e700839c837a2d4e2897dbf6c2dec92928901de206a3f0ca4b7d",
            "cgats": "c6dd0eda00d5e6fe44b0059f8cd8cfa889d13ffa0190808417c4e62d1c6b2baa",
            "table": "ae12ed9ee100908fcca580634b7150315d3539faabc294504c02152b2cf7628f",
        },
        "index many": {
            "csv": "07391b32e7275275dabc17050a9a45215c8fd0e887991b70eeea9a7c2accd55b",
            "json": "4251db68baf8311faf9c966eae9faeba6151f93a99b81e22ae82e9947fd84bb4",
            "cgats": "f89e7998c31de377c2fd3c61470927223b1c18cc24a5cb4795072af5993a4ca2",
            "table": "9a433168fbd5dd108ab9f31b275fdde810cd9ce3b010629a987c5c465008bdaf",
        },
        "density many": {
            "csv": "c551c0293cea727b305788060bd72732ac28b2ae45f275c62dd744c4b29b1032",
            "json": "5444409ac7ede0ecba4f914f52fcf88cffeb6d51818a592a1db04d659a847809",
            "cgats": "fd9181d3e2ab8278a885cb1ef9ff2dc1575a0c9bdb8009f8967993f662b34b88",
            "table": "9ffc146c476e3b0f42cdeb02f8d72c287ed8641e39c74a8961400bbc61c3fafa",
        },
        "delta-e many": {
            "csv": "506af6efec7a2a204123c2954146593e1896d1b35d0db75f2d4b37aa55b540c6",
            "json": "f5dff8cf40e742ad5ae99d099cc03f4c761f7bd54ba2a9c2098476a23cc05d0f",
            "cgats": "2281eeb61d075611ccbdf22777492d9b04d63e2d393b89263f24dfac52a2513e",
            "table": "5559082014b8a0290171d84d61faa8d301b248b82b8071e643ed4719a7e02dcd",
        },
    }

    def cases(self):
        """The runs by name; their files lie in the temporary directory, named without a directory, so that the
        outputs (titles, FILE columns) do not depend on where the checkout is."""
        if not os.path.exists(os.path.join(self.temporary, "many.csv")):
            write_many_spectra(os.path.join(self.temporary, "many.csv"), self.COUNT)
            for name in ("samples_percent.cgats", "samples_factor.csv", "hostile_names.csv", "special_names.cgats",
                         "columns_semicolon.csv", "light_sources.csv"):
                shutil.copy(fixture(name), self.temporary)
        return {
            "color many": ["color", "many.csv", "--space", "lab,lch,xyz,yxy,hunter"],
            "color fixtures": ["color", "samples_percent.cgats", "samples_factor.csv", "hostile_names.csv",
                               "special_names.cgats", "columns_semicolon.csv"],
            "light sources": ["color", "light_sources.csv", "--source", "xyz,yxy,cct"],
            "index many": ["index", "many.csv"],
            "density many": ["density", "many.csv", "--status", "3"],
            "delta-e many": ["delta-e", "--reference", "hostile_names.csv", "many.csv", "50,0,0"],
        }

    @staticmethod
    def digest(output):
        import hashlib
        return hashlib.sha256(without_created(output)).hexdigest()

    def outputs(self):
        """{(case, format): (digest, threads 1 == all)}, found once for the class."""
        if getattr(type(self), "found", None) is None:
            found = {}
            for case, arguments in self.cases().items():
                for output_format in ("csv", "json", "cgats", "table"):
                    runs = [subprocess.run([TOOL, *arguments, "--format", output_format, "--threads", threads, "-q"],
                                           capture_output=True, timeout=120, cwd=self.temporary)
                            for threads in ("1", "0")]
                    self.assertIn(runs[0].returncode, (0, 1), runs[0].stderr)
                    digests = [self.digest(run.stdout) for run in runs]
                    # The messages too: the same samples named, in the same order.
                    found[(case, output_format)] = (digests[0], digests[0] == digests[1] and
                                                    runs[0].stderr == runs[1].stderr and runs[0].stderr.count(b"\n") > 0
                                                    if case == "color many" else digests[0] == digests[1])
            type(self).found = found
        return type(self).found

    def test_every_format_is_the_same_bytes_on_one_thread_and_on_all(self):
        for (case, output_format), (_, same) in self.outputs().items():
            with self.subTest(case=case, format=output_format):
                self.assertTrue(same)

    def test_every_format_keeps_the_bytes_it_had(self):
        for key, (digest, _) in self.outputs().items():
            with self.subTest(case=key[0], format=key[1]):
                self.assertEqual(digest, self.PINNED[key[0]][key[1]])


def main():
    global TOOL, LIBRARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--library", required=True)
    options, rest = parser.parse_known_args()
    TOOL = os.path.abspath(options.tool)
    LIBRARY = os.path.abspath(options.library)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
