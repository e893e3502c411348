#!/usr/bin/env python3
"""Measures the figures of the F12 note with the built library and compares them
with the interface description (src/interface/interface.json, "notes"/"f12"),
the one place the header, the binding and the docs quote them from.

The white points are the X, Y, Z of the perfect diffuser (1.0 at every band)
as _SpectrumToColor gives them: under the built-in F12 (id 13), and under CIE
F12 registered as the user illuminant from data/cie/fluorescent_5nm.csv (380
to 780 nm, zero below), for both observers, rounded to two decimals.

Usage (with the library built):
  SPEKTREL_LIBRARY=build/libspektrel.so tools/measure_f12_note.py [--check]
"""

import argparse
import csv
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "python"))


def cie_f12_power():
    """The 97 values of CIE F12 at 300, 305, ..., 780 nm, zero below 380 nm."""
    with (ROOT / "data" / "cie" / "fluorescent_5nm.csv").open(newline="", encoding="ascii") as handle:
        rows = {int(row["nm"]): float(row["F12"]) for row in csv.DictReader(handle)}
    return [rows.get(300 + 5 * k, 0.0) for k in range(97)]


def white_point_text(xyz):
    return "%.2f, %.0f, %.2f" % (xyz.X, xyz.Y, xyz.Z)


def measure():
    import spektrel
    white = [1.0] * 36
    figures = {"white_point_2": white_point_text(spektrel.spectrum_to_color(white, "xyz", "F12", 2)),
               "white_point_10": white_point_text(spektrel.spectrum_to_color(white, "xyz", "F12", 10))}
    spektrel.register_user_illuminant(cie_f12_power())
    figures["registered_cie_white_point_2"] = white_point_text(spektrel.spectrum_to_color(white, "xyz", "USER", 2))
    figures["registered_cie_white_point_10"] = white_point_text(spektrel.spectrum_to_color(white, "xyz", "USER", 10))
    return figures


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when the description quotes other figures")
    arguments = parser.parse_args(argv)
    note = json.loads((ROOT / "src" / "interface" / "interface.json").read_text(encoding="utf-8"))["notes"]["f12"]
    figures = measure()
    differ = False
    for name, value in figures.items():
        flag = "" if note.get(name) == value else "   (the description says %s)" % note.get(name)
        differ |= bool(flag)
        print("%-30s %s%s" % (name, value, flag))
    return 1 if arguments.check and differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
