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
. "$repository/bench/tool_run.sh" "${1:-}"

python3 - "$workdir" "$binary" "$repository/bench" <<'PYTHON'
import subprocess
import sys

sys.path.insert(0, sys.argv[3])
from qc_fixture import peak_kib, standards_and_generator, write_cgats, write_samples

directory, binary = sys.argv[1], sys.argv[2]
standards, generator = standards_and_generator()

write_cgats(directory + "/standards.cgats", len(standards), lambda s: ("S%02d" % s, "S%02d" % s, standards[s]))
library = directory + "/standards.db"
subprocess.run([binary, "standards", "add", "--quiet", "--library", library, directory + "/standards.cgats",
                "--tolerance", "de00<=1.0"], check=True)
peaks, times = {}, {}
for count in (20000, 100000):
    samples = directory + "/samples.cgats"
    write_samples(samples, count, standards, generator)
    base = [binary, "qc", "--quiet", "--library", library, samples, "--format", "csv", "-o", directory + "/out.csv"]
    peaks[("plain", count)], times[("plain", count)] = peak_kib(base, directory)
    peaks[("record", count)], times[("record", count)] = peak_kib(base + ["--record", "--batch", "b%d" % count], directory)
for run in ("record", "plain"):
    print("qc %-8s peak RSS: %6.1f MiB at 20,000 samples, %6.1f MiB at 100,000 (%.1f s, %.1f s)"
          % ("--record" if run == "record" else "", peaks[(run, 20000)] / 1024, peaks[(run, 100000)] / 1024,
             times[(run, 20000)], times[(run, 100000)]))
growth = (peaks[("record", 100000)] - peaks[("record", 20000)]) - (peaks[("plain", 100000)] - peaks[("plain", 20000)])
limit = 80000 * (9 * 8 + 8) / 1024
print("--record grows %.1f MiB beyond the run without it; verdicts kept in memory would take at least %.1f MiB; "
      "ratio %.2f" % (growth / 1024, limit / 1024, growth / limit))
PYTHON
