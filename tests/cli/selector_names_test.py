#!/usr/bin/env python3
"""The command-line tool and the Python binding take the same selector names.

Both take their names from the interface description; here each host is
asked about every name it should know (with its aliases, in any case) and
about spellings neither may take, and the two must agree on the selector each
name stands for: the tool's numbers are compared with the binding's on one
spectrum, so a name that reaches another selector in one host shows.

Run: selector_names_test.py --tool PATH/spektrel --library PATH/libspektrel.so
"""

import argparse
import csv
import io
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE_ROOT, "python"))

TOOL = None
SPECTRUM = [0.2 + 0.6 * i / 35 for i in range(36)]


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=60)


def tool_values(spectra, *args):
    """The tool's numbers of the first row of a CSV result, without the identity columns."""
    result = run("color", spectra, "--format", "csv", "--quiet", *args)
    if result.returncode != 0:
        return None, result
    rows = list(csv.reader(io.StringIO(result.stdout)))
    return [float(value) for value in rows[1][2:]], result


class SelectorNameTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import spektrel
        from spektrel import selectors

        cls.spektrel = spektrel
        cls.selectors = selectors
        cls.directory = tempfile.TemporaryDirectory()
        cls.spectra = os.path.join(cls.directory.name, "spectrum.csv")
        with open(cls.spectra, "w") as handle:
            handle.write("nm,S\n" + "".join("%d,%r\n" % (380 + 10 * i, v) for i, v in enumerate(SPECTRUM)))
        cls.user = os.path.join(cls.directory.name, "user.csv")
        power = [50.0 + 0.5 * i for i in range(97)]
        with open(cls.user, "w") as handle:
            handle.write("nm,U\n" + "".join("%d,%r\n" % (300 + 5 * i, v) for i, v in enumerate(power)))
        spektrel.register_user_illuminant(power)

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def assert_close(self, tool, binding, what):
        self.assertEqual(len(tool), len(binding), what)
        for got, expected in zip(tool, binding):
            self.assertTrue(math.isclose(got, expected, rel_tol=1e-5, abs_tol=1e-4), "%s: %s against %s"
                            % (what, tool, binding))

    def test_every_illuminant_name_and_alias_in_any_case_means_the_same_id(self):
        names = list(self.selectors.ILLUMINANTS) + list(self.selectors.ILLUMINANT_ALIASES)
        self.assertIn("A_UV", names)
        self.assertIn("AUV", names)
        for name in names:
            for spelling in {name, name.lower(), name.upper()}:
                with self.subTest(illuminant=spelling):
                    extra = ["--user-illuminant", self.user] if name.upper() == "USER" else []
                    values, result = tool_values(self.spectra, "--illuminant", spelling, "--space", "xyz", *extra)
                    self.assertIsNotNone(values, result.stderr)
                    binding = self.spektrel.spectrum_to_color(SPECTRUM, "xyz", spelling)
                    self.assert_close(values, list(binding), spelling)

    def test_the_tool_lists_the_bindings_names(self):
        result = run("color", self.spectra, "--illuminant", "nonsense")
        self.assertEqual(result.returncode, 2)
        listed = result.stderr.strip().split("known are ")[1].split(", ")
        self.assertEqual(listed, list(self.selectors.ILLUMINANTS))

    def test_spellings_that_name_nothing_are_refused_by_both(self):
        for spelling in ("A UV", "A--UV", "UV", "D 65", " D65", "D65 ", "F1", "D55", "161", ""):
            with self.subTest(illuminant=spelling):
                self.assertEqual(run("color", self.spectra, "--illuminant", spelling).returncode, 2)
                with self.assertRaises(ValueError):
                    self.spektrel.spectrum_to_color(SPECTRUM, "xyz", spelling)
        for spelling in ("cielab", "l*a*b*", "hunterlab", "cct", "la b"):
            with self.subTest(space=spelling):
                self.assertEqual(run("color", self.spectra, "--space", spelling).returncode, 2)
                with self.assertRaises(ValueError):
                    self.spektrel.spectrum_to_color(SPECTRUM, spelling)

    def test_colour_space_names_mean_the_same_selector(self):
        # The tool's --space is a list whose entries it trims; the binding trims the name alike.
        for name in self.selectors.COLOR_SPACES:
            for spelling in (name, name.upper(), " %s " % name):
                with self.subTest(space=spelling):
                    values, result = tool_values(self.spectra, "--space", spelling)
                    self.assertIsNotNone(values, result.stderr)
                    self.assert_close(values, list(self.spektrel.spectrum_to_color(SPECTRUM, spelling)), spelling)
        for name in self.selectors.SOURCE_COLOR_SPACES:
            with self.subTest(source=name):
                values, result = tool_values(self.spectra, "--source", name.upper(), "--observer", "2")
                self.assertIsNotNone(values, result.stderr)
                binding = [math.nan if value != value else value
                           for value in self.spektrel.source_color(SPECTRUM, name, observer=2)]
                self.assertEqual(len(values), len(binding))
                for got, expected in zip(values, binding):
                    if not math.isnan(expected):
                        self.assertTrue(math.isclose(got, expected, rel_tol=1e-5, abs_tol=1e-4), name)

    def test_observers_by_degrees(self):
        for degrees in self.selectors.OBSERVERS:
            values, result = tool_values(self.spectra, "--observer", str(degrees), "--space", "xyz")
            self.assertIsNotNone(values, result.stderr)
            self.assert_close(values, list(self.spektrel.spectrum_to_color(SPECTRUM, "xyz", observer=degrees)),
                              "%d degree" % degrees)
        self.assertEqual(run("color", self.spectra, "--observer", "5").returncode, 2)
        with self.assertRaises(ValueError):
            self.spektrel.spectrum_to_color(SPECTRUM, observer=5)


def main():
    global TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--library", required=True)
    arguments, rest = parser.parse_known_args()
    TOOL = arguments.tool
    os.environ["SPEKTREL_LIBRARY"] = arguments.library
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
