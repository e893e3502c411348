#!/usr/bin/env python3
"""Tests of `spektrel standards` and of `spektrel qc --library/--record`.

The tool is run as a user runs it on real SQLite files in a folder of the
test's own; what it leaves is looked at with Python's sqlite3. Every refused
library (not ours, newer, damaged, read-only, locked) must give exit status 1
with a message naming the file and how to go on, and keep every byte it had;
two recording runs at once must both arrive whole; a run killed with SIGKILL
must leave the file as it was before or after it.

Run: standards_test.py --tool PATH/spektrel [TestClass ...]
"""

import argparse
import contextlib
import csv
import io
import json
import os
import random
import signal
import sqlite3
import stat
from xml.etree import ElementTree
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
BANDS = [380 + 10 * i for i in range(36)]


def run(*args, env=None, timeout=120):
    """Runs the tool with its default library in the test's folder; the completed process."""
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=timeout, env=env,
                          errors="replace")


def cgats(samples, bands=BANDS):
    """A CGATS.17 file in percent: samples are (id, name, value(nm))."""
    lines = ["CGATS.17", "NUMBER_OF_FIELDS\t%d" % (len(bands) + 2), "BEGIN_DATA_FORMAT",
             "\t".join(["SAMPLE_ID", "SAMPLE_NAME"] + ["SPECTRAL_NM%d" % nm for nm in bands]), "END_DATA_FORMAT",
             "NUMBER_OF_SETS\t%d" % len(samples), "BEGIN_DATA"]
    for sample_id, name, value in samples:
        lines.append("\t".join([sample_id, name] + ["%.4f" % value(nm) for nm in bands]))
    return "\n".join(lines + ["END_DATA", ""])


def grey(level, tilt=0.0):
    return lambda nm: level + tilt * (nm - 380) / 350.0


def write(path, text, mode="w"):
    with open(path, mode) as handle:
        handle.write(text)
    return path


def read_bytes(path):
    with open(path, "rb") as handle:
        return handle.read()


def connect(path):
    """SQLite on a file, closed (and so checkpointed) at the end of the block."""
    return contextlib.closing(sqlite3.connect(path, isolation_level=None))


def count(path, sql):
    with connect(path) as database:
        return database.execute(sql).fetchone()[0]


