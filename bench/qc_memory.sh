#!/usr/bin/env bash
# Memory of a QC run against the number of samples. `spektrel qc --format
# csv -o FILE` of N samples against 40 standards, for N = 20,000 and
# 100,000, beside the peer `spektrel delta-e` on the same files (the tool's
# streaming command, whose reading and writing qc shares), with the peak
# resident set size of every run (getrusage of that child alone). Both N are
# above the chunk of 16,384 samples, so the working buffers are the same
# size in both runs. What qc keeps per sample is the statistics: 4 bytes per
# column. The figure is qc's growth beyond delta-e's between the two runs,
# divided by that arithmetic limit (80,000 samples x columns x 4 bytes): near
# 1 means the statistics are all that grows with the sample count.
#
#   bench/qc_memory.sh [SPEKTREL_BINARY]
#
# SPEKTREL_BINARY defaults to build-bench/cli/spektrel. The files are
# generated here, deterministically, and removed afterwards. Not a test.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
. "$repository/bench/tool_run.sh" "${1:-}"

python3 - "$workdir" "$binary" "$repository/bench" <<'PYTHON'
import sys

sys.path.insert(0, sys.argv[3])
from qc_fixture import peak_kib, standards_and_generator, write_cgats, write_samples

directory, binary = sys.argv[1], sys.argv[2]
standards, generator = standards_and_generator()

write_cgats(directory + "/standards.cgats", len(standards), lambda s: ("S%02d" % s, "batch %d" % s, standards[s]))
peaks = {}
for count in (20000, 100000):
    samples = directory + "/samples.cgats"
    write_samples(samples, count, standards, generator)
    output = directory + "/out.csv"
    peaks[("qc", count)] = peak_kib([binary, "qc", "--quiet", "--standards", directory + "/standards.cgats", samples,
                                     "--tolerance", "de00<=1.0", "--format", "csv", "-o", output], directory)[0]
    with open(output, encoding="utf-8") as handle:
        header = handle.readline().strip().split(",")
    columns = header.index("VERDICT") - header.index("LAB_B") - 1
    peaks[("delta-e", count)] = peak_kib([binary, "delta-e", "--quiet", "--reference", directory + "/standards.cgats",
                                          samples, "--format", "csv", "-o", output], directory)[0]
for command in ("qc", "delta-e"):
    print("%-8s peak RSS: %7.1f MiB at 20,000 samples, %7.1f MiB at 100,000"
          % (command, peaks[(command, 20000)] / 1024, peaks[(command, 100000)] / 1024))
growth = (peaks[("qc", 100000)] - peaks[("qc", 20000)]) - (peaks[("delta-e", 100000)] - peaks[("delta-e", 20000)])
limit = 80000 * columns * 4 / 1024
print("qc's growth beyond delta-e's: %.1f MiB; the statistics of %d columns: %.1f MiB; ratio %.2f"
      % (growth / 1024, columns, limit / 1024, growth / limit))
PYTHON
