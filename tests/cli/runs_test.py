"""The tool on spectra of any grid and on runs of many files.

Resampling: CIE lamps on 5 nm give the correlated colour temperature of an
independent integration of the same 5 nm data; reflectance on 5 nm and 1 nm
is read at the 10 nm points, close to a 5 nm integration; 400-700 nm and
20 nm files are read with a note. Runs: every file is read, a bad one is
named and contributes no rows. Answers about a sample that are not faults
(no CIE whiteness) leave a cell empty with exit status 0.

Run by ctest like cli_test.py, with --tool and --library.
"""

import argparse
import csv
import math
import os
import sys
import unittest

import cli_test
from cli_test import ToolTestCase, csv_rows, fixture, run

HERE = os.path.dirname(os.path.abspath(__file__))
CIE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "data", "cie")

# The lamps of tests/cli/fixtures/lamps_5nm.csv (copied from data/cie/fluorescent_5nm.csv).
LAMPS = ("F2", "F8", "F11", "F12")


def cie_table(name):
    """A CIE table of data/cie as {column: {nm: value}}."""
    with open(os.path.join(CIE, name), newline="") as handle:
        rows = list(csv.reader(handle))
    header = rows[0]
    return {column: {int(row[0]): float(row[i]) for row in rows[1:]} for i, column in enumerate(header) if i > 0}


def read_spectra_rows(path):
    """(id, {nm: value}) of a row-per-spectrum CSV or a CGATS file with SPECTRAL_NM fields."""
    with open(path, newline="") as handle:
        text = handle.read()
    if text.startswith("CGATS"):
        lines = text.splitlines()
        fields = lines[lines.index("BEGIN_DATA_FORMAT") + 1].split("\t")
        data = lines[lines.index("BEGIN_DATA") + 1:lines.index("END_DATA")]
        out = []
        for line in data:
            cells = line.split("\t")
            out.append((cells[0], {int(f[len("SPECTRAL_NM"):]): float(c)
                                   for f, c in zip(fields, cells) if f.startswith("SPECTRAL_NM")}))
        return out
    rows = list(csv.reader(text.splitlines()))
    header = rows[0]
    return [(row[0], {int(h): float(v) for h, v in zip(header, row) if h.isdigit()}) for row in rows[1:]]


def xyz_5nm(power, cmf, weights=None):
    """Tristimulus values by summation over the 5 nm wavelengths the spectrum has (CIE 15)."""
    x = y = z = 0.0
    for nm, value in power.items():
        if nm % 5 or nm not in cmf["xbar"]:
            continue
        w = value * (weights[nm] if weights else 1.0)
        x += w * cmf["xbar"][nm]
        y += w * cmf["ybar"][nm]
        z += w * cmf["zbar"][nm]
    return x, y, z


def uv_1960(x, y, z):
    d = x + 15 * y + 3 * z
    return 4 * x / d, 6 * y / d


def planck_uv(kelvin, cmf):
    """CIE 1960 u, v of a Planckian radiator, c2 = 1.4388e-2 m K, on the 1 nm functions."""
    x = y = z = 0.0
    for nm in cmf["xbar"]:
        m = (nm * 1e-9) ** -5 / math.expm1(1.4388e-2 / (nm * 1e-9 * kelvin))
        x += m * cmf["xbar"][nm]
        y += m * cmf["ybar"][nm]
        z += m * cmf["zbar"][nm]
    return uv_1960(x, y, z)


def cct_by_search(u, v, cmf):
    """The temperature whose Planckian chromaticity is nearest (u, v): a search in reciprocal temperature."""
    def distance(mired):
        pu, pv = planck_uv(1e6 / mired, cmf)
        return math.hypot(u - pu, v - pv)
    low, high = 1e6 / 20000, 1e6 / 1500
    best = min((low + (high - low) * i / 200 for i in range(201)), key=distance)
    step = (high - low) / 200
    a, b = max(low, best - step), min(high, best + step)
    for _ in range(60):  # golden section
        c, d = b - (b - a) / 1.618034, a + (b - a) / 1.618034
        if distance(c) < distance(d):
            b = d
        else:
            a = c
    return 1e6 / ((a + b) / 2)


