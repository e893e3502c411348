#!/usr/bin/env python3
"""The QC report in a real browser: headless Chromium loads it, prints it.

Checks that the page loads with no console message (no blocked resource,
no parse trouble), that the DOM as Chromium built it holds one row per
sample with the verdicts and counts of the JSON run, that a screenshot is
not blank, and that printing gives a paginated PDF whose pages pdftoppm
rasterises to something other than white.

Run: qc_browser_test.py --tool PATH/spektrel [--chromium PATH]
Exits 77 (skipped) when Chromium or pdftoppm is missing.
"""

import argparse
import glob
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
TOOL = None
CHROMIUM = None
SKIPPED = 77


def chromium(profile, *args):
    """Runs headless Chromium with a fresh profile and nothing reaching out."""
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
             "--enable-logging=stderr", "--v=0"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return subprocess.run([CHROMIUM, *flags, *args], capture_output=True, text=True, timeout=180, errors="replace")


class PairRows(html.parser.HTMLParser):
    """Rows of the pair table and the count cells of a serialised DOM."""

    def __init__(self):
        super().__init__()
        self.verdicts, self.counts, self.count_id = [], {}, None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "tr" and "pair" in (attributes.get("class") or "").split():
            self.verdicts.append(attributes.get("data-verdict"))
        if tag == "td" and (attributes.get("id") or "").startswith("count-"):
            self.count_id = attributes["id"][len("count-"):]

    def handle_data(self, data):
        if self.count_id is not None:
            self.counts[self.count_id] = int(data)
            self.count_id = None


def png_pixels_vary(path):
    """Whether a PNG (8-bit, no interlace) holds more than one colour."""
    with open(path, "rb") as handle:
        data = handle.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, idat, width, height, channels = 8, b"", 0, 0, 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
            assert depth == 8
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for row in range(height):
        filter_type = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 255
            elif filter_type == 2:
                line[i] = (line[i] + up) & 255
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif filter_type == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        for x in range(0, stride, channels * 7):
            colours.add(bytes(line[x:x + min(3, channels)]))
        if len(colours) > 8:
            return True
        previous = line
    return len(colours) > 8


class BrowserTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="spektrel-qc-browser-")
        cls.report = os.path.join(cls.folder, "report.html")
        arguments = ["qc", "--standards", os.path.join(FIXTURES, "standards.cgats"),
                     os.path.join(FIXTURES, "batch.cgats"), "--allow-unmatched", "--also", "A",
                     "--tolerance", "de00<=1.0", "--tolerance", "dl=-0.8..0.8", "--warn", "0.8"]
        written = subprocess.run([TOOL, *arguments, "--format", "html", "-o", cls.report], capture_output=True, text=True)
        assert written.returncode == 5, written.stderr
        listed = subprocess.run([TOOL, *arguments, "--format", "json"], capture_output=True, text=True)
        cls.expected = json.loads(listed.stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def profile(self):
        return tempfile.mkdtemp(dir=self.folder)

    def test_page_loads_without_console_messages_and_holds_every_sample(self):
        result = chromium(self.profile(), "--dump-dom", "file://" + self.report)
        self.assertEqual(result.returncode, 0, result.stderr)
        console = [line for line in result.stderr.splitlines() if "CONSOLE" in line or "Refused to" in line]
        self.assertEqual(console, [])
        rows = PairRows()
        rows.feed(result.stdout)
        expected = [row["VERDICT"] for row in self.expected["samples"]]
        self.assertEqual(sorted(rows.verdicts), sorted(expected))
        self.assertEqual(rows.verdicts[0], "fail")
        counts = self.expected["counts"]
        self.assertEqual(rows.counts, {"samples": counts["SAMPLES"], "pass": counts["PASS"], "warn": counts["WARN"],
                                       "fail": counts["FAIL"], "unmatched": counts["UNMATCHED"],
                                       "errors": counts["ERRORS"], "black": counts["BLACK"]})

    def test_screenshot_is_not_blank(self):
        shot = os.path.join(self.folder, "shot.png")
        result = chromium(self.profile(), "--window-size=1280,1600", "--screenshot=" + shot, "file://" + self.report)
        self.assertTrue(os.path.exists(shot), result.stderr)
        self.assertTrue(png_pixels_vary(shot))

    def test_printing_gives_paginated_pages_with_content(self):
        pdf = os.path.join(self.folder, "report.pdf")
        result = chromium(self.profile(), "--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + self.report)
        self.assertTrue(os.path.exists(pdf), result.stderr)
        prefix = os.path.join(self.folder, "page")
        subprocess.run(["pdftoppm", "-r", "20", "-png", pdf, prefix], check=True, timeout=120)
        pages = sorted(glob.glob(prefix + "*.png"))
        self.assertGreaterEqual(len(pages), 2)
        self.assertTrue(png_pixels_vary(pages[0]))


def main():
    global TOOL, CHROMIUM
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or shutil.which("chromium-browser"))
    options, rest = parser.parse_known_args()
    TOOL = os.path.abspath(options.tool)
    CHROMIUM = options.chromium
    if not CHROMIUM or not shutil.which("pdftoppm"):
        print("skipped: headless Chromium (Debian chromium) and pdftoppm (poppler-utils) are needed")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
