#!/usr/bin/env bash
# Memory of `spektrel qc --record` against the number of samples. A QC run
# of N samples against 40 standards of a standards library, with --record
# and beside the peer without it (the same run, the same library), for
# N = 20,000 and 100,000, with the peak resident set size of every run
# (wait4 of that child alone). The verdicts of a recording wait in SQLite's
# temporary tables of the run's connection, on disk, and go into the library
# in one transaction at the end, so that recording should add nothing that
# grows with the batch. The figure is the recording run's growth beyond the
# peer's between the two counts, against what keeping the verdicts in memory
# would take at the least: 80,000 verdicts x (9 values x 8 bytes + their
# sample ids), near 0 when nothing is kept per verdict.
#
#   bench/standards_record_memory.sh [SPEKTREL_BINARY]
#
# SPEKTREL_BINARY defaults to build-bench/cli/spektrel. The files are
# generated here, deterministically, and removed afterwards. Not a test.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$repository/build-bench/cli/spektrel}
if [ ! -x "$binary" ]; then
  echo "no spektrel binary at '$binary'; build it first (cmake --build build-bench --target spektrel_cli)" >&2
  exit 2
fi
workdir=$(mktemp -d)
trap 'rm -rf -- "$workdir"' EXIT

python3 - "$workdir" "$binary" <<'PYTHON'
import math
import os
import random
import subprocess
import sys
import time

directory, binary = sys.argv[1], sys.argv[2]
bands = [380 + 10 * i for i in range(36)]
generator = random.Random(20270101)
standards = []
for s in range(40):
    centre, width = 400 + 300 * generator.random(), 30 + 60 * generator.random()
    height, base = 0.7 * generator.random(), 0.05 + 0.2 * generator.random()
    standards.append([min(0.97, base + height * math.exp(-((w - centre) / width) ** 2)) for w in bands])


def cgats(path, count, row):
    """Written line by line, so that this process stays small for the children it starts. A
    standard is named by its id (the library names standards so); samples match it by id."""
    with open(path, "w", encoding="ascii") as out:
        out.write("CGATS.17\nNUMBER_OF_FIELDS 38\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME "
                  + " ".join("SPECTRAL_NM%d" % w for w in bands) + "\nEND_DATA_FORMAT\n")
        out.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % count)
        for i in range(count):
            identifier, name, values = row(i)
            out.write('%s "%s" %s\n' % (identifier, name, " ".join("%.3f" % (100 * v) for v in values)))
        out.write("END_DATA\n")


def peak_kib(arguments):
    """Peak RSS of one run, and its wall time; its messages go to a file, read on a failure."""
    started = time.monotonic()
    with open(directory + "/messages.txt", "w+b") as messages:
        child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=messages)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) not in (0, 5):
            messages.seek(0)
            sys.exit(messages.read().decode(errors="replace"))
    return usage.ru_maxrss, time.monotonic() - started


cgats(directory + "/standards.cgats", len(standards), lambda s: ("S%02d" % s, "S%02d" % s, standards[s]))
library = directory + "/standards.db"
subprocess.run([binary, "standards", "add", "--quiet", "--library", library, directory + "/standards.cgats",
                "--tolerance", "de00<=1.0"], check=True)
peaks, times = {}, {}
for count in (20000, 100000):
    samples = directory + "/samples.cgats"
    cgats(samples, count, lambda i: ("S%02d" % (i % 40), "batch %d" % i,
                                     [v * (1 + 0.02 * (generator.random() - 0.5)) for v in standards[i % 40]]))
    base = [binary, "qc", "--quiet", "--library", library, samples, "--format", "csv", "-o", directory + "/out.csv"]
    peaks[("plain", count)], times[("plain", count)] = peak_kib(base)
    peaks[("record", count)], times[("record", count)] = peak_kib(base + ["--record", "--batch", "b%d" % count])
for run in ("record", "plain"):
    print("qc %-8s peak RSS: %6.1f MiB at 20,000 samples, %6.1f MiB at 100,000 (%.1f s, %.1f s)"
          % ("--record" if run == "record" else "", peaks[(run, 20000)] / 1024, peaks[(run, 100000)] / 1024,
             times[(run, 20000)], times[(run, 100000)]))
growth = (peaks[("record", 100000)] - peaks[("record", 20000)]) - (peaks[("plain", 100000)] - peaks[("plain", 20000)])
limit = 80000 * (9 * 8 + 8) / 1024
print("--record grows %.1f MiB beyond the run without it; verdicts kept in memory would take at least %.1f MiB; "
      "ratio %.2f" % (growth / 1024, limit / 1024, growth / limit))
PYTHON