class Folder(unittest.TestCase):
    """A temporary folder per test, with the tool's default library inside it."""

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="spektrel-standards-")
        self.folder = self._folder.name
        self.library = self.path("standards.db")
        self.standards = write(self.path("standards.cgats"), cgats([
            ("S1", '"Grey 50"', grey(50.0)), ("S2", '"Warm"', grey(40.0, 8.0)), ("S3", '"Dark"', grey(4.0)),
        ]))

    def tearDown(self):
        for root, folders, files in os.walk(self.folder):
            for name in folders + files:
                os.chmod(os.path.join(root, name), 0o700)
        self._folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder, name)

    def tool(self, *args, **kwargs):
        return run(*args, **kwargs)

    def add(self, *args):
        result = self.tool("standards", "add", "--library", self.library, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result


class StandardsCommandTests(Folder):
    def test_add_list_show_remove(self):
        self.add(self.standards, "--tolerance", "de00<=1.0", "--tolerance", "dl=-0.8..0.8", "--illuminant", "D65,a/10")
        listed = json.loads(self.tool("standards", "list", "--library", self.library, "--format", "json").stdout)
        rows = {row["STANDARD_NAME"]: row for row in listed["samples"]}
        self.assertEqual(sorted(rows), ["Dark", "Grey 50", "Warm"])
        self.assertEqual(rows["Warm"]["SOURCE_SAMPLE_ID"], "S2")
        self.assertEqual(rows["Warm"]["TOLERANCES"], "de00<=1.0; dl=-0.8..0.8")
        self.assertEqual(rows["Warm"]["ILLUMINANTS"], "D65/10,A/10")

        shown = json.loads(self.tool("standards", "show", "Warm", "--library", self.library, "--format", "json").stdout)
        self.assertEqual(shown["keywords"]["SOURCE_FILE"], self.standards)
        self.assertEqual(shown["keywords"]["SOURCE_LINE"], "9")
        values = [row["REFLECTANCE"] for row in shown["samples"]]
        self.assertEqual(len(values), 36)
        self.assertAlmostEqual(values[0], 0.40, places=6)
        self.assertAlmostEqual(values[-1], 0.48, places=6)
        people = self.tool("standards", "show", "Warm", "--library", self.library)
        self.assertIn("Tolerances: de00<=1.0; dl=-0.8..0.8", people.stdout)

        removed = self.tool("standards", "remove", "Warm", "--library", self.library)
        self.assertEqual(removed.returncode, 0, removed.stderr)
        missing = self.tool("standards", "show", "Warm", "--library", self.library)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("no standard named 'Warm'", missing.stderr)

    def test_default_library_lies_in_the_users_data_folder(self):
        for variables, expected in [({"XDG_DATA_HOME": self.path("xdg")}, self.path("xdg/spektrel/standards.db")),
                                    ({"HOME": self.path("home")}, self.path("home/.local/share/spektrel/standards.db"))]:
            env = {key: value for key, value in os.environ.items() if key not in ("XDG_DATA_HOME", "HOME")}
            env.update(variables)
            result = self.tool("standards", "add", self.standards, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(os.path.isfile(expected), expected)
            listed = self.tool("standards", "list", "--format", "csv", env=env)
            self.assertEqual(len(list(csv.DictReader(io.StringIO(listed.stdout)))), 3)

    def test_duplicates_are_refused_naming_both(self):
        self.add(self.standards)
        again = self.tool("standards", "add", "--library", self.library, self.standards)
        self.assertEqual(again.returncode, 1)
        self.assertIn("'Grey 50' is already in the library", again.stderr)
        self.assertIn("nothing was added", again.stderr)
        twice = write(self.path("twice.cgats"), cgats([("A", '"New"', grey(10)), ("B", '"New"', grey(20))]))
        result = self.tool("standards", "add", "--library", self.library, twice)
        self.assertEqual(result.returncode, 1)
        self.assertIn("line 9", result.stderr)
        self.assertIn("line 8", result.stderr)
        self.assertEqual(count(self.library, "SELECT count(*) FROM standards"), 3)

    def test_usage_errors_come_before_any_file_is_touched(self):
        for args, part in [(["--tolerance", "de00<="], "de00<="), (["--tolerance", "dz<1"], "dz"),
                           (["--tolerance", "de00@F11<=1"], "F11"), (["--illuminant", "D66"], "D66"),
                           (["--illuminant", "USER"], "USER"), (["--observer", "5"], "5")]:
            result = self.tool("standards", "add", "--library", self.library, self.path("absent.cgats"), *args)
            self.assertEqual(result.returncode, 2, (args, result.stderr))
            self.assertIn(part, result.stderr)
            self.assertFalse(os.path.exists(self.library), args)
        for args in [["export", "--library", self.library], ["export", "X", "--all", "--library", self.library],
                     ["export", "--all", "--format", "table", "--library", self.library],
                     ["list", "--library", self.library, "--format", "xml"]]:
            self.assertEqual(self.tool("standards", *args).returncode, 2, args)

    def test_export_help_names_its_formats_and_default(self):
        help_text = self.tool("standards", "export", "--help").stdout
        self.assertIn("--format TEXT=cgats", help_text)
        self.assertIn("cgats or cxf3", help_text)

    def test_export_reads_back_as_the_same_standards(self):
        wide = write(self.path("wide.cgats"), cgats([("W%d" % i, '"Wide %d"' % i, grey(3.0 + 9 * i, 7.0 / (i + 1)))
                                                      for i in range(4)], bands=list(range(360, 781, 10))))
        self.add(wide, "--tolerance", "de00<=2")
        exported = self.path("exported.cgats")
        result = self.tool("standards", "export", "--all", "--library", self.library, "-o", exported)
        self.assertEqual(result.returncode, 0, result.stderr)
        copy = self.path("copy.db")
        added = self.tool("standards", "add", "--library", copy, exported)
        self.assertEqual(added.returncode, 0, added.stderr)
        for i in range(4):
            name = "Wide %d" % i
            first = self.tool("standards", "show", name, "--library", self.library, "--format", "json").stdout
            second = self.tool("standards", "show", name, "--library", copy, "--format", "json").stdout
            self.assertEqual(json.loads(first)["samples"], json.loads(second)["samples"], name)
            self.assertEqual(json.loads(second)["keywords"]["NATIVE_VALUES"], "43")
            # Each standard goes out under the sample id it came with, not a new number.
            self.assertEqual(json.loads(second)["keywords"]["SOURCE_SAMPLE_ID"], "W%d" % i)
        colors = json.loads(self.tool("color", "--format", "json", exported).stdout)["samples"]
        self.assertEqual([(c["SAMPLE_ID"], c["SAMPLE_NAME"]) for c in colors], [("W%d" % i, "Wide %d" % i) for i in range(4)])
        cxf = self.path("exported.cxf")
        result = self.tool("standards", "export", "--all", "--format", "cxf3", "--library", self.library, "-o", cxf)
        self.assertEqual(result.returncode, 0, result.stderr)
        from_cxf = self.path("from-cxf.db")
        self.assertEqual(self.tool("standards", "add", "--library", from_cxf, cxf).returncode, 0)
        for i in range(4):
            name = "Wide %d" % i
            first = self.tool("standards", "show", name, "--library", self.library, "--format", "json").stdout
            second = self.tool("standards", "show", name, "--library", from_cxf, "--format", "json").stdout
            self.assertEqual(json.loads(first)["samples"], json.loads(second)["samples"], name)
            self.assertEqual(json.loads(second)["keywords"]["SOURCE_FORMAT"], "CxF3")
            self.assertEqual(json.loads(second)["keywords"]["SOURCE_SAMPLE_ID"], "W%d" % i)
        one = self.tool("standards", "export", "Wide 2", "--library", self.library)
        self.assertEqual(one.stdout.count('"Wide 2"'), 1)
        self.assertNotIn("Wide 1", one.stdout)

    def test_hostile_names_stay_data_in_every_output(self):
        names = ['<script>alert(1)</script>', 'say "cheese"', "it's", "Robert'); DROP TABLE standards;--",
                 "a,b;c\tx", "caf\xe9"]
        text = "SAMPLE_ID;SAMPLE_NAME;" + ";".join(str(nm) for nm in BANDS) + "\n"
        for i, name in enumerate(names):
            quoted = '"' + name.replace('"', '""') + '"'
            text += "N%d;%s;" % (i, quoted) + ";".join(["%d" % (20 + 5 * i)] * 36) + "\n"
        hostile = write(self.path("hostile.csv"), text.encode("latin-1"), mode="wb")
        self.add(hostile)
        listed = json.loads(self.tool("standards", "list", "--library", self.library, "--format", "json").stdout)
        stored = sorted(row["STANDARD_NAME"] for row in listed["samples"])
        self.assertEqual(len(stored), 6)
        self.assertIn("caf\ufffd", stored)
        self.assertIn("Robert'); DROP TABLE standards;--", stored)
        rows = list(csv.DictReader(io.StringIO(self.tool("standards", "list", "--library", self.library,
                                                         "--format", "csv").stdout)))
        self.assertEqual(sorted(row["STANDARD_NAME"] for row in rows), stored)
        listed_cgats = self.tool("standards", "list", "--library", self.library, "--format", "cgats").stdout
        data = listed_cgats[listed_cgats.index("BEGIN_DATA\n") + 11:listed_cgats.index("END_DATA\n")]
        self.assertEqual(len(data.splitlines()), 6)
        self.assertNotRegex(listed_cgats, "[\x00-\x08\x0b-\x1f]")
        samples = write(self.path("samples.csv"), text.encode("latin-1"), mode="wb")
        report = self.tool("qc", "--library", self.library, samples, "--format", "html")
        self.assertEqual(report.returncode, 0, report.stderr)
        self.assertNotIn("<script>", report.stdout)
        self.assertIn("&lt;script&gt;", report.stdout)
        for name in stored:
            history = self.tool("standards", "history", name, "--library", self.library, "--format", "json")
            self.assertEqual(history.returncode, 0, (name, history.stderr))
        bad_label = run("qc", "--library", self.library, samples, "--record", "--batch", "tab\there")
        self.assertEqual(bad_label.returncode, 2)
        self.assertEqual(count(self.library, "SELECT count(*) FROM verdicts"), 0)
        # U+FFFE and U+FFFF are UTF-8 text but no XML: the CxF3 export still parses.
        odd = write(self.path("odd.csv"), ("SAMPLE_ID;SAMPLE_NAME;" + ";".join(str(nm) for nm in BANDS) +
                                            "\nO1;red\ufffe;" + ";".join(["40"] * 36) + "\nO2;\uffff;" +
                                            ";".join(["60"] * 36) + "\n").encode("utf-8"), mode="wb")
        self.add(odd)
        exported = self.tool("standards", "export", "--all", "--format", "cxf3", "--library", self.library)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        names = [element.get("Name") for element in ElementTree.fromstring(exported.stdout.encode("utf-8")).iter()
                 if element.tag.endswith("Object")]
        self.assertIn("red\ufffd", names)
        self.assertIn("<script>alert(1)</script>", names)


class LibraryFileTests(Folder):
    """Every library the tool must refuse, refused with exit status 1 and left as it was."""

    def make_library(self):
        self.add(self.standards)
        self.more = write(self.path("more.cgats"), cgats([("M1", '"More"', grey(30.0))]))
        return self.library

    def test_refused_files_are_named_and_unchanged(self):
        def text_file(path):
            write(path, "SAMPLE_ID,380\nA,1\n")

        def other_database(path):
            with connect(path) as database:
                database.execute("CREATE TABLE standards (name TEXT)")

        def newer(path):
            self.library = path
            self.make_library()
            with connect(path) as database:
                database.execute("PRAGMA user_version = 42")

        def damaged(path):
            self.library = path
            self.make_library()
            data = bytearray(read_bytes(path))
            data[16:100] = bytes([0xA5]) * 84
            write(path, bytes(data), mode="wb")

        for make, part in [(text_file, "not an SQLite database"), (other_database, "not a standards library"),
                           (newer, "schema version 42"), (damaged, ".recover")]:
            path = self.path(make.__name__ + ".db")
            make(path)
            before = read_bytes(path)
            for args in [["standards", "list"], ["standards", "add", self.standards],
                         ["qc", self.standards, "--record"]]:
                result = self.tool(*args, "--library", path)
                self.assertEqual(result.returncode, 1, (make.__name__, args, result.stderr))
                self.assertIn(path, result.stderr)
                self.assertIn(part, result.stderr, make.__name__)
                self.assertEqual(read_bytes(path), before, (make.__name__, args))

    def test_a_missing_library_is_not_created_by_reading(self):
        for args in [["standards", "list"], ["standards", "show", "X"], ["qc", self.standards]]:
            result = self.tool(*args, "--library", self.library)
            self.assertEqual(result.returncode, 1, (args, result.stderr))
            self.assertIn("no standards library here yet", result.stderr)
            self.assertFalse(os.path.exists(self.library))

    def test_a_read_only_library_is_read_and_never_changed(self):
        self.make_library()
        os.chmod(self.library, 0o444)
        before = read_bytes(self.library)
        self.assertEqual(self.tool("standards", "list", "--library", self.library).returncode, 0)
        for args in [["standards", "add", self.more], ["standards", "remove", "Dark"],
                     ["qc", self.standards, "--record"]]:
            result = self.tool(*args, "--library", self.library)
            self.assertEqual(result.returncode, 1, (args, result.stderr))
            self.assertIn("write permission", result.stderr)
            self.assertEqual(read_bytes(self.library), before, args)
        recorded = self.tool("qc", self.standards, "--record", "--library", self.library)
        self.assertIn("the results were written, but no verdict was recorded", recorded.stderr)

    def test_a_locked_library_waits_then_gives_up_unchanged(self):
        self.make_library()
        holder = sqlite3.connect(self.library, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            started = time.monotonic()
            result = self.tool("standards", "add", self.more, "--library", self.library,
                               "--wait", "0.3")
            self.assertEqual(result.returncode, 1)
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        self.assertIn("locked by another process", result.stderr)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(count(self.library, "SELECT count(*) FROM standards"), 3)


class RecordTests(Folder):
    def batch(self, name, samples, level=50.0):
        return write(self.path(name), cgats([("P%d" % i, '"Grey 50"', grey(level + (i % 7) * 0.3))
                                             for i in range(samples)]))

    def test_record_gives_history_and_the_trend_chart(self):
        self.add(self.standards, "--tolerance", "de00<=1.0")
        batch = self.batch("batch.cgats", 5)
        for label in ["monday", "tuesday"]:
            result = self.tool("qc", "--library", self.library, batch, "--record", "--batch", label,
                               "--allow-unmatched", "--format", "csv")
            self.assertIn(result.returncode, (0, 5), result.stderr)
            self.assertIn("recorded 5 verdicts", result.stderr)
        history = json.loads(self.tool("standards", "history", "Grey 50", "--library", self.library,
                                       "--format", "json").stdout)["samples"]
        self.assertEqual([row["BATCH"] for row in history], ["monday"] * 5 + ["tuesday"] * 5)
        rows = list(csv.DictReader(io.StringIO(result.stdout)))
        self.assertEqual([float(row["de00"]) for row in rows][:5], [row["DE00"] for row in history[5:]])
        self.assertEqual(history[6]["VERDICT"], rows[1]["VERDICT"])
        report = self.tool("qc", "--library", self.library, "--standard", "Grey 50", batch, "--format", "html")
        self.assertIn(report.returncode, (0, 5), report.stderr)
        self.assertIn('<section id="trend">', report.stdout)
        self.assertEqual(report.stdout.count('<svg class="trend"'), 1)
        self.assertIn("<h3>Grey 50</h3>", report.stdout)
        # Without recorded verdicts there is no trend to draw.
        fresh = self.path("fresh.db")
        self.tool("standards", "add", self.standards, "--library", fresh)
        plain = self.tool("qc", "--library", fresh, "--standard", "Grey 50", batch, "--format", "html")
        self.assertNotIn('<section id="trend">', plain.stdout)
        self.assertEqual(count(self.library, "SELECT count(*) FROM verdicts"), 10)

    def test_standards_carry_their_tolerances_and_illuminants_into_qc(self):
        self.add(self.standards, "--tolerance", "de00<=0.2; de00@A<=0.2", "--illuminant", "D65,A")
        batch = self.batch("batch.cgats", 7)
        result = self.tool("qc", "--library", self.library, batch, "--format", "json", "--allow-unmatched")
        self.assertEqual(result.returncode, 5, result.stderr)
        data = json.loads(result.stdout)
        self.assertIn("de00@A", data["samples"][0])
        for row in data["samples"]:
            expected = "fail" if row["de00"] > 0.2 or row["de00@A"] > 0.2 else "pass"
            self.assertEqual(row["VERDICT"], expected, row)
        self.assertGreater(sum(row["VERDICT"] == "fail" for row in data["samples"]), 3)
        given = self.tool("qc", "--library", self.library, batch, "--tolerance", "de00<=5", "--also", "A")
        self.assertEqual(given.returncode, 0, given.stderr)
        self.assertIn("replace the own tolerances", given.stderr)
        usage = self.tool("qc", "--library", self.library, "--standards", self.standards, batch)
        self.assertEqual(usage.returncode, 2)
        self.assertEqual(self.tool("qc", "--standards", self.standards, batch, "--record").returncode, 2)

    def test_two_recording_runs_at_once_both_arrive_whole(self):
        self.add(self.standards)
        batches = [self.batch("batch%d.cgats" % i, 3000) for i in range(2)]
        runs = [subprocess.Popen([TOOL, "qc", "--library", self.library, "--standard", "Grey 50", batch,
                                  "--record", "--batch", "run%d" % i, "--format", "csv", "-o", batch + ".csv"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                for i, batch in enumerate(batches)]
        for process in runs:
            _, errors = process.communicate(timeout=120)
            self.assertEqual(process.returncode, 0, errors)
        self.assertEqual(count(self.library, "SELECT count(*) FROM verdicts"), 6000)
        self.assertEqual(count(self.library, "SELECT count(DISTINCT batch) FROM verdicts"), 2)
        self.assertEqual(count(self.library, "PRAGMA integrity_check"), "ok")

    def test_a_killed_run_leaves_the_library_as_before_or_after(self):
        self.add(self.standards)
        samples = 20000
        batch = self.batch("big.cgats", samples)
        command = [TOOL, "qc", "--library", self.library, "--standard", "Grey 50", batch, "--record",
                   "--format", "csv", "-o", self.path("out.csv")]
        started = time.monotonic()
        subprocess.run(command, check=True, capture_output=True, timeout=120)
        duration = time.monotonic() - started
        # Kills spread over the second half of a run and a little past it,
        # where the verdicts are written.
        random.seed(25)
        for attempt in range(8):
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(duration * (0.5 + random.random() * 0.6))
            process.send_signal(signal.SIGKILL)
            process.wait()
            total = count(self.library, "SELECT count(*) FROM verdicts")
            self.assertEqual(total % samples, 0, attempt)
            self.assertEqual(count(self.library, "PRAGMA integrity_check"), "ok")
            self.assertEqual(count(self.library, "SELECT count(*) FROM verdict_values WHERE verdict_id NOT IN "
                                                 "(SELECT id FROM verdicts)"), 0)
        # And adding standards, killed the same way.
        many = write(self.path("many.cgats"), cgats([("M%d" % i, '"Many %d"' % i, grey(30)) for i in range(20000)]))
        for attempt in range(4):
            process = subprocess.Popen([TOOL, "standards", "add", many, "--library", self.library],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.2 + 0.25 * attempt)
            process.send_signal(signal.SIGKILL)
            process.wait()
            self.assertIn(count(self.library, "SELECT count(*) FROM standards"), (3, 20003), attempt)
            with connect(self.library) as database:
                database.execute("DELETE FROM standards WHERE name LIKE 'Many %'")


def main():
    global TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    options, rest = parser.parse_known_args()
    TOOL = os.path.abspath(options.tool)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
