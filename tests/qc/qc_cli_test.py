#!/usr/bin/env python3
"""Tests of `spektrel qc`: a batch against its standards as a QC engineer runs it.

The fixtures are written as measurement software writes them (CGATS with
SAMPLE_ID, SAMPLE_NAME and SPECTRAL_NM columns in percent). The CIELAB of
every spectrum is taken from `spektrel color`, and the differences, verdicts
and statistics are then worked out here, from those CIELAB values, with
formulas written for this test, and compared with what `qc` reports.

Run: qc_cli_test.py --tool PATH/spektrel [TestClass ...]
"""

import argparse
import csv
import io
import json
import math
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
TOOL = None

STANDARDS = os.path.join(FIXTURES, "standards.cgats")
BATCH = os.path.join(FIXTURES, "batch.cgats")
SINGLE = os.path.join(FIXTURES, "single_standard.cgats")
DUPLICATES = os.path.join(FIXTURES, "duplicate_standards.cgats")
STANDARDS_LAB = os.path.join(FIXTURES, "standards_lab.cgats")  # the CIELAB of STANDARDS, D65/10, to 4 decimals
BATCH_LAB = os.path.join(FIXTURES, "batch_lab.cgats")
# STANDARDS_LAB as a spreadsheet exports it: semicolons, decimal commas, headings with the observer
STANDARDS_LAB_CSV = os.path.join(FIXTURES, "standards_lab.csv")


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=120, errors="replace")


def lab_of(path, *options):
    """CIELAB per sample of a file, by `spektrel color` (the library's own conversion)."""
    result = run("color", "--format", "json", *options, path)
    assert result.returncode == 0, result.stderr
    return [(s["SAMPLE_ID"], (s["LAB_L"], s["LAB_A"], s["LAB_B"])) for s in json.loads(result.stdout)["samples"]]


def lch(lab):
    L, a, b = lab
    if L <= 0:
        return 0.0, 0.0
    return math.hypot(a, b), (math.degrees(math.atan2(b, a)) % 360.0 if (a or b) else 0.0)


def chroma_hue(sample, standard):
    cs, hs = lch(sample)
    cr, hr = lch(standard)
    dc = cs - cr
    dh = math.sqrt(abs((sample[1] - standard[1]) ** 2 + (sample[2] - standard[2]) ** 2 - dc * dc))
    return dc, (-dh if (hs - hr) % 360.0 > 180.0 else dh)


