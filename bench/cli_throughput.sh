#!/usr/bin/env bash
# Throughput of the command-line tool: `spektrel color FILE` on a file of
# 100,000 reflectance spectra, in spectra per second, for a CGATS file
# (SAMPLE_ID, SPECTRAL_NM380 ... SPECTRAL_NM730, percent) and for the same
# spectra as CSV. The files are generated here, deterministically, and
# removed afterwards; each format is timed three times and the best run
# counts (the others only show how much the machine drifts).
#
#   bench/cli_throughput.sh [SPEKTREL_BINARY] [SPECTRUM_COUNT]
#
# The tool runs as `spektrel color --quiet FILE` (no progress lines), its
# table going to a scratch file.
#
# SPEKTREL_BINARY defaults to build-bench/cli/spektrel (tools/bench.sh builds
# it when the tool's dependencies are present). Not a test: nothing is judged.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)

count=${2:-100000}
case "$count" in
  '' | *[!0-9]* | 0) echo "SPECTRUM_COUNT must be a positive whole number, not '$count'" >&2; exit 2 ;;
esac
. "$repository/bench/tool_run.sh" "${1:-}"

# Smooth reflectances of printed and painted colours, 36 bands 380 ... 730 nm.
python3 - "$workdir" "$count" <<'PYTHON'
import math
import random
import sys

directory, count = sys.argv[1], int(sys.argv[2])
bands = [380 + 10 * i for i in range(36)]
generator = random.Random(20240611)


def spectrum():
    base = 0.02 + 0.1 * generator.random()
    peaks = [(400 + 300 * generator.random(), 25 + 60 * generator.random(),
              0.7 * generator.random()) for _ in range(2)]
    edge = 450 + 200 * generator.random()
    edge_height = 0.6 * generator.random()
    values = []
    for wavelength in bands:
        value = base + edge_height / (1 + math.exp(-(wavelength - edge) / 12))
        for centre, width, height in peaks:
            value += height * math.exp(-((wavelength - centre) / width) ** 2)
        values.append(100 * min(max(value, 0.005), 0.97))
    return values


names = ["SPECTRAL_NM%d" % wavelength for wavelength in bands]
with open(f"{directory}/spectra.cgats", "w", encoding="ascii") as cgats, \
        open(f"{directory}/spectra.csv", "w", encoding="ascii") as csv:
    cgats.write("CGATS.17\n")
    cgats.write('ORIGINATOR\t"spektrel bench/cli_throughput.sh"\n')
    cgats.write(f'DESCRIPTOR\t"{count} synthetic reflectance spectra, percent"\n')
    cgats.write(f"NUMBER_OF_FIELDS\t{len(names) + 1}\n")
    cgats.write("BEGIN_DATA_FORMAT\nSAMPLE_ID\t" + "\t".join(names) + "\nEND_DATA_FORMAT\n")
    cgats.write(f"NUMBER_OF_SETS\t{count}\nBEGIN_DATA\n")
    csv.write("SAMPLE_ID," + ",".join(names) + "\n")
    for sample in range(1, count + 1):
        cells = ["%.3f" % value for value in spectrum()]
        cgats.write(f"{sample}\t" + "\t".join(cells) + "\n")
        csv.write(f"{sample}," + ",".join(cells) + "\n")
    cgats.write("END_DATA\n")
PYTHON

# Seconds since the epoch with nanoseconds.
now() { date +%s.%N; }

echo "spektrel color on $count spectra ($binary)"
for format in cgats csv; do
  file="$workdir/spectra.$format"
  best=""
  runs=()
  for attempt in 1 2 3; do
    start=$(now)
    if ! "$binary" color --quiet "$file" > "$workdir/out.txt" 2> "$workdir/err.txt"; then
      echo "spektrel color failed on the $format file:" >&2
      head -n 20 "$workdir/err.txt" >&2
      exit 1
    fi
    end=$(now)
    seconds=$(python3 -c "print(f'{$end - $start:.3f}')")
    runs+=("$seconds")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $seconds < $best else 1)"; then
      best=$seconds
    fi
  done
  rows=$(grep -c . "$workdir/out.txt" || true)
  rate=$(python3 -c "print(f'{$count / $best:,.0f}')")
  printf '%-6s %9s spectra/s  (best of %s s; %s output lines; file %s bytes)\n' \
    "$format" "$rate" "${runs[*]}" "$rows" "$(wc -c < "$file")"
done