def lab_of(xyz, white):
    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    fx, fy, fz = (f(c / n) for c, n in zip(xyz, white))
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def delta_e_2000(lab1, lab2):
    """CIEDE2000 with kL = kC = kH = 1 (CIE 142)."""
    l1, a1, b1 = lab1
    l2, a2, b2 = lab2
    c_mean = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7)))
    a1p, a2p = a1 * (1 + g), a2 * (1 + g)
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0.0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0.0
    dlp, dcp = l2 - l1, c2p - c1p
    dhp = 0.0
    if c1p * c2p:
        dhp = h2p - h1p
        dhp -= 360 if dhp > 180 else 0
        dhp += 360 if dhp < -180 else 0
    dh = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dhp / 2))
    lpm, cpm = (l1 + l2) / 2, (c1p + c2p) / 2
    hpm = h1p + h2p
    if c1p * c2p:
        hpm = (h1p + h2p) / 2 if abs(h1p - h2p) <= 180 else ((h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2)
    t = (1 - 0.17 * math.cos(math.radians(hpm - 30)) + 0.24 * math.cos(math.radians(2 * hpm))
         + 0.32 * math.cos(math.radians(3 * hpm + 6)) - 0.20 * math.cos(math.radians(4 * hpm - 63)))
    sl = 1 + 0.015 * (lpm - 50) ** 2 / math.sqrt(20 + (lpm - 50) ** 2)
    sc, sh = 1 + 0.045 * cpm, 1 + 0.015 * cpm * t
    rt = (-2 * math.sqrt(cpm ** 7 / (cpm ** 7 + 25 ** 7))
          * math.sin(math.radians(60 * math.exp(-(((hpm - 275) / 25) ** 2)))))
    return math.sqrt((dlp / sl) ** 2 + (dcp / sc) ** 2 + (dh / sh) ** 2 + rt * (dcp / sc) * (dh / sh))


def write_rows(path, wavelengths, spectra):
    """A row-per-spectrum CSV of (id, values) on the wavelengths."""
    with open(path, "w") as handle:
        handle.write("SAMPLE_ID," + ",".join(str(w) for w in wavelengths) + "\n")
        for sample_id, values in spectra:
            handle.write(sample_id + "," + ",".join("%.6g" % v for v in values) + "\n")
    return path


class ResamplingTests(ToolTestCase):
    def test_lamps_on_5nm_give_the_temperature_of_their_5nm_integration(self):
        cmf = cie_table("cmf_cie1931_2deg_1nm.csv")
        result = self.ok("color", "--source", "cct", fixture("lamps_5nm.csv"), "--format", "csv")
        rows = {row["SAMPLE_ID"]: row for row in csv_rows(result.stdout)}
        self.assertIn("lamps_5nm.csv: 380 to 780 nm in 5 nm steps (81 values) read on 380 to 730 nm in 10 nm "
                      "steps by the 10 nm triangular band", result.stderr)
        point = {row["SAMPLE_ID"]: float(row["CCT"]) for row in csv_rows(
            self.ok("color", "--source", "cct", "--resample", "point", fixture("lamps_5nm.csv"),
                    "--format", "csv").stdout)}
        figures = {}
        for lamp, power in read_spectra_rows(fixture("lamps_5nm.csv")):
            reference = cct_by_search(*uv_1960(*xyz_5nm(power, cmf)), cmf)
            band = float(rows[lamp]["CCT"])
            figures[lamp] = (reference, band, point[lamp])
            with self.subTest(lamp=lamp, reference=reference, band=band, point=point[lamp]):
                self.assertLess(abs(band - reference) / reference, 0.01)
        # The value at each 10 nm point misses the mercury lines: F2 and F8 are far off that way.
        self.assertGreater(abs(figures["F2"][2] - figures["F2"][0]) / figures["F2"][0], 0.05)
        self.assertGreater(abs(figures["F8"][2] - figures["F8"][0]) / figures["F8"][0], 0.05)
        if os.environ.get("SPEKTREL_PRINT_FIGURES"):
            for lamp, (reference, band, point_cct) in figures.items():
                print("%s: 5 nm integration %.0f K, band %.0f K, point %.0f K" % (lamp, reference, band, point_cct))

    def test_reflectance_on_5nm_and_1nm_is_read_at_the_10nm_points(self):
        spectra = read_spectra_rows(fixture("colorchecker_5nm.cgats"))
        w5 = sorted(spectra[0][1])
        w1 = list(range(380, 781))
        w10 = list(range(380, 731, 10))

        def linear(values, nm):
            low = nm - nm % 5
            high = min(low + 5, 780)
            t = (nm - low) / 5.0 if high != low else 0.0
            return values[low] + (values[high] - values[low]) * t
        one = write_rows(os.path.join(self.temporary, "chart_1nm.csv"), w1,
                         [(i, [linear(v, nm) for nm in w1]) for i, v in spectra])
        ten = write_rows(os.path.join(self.temporary, "chart_10nm.csv"), w10, [(i, [v[nm] for nm in w10]) for i, v in spectra])
        results = {}
        for name, path in (("5 nm", fixture("colorchecker_5nm.cgats")), ("1 nm", one), ("10 nm", ten)):
            result = self.ok("color", path, "--format", "csv")
            results[name] = [(float(r["LAB_L"]), float(r["LAB_A"]), float(r["LAB_B"])) for r in csv_rows(result.stdout)]
            if name != "10 nm":
                self.assertIn("by the value at each 10 nm point (--resample band", result.stderr)
        self.assertEqual(results["5 nm"], results["10 nm"])
        self.assertEqual(results["1 nm"], results["10 nm"])
        # Against a 5 nm integration of the same spectra (D65, 10° observer, 380 to 780 nm).
        cmf = cie_table("cmf_cie1964_10deg_1nm.csv")
        d65 = cie_table("illuminants_5nm.csv")["D65"]
        white = xyz_5nm({nm: 1.0 for nm in w5}, cmf, d65)
        k = 100.0 / white[1]
        white = tuple(c * k for c in white)
        distances = []
        for (sample_id, values), lab in zip(spectra, results["5 nm"]):
            reference = lab_of(tuple(c * k for c in xyz_5nm(values, cmf, d65)), white)
            distances.append(delta_e_2000(reference, lab))
        if os.environ.get("SPEKTREL_PRINT_FIGURES"):
            print("5 nm chart: dE00 to a 5 nm integration: mean %.3f, max %.3f" %
                  (sum(distances) / len(distances), max(distances)))
        self.assertLess(max(distances), 0.5)

    def test_short_coarse_and_offset_grids_stay_close_to_the_5nm_reading(self):
        chart = fixture("colorchecker_5nm.cgats")
        spectra = read_spectra_rows(chart)

        def labs(path, *extra):
            return [(float(r["LAB_L"]), float(r["LAB_A"]), float(r["LAB_B"]))
                    for r in csv_rows(self.ok("color", path, "--format", "csv", *extra).stdout)]
        full = labs(chart)
        grids = {"400-700 nm at 10 nm": range(400, 701, 10), "380-740 nm at 20 nm": range(380, 741, 20),
                 "385-735 nm at 10 nm": range(385, 736, 10)}
        for name, wavelengths in grids.items():
            wavelengths = list(wavelengths)
            path = write_rows(os.path.join(self.temporary, "chart.csv"), wavelengths,
                              [(i, [v[nm] for nm in wavelengths]) for i, v in spectra])
            distances = [delta_e_2000(a, b) for a, b in zip(full, labs(path))]
            if os.environ.get("SPEKTREL_PRINT_FIGURES"):
                print("%s: dE00 to the 5 nm reading: mean %.3f, max %.3f" %
                      (name, sum(distances) / len(distances), max(distances)))
            self.assertLess(max(distances), 0.2, name)
        # The band on smooth reflectance smooths it: a little further off, hence not the default.
        band = [delta_e_2000(a, b) for a, b in zip(full, labs(chart, "--resample", "band"))]
        if os.environ.get("SPEKTREL_PRINT_FIGURES"):
            print("band rule on the 5 nm chart: dE00 mean %.3f, max %.3f" % (sum(band) / len(band), max(band)))
        self.assertGreater(max(band), 0.0)

    def test_short_and_coarse_files_are_read_with_a_note(self):
        cases = [
            ("range_400_700.cgats", ["400 to 700 nm in 10 nm steps (31 values)", "380 and 390 nm extended with the "
                                     "value at 400 nm", "710, 720 and 730 nm extended with the value at 700 nm"]),
            ("grid_20nm.cgats", ["380 to 740 nm in 20 nm steps (19 values)", "cubic Lagrange interpolation"]),
        ]
        for name, mentions in cases:
            result = self.ok("color", fixture(name), "--format", "csv")
            rows = csv_rows(result.stdout)
            with self.subTest(name=name):
                # Flat 50 % spectra: grey wherever the values come from.
                self.assertAlmostEqual(float(rows[0]["LAB_A"]), 0.0, delta=0.05)
                self.assertAlmostEqual(float(rows[0]["LAB_L"]), 76.07, delta=0.05)
                for text in mentions:
                    self.assertIn(name + ": ", result.stderr)
                    self.assertIn(text, result.stderr)
        # Less extension allowed refuses the short range, naming the option.
        self.fails(1, "color", fixture("range_400_700.cgats"), "--extend", "10",
                   mentions=("30 nm above 700 nm", "--extend 30 would accept it"))
        self.fails(2, "color", fixture("range_400_700.cgats"), "--resample", "cubic", mentions=("use point or band",))
        self.fails(2, "color", fixture("range_400_700.cgats"), "--extend", "-5", mentions=("--extend",))


class ManyFilesTests(ToolTestCase):
    def test_every_file_is_read_and_every_bad_one_named(self):
        big = os.path.join(self.temporary, "fails_late.csv")
        # More rows than a chunk, so that rows of the bad file were spooled before its fault.
        with open(big, "w") as handle:
            handle.write("SAMPLE_ID," + ",".join(str(380 + 10 * i) for i in range(36)) + "\n")
            for i in range(20000):
                handle.write("L%d," % i + ",".join(["0.5"] * 36) + "\n")
            handle.write("BAD," + ",".join(["0.5"] * 35) + ",x\n")
        good = [fixture("samples_percent.cgats"), fixture("samples_factor.csv")]
        bad = [cli_test.os.path.join(cli_test.BAD, "narrow_range.cgats"), big]
        commands = [["color"], ["color", "--format", "json"], ["index"], ["density"],
                    ["delta-e", "--reference", "50,0,0"]]
        for command in commands:
            for output_format in ("csv", "table"):
                arguments = command + ([] if "--format" in command else ["--format", output_format])
                result = run(*arguments, good[0], bad[0], good[1], bad[1])
                with self.subTest(arguments=arguments):
                    self.assertEqual(result.returncode, 1, result.stderr)
                    for path in bad:
                        self.assertIn("error: " + path + ":", result.stderr)
                    self.assertTrue(result.stderr.rstrip().endswith("4 files: 2 read, 2 failed"), result.stderr)
                    self.assertNotIn("L1999", result.stdout)
                    self.assertIn("samples_factor.csv", result.stdout)
                    if "csv" in arguments:
                        self.assertEqual(len(csv_rows(result.stdout)), 10)
        # One file: its fault ends the run as before, without a count.
        result = run("color", bad[0])
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("files:", result.stderr)
        # All good: status 0 and the count (not when quiet).
        result = self.ok("color", *good)
        self.assertIn("2 files: 2 read, 0 failed", result.stderr)
        self.assertNotIn("files:", self.ok("color", "-q", *good).stderr)

    def test_a_plot_of_several_files_leaves_out_the_bad_one(self):
        svg = os.path.join(self.temporary, "plot.svg")
        result = run("plot", fixture("samples_percent.cgats"), os.path.join(cli_test.BAD, "narrow_range.cgats"),
                     "-o", svg)
        self.assertEqual(result.returncode, 1)
        self.assertIn("narrow_range.cgats", result.stderr)
        with open(svg) as handle:
            self.assertIn("perfect white", handle.read())


class ManyRecordsTests(ToolTestCase):
    def test_a_bad_raw_file_is_left_out_and_the_calibration_kept(self):
        """measure over several raw files: a bad one is named and left out, and the calibration stays."""
        directory = os.path.join(self.temporary, "records")
        self.ok("demo", "--write-records", directory)
        with open(os.path.join(directory, "raw-99-short.rec"), "wb") as handle:
            handle.write(b"\0" * 100)
        with open(os.path.join(directory, "calibration.rec"), "rb") as handle:
            before = handle.read()
        raws = [os.path.join(directory, name) for name in ("raw-01-white-tile.rec", "raw-99-short.rec",
                                                            "raw-03-red-ink.rec")]
        result = run("measure", "--instrument", os.path.join(directory, "instrument.rec"), "--calibration",
                     os.path.join(directory, "calibration.rec"), "--raw", *raws, "--update-calibration",
                     "--format", "csv")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("raw-99-short.rec", result.stderr)
        self.assertIn("3 files: 2 read, 1 failed", result.stderr)
        self.assertIn("not updated", result.stderr)
        self.assertEqual([r["SAMPLE_ID"] for r in csv_rows(result.stdout)], ["01", "03"])
        with open(os.path.join(directory, "calibration.rec"), "rb") as handle:
            self.assertEqual(handle.read(), before)


class SampleAnswerTests(ToolTestCase):
    def test_a_chart_has_whiteness_only_for_its_white(self):
        for output_format in ("csv", "table"):
            result = self.ok("index", fixture("colorchecker_5nm.cgats"), "--format", output_format)
            self.assertNotIn("error", result.stderr)
            self.assertIn("23 samples have no CIE whiteness", result.stderr)
            if output_format == "csv":
                rows = csv_rows(result.stdout)
                self.assertEqual(len(rows), 24)
                with_whiteness = [r["SAMPLE_NAME"] for r in rows if r["CIE_WHITENESS"] != ""]
                self.assertEqual(with_whiteness, ["white 9.5"])
                self.assertTrue(all(r["ISO_BRIGHTNESS"] != "" for r in rows))
            else:
                self.assertIn("-: no CIE whiteness and tint", result.stdout)

    def test_a_black_channel_has_no_density_and_the_run_succeeds(self):
        path = write_rows(os.path.join(self.temporary, "no_blue.csv"), list(range(380, 731, 10)),
                          [("NB", [0.0 if nm < 640 else 0.5 for nm in range(380, 731, 10)])])
        result = self.ok("density", path, "--format", "table")
        self.assertIn("-: no density", result.stdout)
        self.assertIn("no density for", result.stderr)


class ScaleTests(ToolTestCase):
    def test_values_between_1_and_2_are_warned_about_with_both_readings(self):
        bands = list(range(380, 731, 10))
        cases = [
            # A dark red sample in percent: above 1 at long wavelengths, so percent.
            ("dark_percent.csv", [0.3 + 0.97 * (nm - 380) / 350 for nm in bands], "read as percent", 0, 15),
            # A brightened paper in factors: above 1 only where brighteners emit.
            ("brightened.csv", [1.06 if 420 <= nm <= 470 else 0.9 for nm in bands], "read as factors", 90, 105),
        ]
        for name, values, reading, low, high in cases:
            path = write_rows(os.path.join(self.temporary, name), bands, [("S", values)])
            result = self.ok("color", path, "--format", "csv")
            with self.subTest(name=name):
                self.assertRegex(result.stderr, "warning: .*%s: the largest value is .* which could be either scale: "
                                 "as factors .* as percent .*%s" % (name, reading))
                self.assertIn("--scale", result.stderr)
                # The note gives the reason of the reading it names, for one sample in the singular.
                self.assertIn("of its 1 sample is", result.stderr)
                self.assertIn("above 1 outside 400 to 500 nm" if "percent" in reading else "at most 2", result.stderr)
                self.assertTrue(low < float(csv_rows(result.stdout)[0]["LAB_L"]) < high, result.stdout)
                # The user's scale decides without a warning.
                decided = self.ok("color", path, "--scale", "factor" if "factors" in reading else "percent")
                self.assertNotIn("warning", decided.stderr)

    def test_a_tiny_spectral_norm_is_refused_with_its_line(self):
        path = os.path.join(self.temporary, "norm.ti3")
        with open(path, "w") as handle:
            handle.write("CTI3\nSPECTRAL_NORM 1e-30\nNUMBER_OF_FIELDS 37\nBEGIN_DATA_FORMAT\nSAMPLE_ID " +
                         " ".join("SPEC_%d" % nm for nm in range(380, 731, 10)) + "\nEND_DATA_FORMAT\n"
                         "NUMBER_OF_SETS 1\nBEGIN_DATA\nA1 " + " ".join(["40"] * 36) + "\nEND_DATA\n")
        self.fails(1, "color", path, mentions=("norm.ti3: line 9, sample 'A1'", "SPECTRAL_NORM 1e-30 (line 2)",
                                               "plausible range -0.5 to 5"))


SVG = "{http://www.w3.org/2000/svg}"


class PlotSourceTests(ToolTestCase):
    def test_light_sources_are_relative_power_labelled_with_chromaticity(self):
        path = os.path.join(self.temporary, "lamps.svg")
        self.ok("plot", "--source", fixture("lamps_5nm.csv"), "-o", path)
        tree = cli_test.ElementTree.parse(path)
        texts = [element.text or "" for element in tree.iter(SVG + "text")]
        self.assertIn("Relative spectral power", texts)
        self.assertFalse(any(text.startswith("L* ") or "L* " in text for text in texts))
        labels = [text for text in texts if text.startswith("lamps_5nm.csv: x ")]
        self.assertEqual(len(labels), 4)
        self.assertRegex(labels[0], r"^lamps_5nm.csv: x 0\.37\d\d  y 0\.37\d\d  CCT 42\d\d K$")
        # The file's 81 points drawn; the 36 bands marked; each curve peaks at 1.
        for polyline, group in zip(tree.iter(SVG + "polyline"), (g for g in tree.iter(SVG + "g"))):
            points = polyline.get("points").split()
            self.assertEqual(len(points), 81)
            self.assertEqual(len(list(group.iter(SVG + "circle"))), 36)
            self.assertAlmostEqual(min(float(p.split(",")[1]) for p in points), 60.0, delta=0.1)  # the plot's top

    def test_legends_name_the_file_of_samples_with_the_same_id(self):
        path = os.path.join(self.temporary, "two.svg")
        self.ok("plot", fixture("range_400_700.cgats"), fixture("grid_20nm.cgats"), "-o", path)
        tree = cli_test.ElementTree.parse(path)
        texts = [element.text or "" for element in tree.iter(SVG + "text")]
        self.assertTrue(any(text.startswith("range_400_700.cgats: L* ") for text in texts), texts)
        self.assertTrue(any(text.startswith("grid_20nm.cgats: L* ") for text in texts), texts)
        # Each file's own points: 31 at 400 to 700 nm and 19 at 20 nm; the 36 bands marked for both.
        self.assertEqual([len(p.get("points").split()) for p in tree.iter(SVG + "polyline")], [31, 19])
        self.assertEqual([len(list(g.iter(SVG + "circle"))) for g in tree.iter(SVG + "g")], [36, 36])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--library", required=True)
    options, rest = parser.parse_known_args()
    cli_test.TOOL = os.path.abspath(options.tool)
    cli_test.LIBRARY = os.path.abspath(options.library)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