def ciede2000(sample, standard):
    (L1, a1, b1), (L2, a2, b2) = sample, standard
    cbar = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(cbar ** 7 / (cbar ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if (a1p or b1) else 0.0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if (a2p or b2) else 0.0
    dhp = h1p - h2p
    dhp = dhp - 360 if dhp > 180 else dhp + 360 if dhp < -180 else dhp
    dHp = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dhp / 2))
    lbar, cbarp = (L1 + L2) / 2, (c1p + c2p) / 2
    hbar = (h1p + h2p) / 2 if abs(h1p - h2p) <= 180 else ((h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2)
    t = (1 - 0.17 * math.cos(math.radians(hbar - 30)) + 0.24 * math.cos(math.radians(2 * hbar))
         + 0.32 * math.cos(math.radians(3 * hbar + 6)) - 0.20 * math.cos(math.radians(4 * hbar - 63)))
    sl = 1 + 0.015 * (lbar - 50) ** 2 / math.sqrt(20 + (lbar - 50) ** 2)
    sc, sh = 1 + 0.045 * cbarp, 1 + 0.015 * cbarp * t
    rt = -math.sin(math.radians(60 * math.exp(-((hbar - 275) / 25) ** 2))) * 2 * math.sqrt(cbarp ** 7 / (cbarp ** 7 + 25 ** 7))
    x, y, z = (L1 - L2) / sl, (c1p - c2p) / sc, dHp / sh
    return math.sqrt(x * x + y * y + z * z + rt * y * z)


def percentile(values, p):
    values = sorted(values)
    rank = p * (len(values) - 1)
    low = int(math.floor(rank))
    high = min(low + 1, len(values) - 1)
    return values[low] + (rank - low) * (values[high] - values[low])


class QcTestCase(unittest.TestCase):
    def assertClose(self, actual, expected, what):
        self.assertLessEqual(abs(actual - expected), 2e-4 * max(1.0, abs(expected)), "%s: %r against %r" % (what, actual, expected))

    def qc(self, *args, status=None):
        result = run("qc", *args)
        if status is not None:
            self.assertEqual(result.returncode, status, result.stderr)
        return result


class AgreementTests(QcTestCase):
    """Differences, verdicts and statistics against this test's own computation."""

    TOLERANCES = ("de00<=1.0", "dl=-0.8..0.8")

    def test_verdicts_differences_and_statistics(self):
        result = self.qc("--standards", STANDARDS, BATCH, "--format", "json", "--warn", "0.8", "--allow-unmatched",
                         *[arg for t in self.TOLERANCES for arg in ("--tolerance", t)], status=5)
        report = json.loads(result.stdout)
        standards = dict(lab_of(STANDARDS))
        samples = lab_of(BATCH)
        self.assertEqual(len(report["samples"]), len(samples))
        de00s, verdicts = [], {"pass": 0, "warn": 0, "fail": 0, "unmatched": 0}
        for row, (sample_id, lab) in zip(report["samples"], samples):
            self.assertEqual(row["SAMPLE_ID"], sample_id)
            if sample_id not in standards:
                self.assertEqual(row["VERDICT"], "unmatched")
                self.assertIsNone(row["de00"])
                verdicts["unmatched"] += 1
                continue
            standard = standards[sample_id]
            self.assertEqual(row["STANDARD_ID"], sample_id)
            de00 = ciede2000(lab, standard)
            dl = lab[0] - standard[0]
            dc, dh = chroma_hue(lab, standard)
            self.assertClose(row["de00"], de00, sample_id + " de00")
            self.assertClose(row["de"], math.dist(lab, standard), sample_id + " de")
            self.assertClose(row["dl"], dl, sample_id + " dl")
            self.assertClose(row["dc"], dc, sample_id + " dc")
            self.assertClose(row["dh"], dh, sample_id + " dh")
            if de00 > 1.0:
                verdict, bound = "fail", "de00<=1"
            elif abs(dl) > 0.8:
                verdict, bound = "fail", "dl=-0.8..0.8"
            elif de00 > 0.8:
                verdict, bound = "warn", "de00<=1"
            elif abs(dl) > 0.64:
                verdict, bound = "warn", "dl=-0.8..0.8"
            else:
                verdict, bound = "pass", None
            self.assertEqual((row["VERDICT"], row["FAILED_BOUND"]), (verdict, bound), sample_id)
            verdicts[verdict] += 1
            de00s.append(de00)
        self.assertGreater(verdicts["fail"], 0)
        self.assertGreater(verdicts["pass"], 0)
        counts = report["counts"]
        self.assertEqual((counts["SAMPLES"], counts["PASS"], counts["WARN"], counts["FAIL"], counts["UNMATCHED"]),
                         (len(samples), verdicts["pass"], verdicts["warn"], verdicts["fail"], verdicts["unmatched"]))
        stats = {s["COLUMN"]: s for s in report["statistics"]}["de00"]
        mean = sum(de00s) / len(de00s)
        self.assertEqual(stats["COUNT"], len(de00s))
        self.assertClose(stats["MEAN"], mean, "mean")
        self.assertClose(stats["STDDEV"], math.sqrt(sum((v - mean) ** 2 for v in de00s) / (len(de00s) - 1)), "s.d.")
        self.assertClose(stats["MEDIAN"], percentile(de00s, 0.5), "median")
        self.assertClose(stats["P90"], percentile(de00s, 0.9), "p90")
        self.assertClose(stats["P95"], percentile(de00s, 0.95), "p95")
        self.assertClose(stats["MAX"], max(de00s), "max")
        self.assertEqual(stats["FAILS"], sum(1 for v in de00s if v > 1.0))
        self.assertNotIn("unused_standards", report)  # every standard has its sample

    def test_unused_standards_are_listed_by_name(self):
        result = self.qc("--standards", STANDARDS, SINGLE, "--format", "json", "--allow-unmatched", status=0)
        report = json.loads(result.stdout)
        unused = [(row["STANDARD_ID"], row["STANDARD_NAME"]) for row in report["unused_standards"]]
        self.assertEqual(unused, [(i, n) for i, n in [("1001", "ivory 01"), ("1002", "sand 02"), ("1003", "slate blue"),
                                                      ("1004", "leaf"), ("1005", "signal red"), ("1006", "graphite")]])
        self.assertEqual(report["counts"]["UNUSED_STANDARDS"], 6)
        self.assertIn("6 standards without a sample: 1001 (ivory 01), 1002 (sand 02)", result.stderr)

    def test_a_tolerance_under_another_illuminant_decides_with_it(self):
        standards = dict(lab_of(STANDARDS, "--illuminant", "A"))
        samples = lab_of(BATCH, "--illuminant", "A")
        result = self.qc("--standards", STANDARDS, BATCH, "--format", "json", "--also", "A", "--allow-unmatched",
                         "--tolerance", "de00@A<=0.5")
        report = json.loads(result.stdout)
        for row, (sample_id, lab) in zip(report["samples"], samples):
            if sample_id not in standards:
                continue
            de00 = ciede2000(lab, standards[sample_id])
            self.assertClose(row["de00@A"], de00, sample_id)
            self.assertEqual(row["VERDICT"], "fail" if de00 > 0.5 else "pass", sample_id)
        self.assertEqual(result.returncode, 5 if any(r["VERDICT"] == "fail" for r in report["samples"]) else 0)

    def test_one_spectrum_is_the_standard_of_every_sample(self):
        report = json.loads(self.qc("--standards", SINGLE, BATCH, "--format", "json", status=0).stdout)
        standard = lab_of(SINGLE)[0][1]
        for row, (sample_id, lab) in zip(report["samples"], lab_of(BATCH)):
            self.assertEqual(row["STANDARD_ID"], "ref")
            self.assertClose(row["de00"], ciede2000(lab, standard), sample_id)


class ExitStatusTests(QcTestCase):
    def test_exit_status_per_outcome(self):
        cases = [
            # arguments, exit status, text in stderr
            (["--standards", STANDARDS, BATCH, "--tolerance", "de00<=5", "--allow-unmatched"], 0, "without a standard"),
            (["--standards", STANDARDS, BATCH, "--tolerance", "de00<=1", "--allow-unmatched"], 5, ""),
            (["--standards", STANDARDS, BATCH, "--tolerance", "de00<=5"], 1, "'9999'"),
            (["--standards", STANDARDS, BATCH, "--standard", "1001", "--tolerance", "de00<=100"], 0, ""),
            (["--standards", STANDARDS, BATCH, "--standard", "4242"], 2, "'4242'"),
            (["--standards", DUPLICATES, BATCH, "--allow-unmatched"], 1, "line 13"),
            (["--standards", DUPLICATES, BATCH, "--standard", "1002"], 0, ""),
        ]
        for arguments, status, text in cases:
            with self.subTest(arguments=" ".join(arguments)):
                result = self.qc(*arguments, "--format", "csv", status=status)
                self.assertIn(text, result.stderr)
        # Both lines of a duplicate id are named.
        result = self.qc("--standards", DUPLICATES, BATCH)
        self.assertRegex(result.stderr, r"'1001'.*line 13.*line 15")

    def test_usage_errors_come_before_any_file_is_read(self):
        missing = os.path.join(FIXTURES, "no-such-file.cgats")
        cases = [
            (["--tolerance", "de00<=x"], "de00<=x"),
            (["--tolerance", "dq<=1"], "dq"),
            (["--tolerance", "de00@F2<=1"], "F2"),
            (["--tolerance", "dl=1..-1"], "dl=1..-1"),
            (["--also", "D75"], "D75"),
            (["--columns", "de00,bogus"], "bogus"),
            (["--warn", "1.5"], "--warn"),
            (["--format", "pdf"], "pdf"),
            (["--cmc", "2:0"], "--cmc"),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=" ".join(arguments)):
                result = self.qc("--standards", missing, missing, *arguments, status=2)
                self.assertIn(text, result.stderr)
                self.assertNotIn("no-such-file", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_exit_status_five_is_documented_in_help(self):
        self.assertIn("5 the results were written and at least one sample failed", run("qc", "--help").stdout)

    def test_help_gives_the_warn_zone_no_default(self):
        warn = [line for line in run("qc", "--help").stdout.splitlines() if "--warn" in line]
        self.assertEqual(len(warn), 1)
        self.assertIn("--warn FRACTION", warn[0])
        self.assertIn("without --warn no pass is 'warn'", warn[0])
        self.assertNotIn("(0.8)", warn[0])


class OutputTests(QcTestCase):
    HOSTILE = "slate <b>blue</b> 'roll' 2 & more"

    def test_names_are_escaped_in_every_format(self):
        base = ["--standards", STANDARDS, BATCH, "--allow-unmatched", "--tolerance", "de00<=1"]
        rows = json.loads(self.qc(*base, "--format", "json").stdout)["samples"]
        names = [row["SAMPLE_NAME"] for row in rows]
        self.assertIn(self.HOSTILE, names)
        self.assertIn("stray s\ufffdmple", names)
        csv_names = [row["SAMPLE_NAME"] for row in csv.DictReader(io.StringIO(self.qc(*base, "--format", "csv").stdout))]
        self.assertEqual(csv_names, names)
        cgats = self.qc(*base, "--format", "cgats").stdout
        data = cgats.split("BEGIN_DATA\n")[1].split("END_DATA")[0].splitlines()
        self.assertEqual([shlex.split(line)[1] for line in data], names)
        self.assertEqual(cgats.count("BEGIN_DATA\n"), 3)  # the pairs, the statistics, the counts
        page = self.qc(*base, "--format", "html").stdout
        self.assertNotIn("<b>blue</b>", page)
        self.assertIn("slate &lt;b&gt;blue&lt;/b&gt; &apos;roll&apos; 2 &amp; more", page)

    def test_html_report_is_self_contained_with_a_row_per_sample(self):
        page = self.qc("--standards", STANDARDS, BATCH, "--allow-unmatched", "--tolerance", "de00<=1",
                       "--tolerance", "dl=-0.8..0.8", "--format", "html", status=5).stdout
        self.assertTrue(page.startswith("<!DOCTYPE html>"))
        self.assertNotIn("<script", page)
        self.assertIsNone(re.search(r"(src|href)=\"(https?:)?//", page))
        verdicts = re.findall(r'<tr class="pair verdict-(\w+)"', page)
        self.assertEqual(len(verdicts), 9)
        order = {"fail": 0, "error": 1, "unmatched": 2, "warn": 3, "pass": 4}
        self.assertEqual(verdicts, sorted(verdicts, key=order.get))  # fails first
        self.assertIn('<td id="count-fail">%d</td>' % verdicts.count("fail"), page)
        self.assertIn('class="contour"', page)
        self.assertIn("stroke-dasharray=\"4 3\"", page)  # the standard's curve dashed

    def test_no_partial_output_file_is_left(self):
        with tempfile.TemporaryDirectory() as folder:
            broken = os.path.join(folder, "broken.cgats")
            with open(BATCH, encoding="utf-8", errors="replace") as source:
                text = source.read()
            with open(broken, "w", encoding="utf-8") as target:
                target.write(text.replace("END_DATA\n", "1007\t\"cut\"\t12.0\tabc\nEND_DATA\n"))
            for fmt in ("json", "html"):
                output = os.path.join(folder, "report." + fmt)
                result = self.qc("--standards", STANDARDS, broken, "--format", fmt, "-o", output, status=1)
                self.assertIn("broken.cgats", result.stderr)
                self.assertFalse(os.path.exists(output), fmt)
            result = self.qc("--standards", STANDARDS, BATCH, "--format", "json", "-o", STANDARDS)
            self.assertNotEqual(result.returncode, 0)

    def test_cgats_results_write_absent_texts_as_empty_strings_and_read_back(self):
        with tempfile.TemporaryDirectory() as folder:
            written = os.path.join(folder, "results.cgats")
            first = self.qc("--standards", STANDARDS, BATCH, "--tolerance", "de00<=1", "--allow-unmatched",
                            "--format", "cgats", "-o", written, status=5)
            with open(written, encoding="utf-8") as source:
                text = source.read()
            fields = text.split("BEGIN_DATA_FORMAT\n")[1].split("\nEND_DATA_FORMAT")[0].split("\t")
            rows = [shlex.split(line) for line in text.split("BEGIN_DATA\n")[1].split("END_DATA")[0].splitlines()]
            for row in rows:
                self.assertEqual(len(row), len(fields), row)
                cells = dict(zip(fields, row))
                for key in ("VERDICT", "FAILED_BOUND", "NOTE", "STANDARD_ID"):
                    self.assertNotEqual(cells[key], "NaN", row)
                if cells["VERDICT"] == "pass":
                    self.assertEqual(cells["FAILED_BOUND"], "")
            self.assertIn('"pass"\t""\t""\n', text)
            self.assertIn('"unmatched"\t""\t""\n', text)
            self.assertIn("NaN", text)  # the unmatched sample's differences stay NaN
            # The tool's own CGATS reader takes the file back: its CIELAB are the samples again.
            again = json.loads(self.qc("--standards", STANDARDS, written, "--tolerance", "de00<=1", "--allow-unmatched",
                                       "--format", "json", status=5).stdout)["samples"]
            earlier = [dict(zip(fields, row)) for row in rows]
            self.assertEqual([(r["SAMPLE_ID"], r["VERDICT"]) for r in again],
                             [(r["SAMPLE_ID"], r["VERDICT"]) for r in earlier])
            for row, before in zip(again, earlier):
                if row["de00"] is not None:
                    self.assertClose(row["de00"], float(before["de00"]), row["SAMPLE_ID"])

    def test_black_samples_are_flagged_by_name(self):
        with tempfile.TemporaryDirectory() as folder:
            black = os.path.join(folder, "black.cgats")
            with open(SINGLE, encoding="utf-8") as source:
                text = source.read()
            zeros = "\t".join(["0.00"] * 36)
            lines = text.splitlines()
            data = lines.index("BEGIN_DATA") + 1
            lines[data] = "K1\t\"jet black\"\t" + zeros
            with open(black, "w", encoding="utf-8") as target:
                target.write("\n".join(lines) + "\n")
            result = self.qc("--standards", SINGLE, black, "--format", "json", "--scale", "percent")
            self.assertIn("'K1'", result.stderr)
            self.assertIn("black", result.stderr)
            row = json.loads(result.stdout)["samples"][0]
            self.assertIn("black sample", row["NOTE"])
            self.assertEqual(json.loads(result.stdout)["counts"]["BLACK"], 1)


class CielabTests(QcTestCase):
    """Standards and samples given as CIELAB (LAB_L, LAB_A, LAB_B), as QC software exports them."""

    def test_cielab_standards_give_the_differences_of_their_spectra(self):
        spectral = json.loads(self.qc("--standards", STANDARDS, BATCH, "--format", "json", "--allow-unmatched",
                                      "--tolerance", "de00<=1.0").stdout)
        lab = json.loads(self.qc("--standards", STANDARDS_LAB, BATCH, "--format", "json", "--allow-unmatched",
                                 "--tolerance", "de00<=1.0").stdout)
        self.assertEqual(len(lab["samples"]), len(spectral["samples"]))
        for by_lab, by_spectrum in zip(lab["samples"], spectral["samples"]):
            self.assertEqual((by_lab["SAMPLE_ID"], by_lab["STANDARD_ID"], by_lab["VERDICT"]),
                             (by_spectrum["SAMPLE_ID"], by_spectrum["STANDARD_ID"], by_spectrum["VERDICT"]))
            for column in ("de", "de00", "dl", "dc", "dh"):
                if by_spectrum[column] is None:
                    self.assertIsNone(by_lab[column])
                else:  # the file's CIELAB is rounded to 4 decimals
                    self.assertLessEqual(abs(by_lab[column] - by_spectrum[column]), 2e-4, by_lab["SAMPLE_ID"])
        self.assertEqual(lab["counts"], spectral["counts"])

    def test_cielab_standards_from_csv_are_those_of_cgats(self):
        arguments = ("--format", "json", "--allow-unmatched", "--tolerance", "de00<=1.0")
        by_cgats = json.loads(self.qc("--standards", STANDARDS_LAB, BATCH, *arguments, status=5).stdout)
        by_csv = json.loads(self.qc("--standards", STANDARDS_LAB_CSV, BATCH, *arguments, status=5).stdout)
        self.assertEqual(len(by_csv["samples"]), len(by_cgats["samples"]))
        for csv_row, cgats_row in zip(by_csv["samples"], by_cgats["samples"]):
            self.assertEqual({k: v for k, v in csv_row.items() if k != "STANDARD_FILE"},
                             {k: v for k, v in cgats_row.items() if k != "STANDARD_FILE"})
        self.assertEqual(by_csv["counts"], by_cgats["counts"])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "standards.csv")
            with open(path, "w", encoding="utf-8") as target:
                target.write("SAMPLE_ID,SAMPLE_NAME,L*,a*,b*\n1001,ivory,94.75,1.15,3.82\n1002,sand,84.97,n/a,10.03\n")
            result = self.qc("--standards", path, BATCH, "--allow-unmatched", status=1)
            self.assertIn(path + ": line 3, sample '1002': a* 'n/a' (column 4) is not a finite number", result.stderr)

    def test_cielab_samples_against_cielab_standards(self):
        result = self.qc("--standards", STANDARDS_LAB, BATCH_LAB, "--format", "json", "--tolerance", "de00<=1.0",
                         status=5)
        standards = {}
        with open(STANDARDS_LAB, encoding="utf-8") as source:
            for line in source.read().split("BEGIN_DATA\n")[1].split("END_DATA")[0].splitlines():
                sid, name, L, a, b = shlex.split(line)
                standards[sid] = standards[name] = (float(L), float(a), float(b))
        rows = json.loads(result.stdout)["samples"]
        expected = [("1001", "1001", "", (94.1, 1.4, 3.5)), ("P-77", "1003", "matched by name", (53.9, 3.4, -29.1)),
                    ("1005", "1005", "", (40.3756, 36.4927, 21.531))]
        self.assertEqual(len(rows), len(expected))
        for row, (sample_id, standard_id, note, lab) in zip(rows, expected):
            self.assertEqual((row["SAMPLE_ID"], row["STANDARD_ID"]), (sample_id, standard_id))
            self.assertEqual(row["NOTE"] or "", note)
            de00 = ciede2000(lab, standards[standard_id])
            self.assertClose(row["de00"], de00, sample_id)
            self.assertEqual(row["VERDICT"], "fail" if de00 > 1.0 else "pass", sample_id)

    def test_what_needs_spectra_against_a_cielab_side(self):
        cases = [
            # standards, samples, arguments, exit status, text in stderr or the notes
            (STANDARDS_LAB, BATCH, ["--also", "A"], 0, "no de00@A, mi@A: they need the spectra of sample and standard, "
                                                       "and the standard '1001' is given as CIELAB"),
            (STANDARDS_LAB, BATCH, ["--also", "A", "--tolerance", "de00@A<=2"], 1,
             "sample '1001' ('ivory 01 roll 1'), line 13: the tolerance de00@A<=2 cannot be judged"),
            (STANDARDS, BATCH_LAB, ["--also", "A", "--tolerance", "mi@A<=1"], 1, "the sample is given as CIELAB"),
            (STANDARDS_LAB, BATCH_LAB, ["--also", "A", "--tolerance", "de00<=5"], 0, "sample and standard are given as CIELAB"),
        ]
        for standards, samples, arguments, status, text in cases:
            with self.subTest(arguments=" ".join(arguments)):
                result = self.qc("--standards", standards, samples, "--format", "csv", "--allow-unmatched", *arguments,
                                 status=status)
                self.assertIn(text, result.stderr + result.stdout)

    def test_a_cielab_pair_has_no_curves_in_the_report(self):
        result = self.qc("--standards", STANDARDS_LAB, BATCH, "--format", "html", "--allow-unmatched", status=0)
        self.assertNotIn("stroke-dasharray=\"4 3\"", result.stdout)
        spectral = self.qc("--standards", STANDARDS, BATCH, "--format", "html", "--allow-unmatched", status=0)
        self.assertIn("stroke-dasharray=\"4 3\"", spectral.stdout)

    def test_faults_of_a_cielab_file_name_file_line_and_sample(self):
        header = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        cases = [
            # data lines and what follows, text in stderr
            ("S1 \"one\" 50 1 2\nS2 \"two\" 50 x 2\nEND_DATA\n", "line 7, sample 'S2': LAB_A 'x' is not a finite number"),
            ("S1 \"one\" 50 1 2\nS2 \"two\" 50 1e40 2\nEND_DATA\n", "line 7, sample 'S2': LAB_A '1e40' is out of range"),
            ("S1 \"one\" 50 1 2\nS2 \"two\" 50\nEND_DATA\n", "line 8, sample set 2: the set has 3 values, the data format 5 fields"),
            ("S1 \"one\" 50 1 2\n", "line 6: the data section has no END_DATA"),
            ("S1 \"one 50 1 2\nEND_DATA\n", "line 6: unterminated quoted string"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for data, text in cases:
                with self.subTest(text=text):
                    path = os.path.join(folder, "lab.cgats")
                    with open(path, "w", encoding="utf-8") as target:
                        target.write(header + data)
                    for arguments in (["--standards", path, BATCH], ["--standards", STANDARDS_LAB, path]):
                        result = self.qc(*arguments, "--allow-unmatched", status=1)
                        self.assertIn(path + ": " + text, result.stderr)


def main():
    global TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    options, rest = parser.parse_known_args()
    TOOL = os.path.abspath(options.tool)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
