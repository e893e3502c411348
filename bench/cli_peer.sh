#!/usr/bin/env bash
# The command-line tool against ArgyllCMS spec2cie on the same spectra, and
# the tool's peak memory on a file of a million spectra.
#
#   bench/cli_peer.sh [SPEKTREL_BINARY] [SPECTRUM_COUNT] [MEMORY_SPECTRUM_COUNT]
#
# Throughput (SPECTRUM_COUNT, default 200,000 spectra, D65 and the 10°
# observer): `spektrel color FILE --format csv -o lab.csv` on a CSV, a
# CGATS and an ArgyllCMS .ti3 file of the same spectra, on all cores and on
# one, against `spec2cie -i D65 -o 1964_10 spectra.ti3 out.ti3`, each timed
# three times in this one run (the best counts); the ratio is the tool's
# time over spec2cie's. A check compares the XYZ of both on every spectrum
# (spec2cie's CIELAB is relative to D50, as ICC profiles want it, so its XYZ
# is what the two share).
#
# Memory (MEMORY_SPECTRUM_COUNT, default 1,000,000 spectra): the peak
# resident set size (/usr/bin/time -v) of the tool reading CSV, CGATS and
# .ti3 and writing CSV, JSON and CGATS.
#
# SPEKTREL_BINARY defaults to build-bench/cli/spektrel (tools/bench.sh builds
# it). Installs what it needs (argyll for spec2cie, time) through
# tools/install-deps.sh. Not a test: nothing is judged.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)

count=${2:-200000}
memory_count=${3:-1000000}
for number in "$count" "$memory_count"; do
  case "$number" in
    '' | *[!0-9]* | 0) echo "spectrum counts must be positive whole numbers, not '$number'" >&2; exit 2 ;;
  esac
done
. "$repository/bench/tool_run.sh" "${1:-}"
"$repository/tools/install-deps.sh" argyll time python3

python3 - "$binary" "$workdir" "$count" "$memory_count" <<'PYTHON'
import math
import os
import random
import re
import subprocess
import sys
import time

binary, directory, count, memory_count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
bands = [380 + 10 * i for i in range(36)]


def spectra(number):
    """Smooth reflectances of printed and painted colours in percent, always the same for a count."""
    generator = random.Random(20241224)
    for _ in range(number):
        base = 0.02 + 0.1 * generator.random()
        peaks = [(400 + 300 * generator.random(), 25 + 60 * generator.random(), 0.7 * generator.random())
                 for _ in range(2)]
        edge, edge_height = 450 + 200 * generator.random(), 0.6 * generator.random()
        values = []
        for wavelength in bands:
            value = base + edge_height / (1 + math.exp(-(wavelength - edge) / 12))
            for centre, width, height in peaks:
                value += height * math.exp(-((wavelength - centre) / width) ** 2)
            values.append("%.3f" % (100 * min(max(value, 0.005), 0.97)))
        yield values


def write_files(prefix, number):
    """The same spectra as CSV, as CGATS.17 and as an ArgyllCMS chartread .ti3 (SPECTRAL_NORM 100)."""
    with open(prefix + ".csv", "w") as csv, open(prefix + ".cgats", "w") as cgats, open(prefix + ".ti3", "w") as ti3:
        csv.write("SAMPLE_ID," + ",".join("SPECTRAL_NM%d" % nm for nm in bands) + "\n")
        cgats.write("CGATS.17\nORIGINATOR\t\"bench/cli_peer.sh\"\nNUMBER_OF_FIELDS\t37\nBEGIN_DATA_FORMAT\n"
                    "SAMPLE_ID\t" + "\t".join("SPECTRAL_NM%d" % nm for nm in bands) + "\nEND_DATA_FORMAT\n"
                    "NUMBER_OF_SETS\t%d\nBEGIN_DATA\n" % number)
        ti3.write('CTI3\n\nDESCRIPTOR "Argyll Calibration Target chart information 3"\n\nORIGINATOR "Argyll chartread"\n\n'
                  'CREATED "Thu Dec 24 10:00:00 2026"\nKEYWORD "DEVICE_CLASS"\nDEVICE_CLASS "OUTPUT"\n'
                  'KEYWORD "INSTRUMENT_TYPE_SPECTRAL"\nINSTRUMENT_TYPE_SPECTRAL "YES"\nCOLOR_REP "RGB_XYZ"\n'
                  'KEYWORD "SPECTRAL_BANDS"\nSPECTRAL_BANDS "36"\nKEYWORD "SPECTRAL_START_NM"\n'
                  'SPECTRAL_START_NM "380.000000"\nKEYWORD "SPECTRAL_END_NM"\nSPECTRAL_END_NM "730.000000"\n'
                  'KEYWORD "SPECTRAL_NORM"\nSPECTRAL_NORM "100.000000"\n\nNUMBER_OF_FIELDS 43\nBEGIN_DATA_FORMAT\n'
                  'SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z ' + " ".join("SPEC_%d" % nm for nm in bands) +
                  ' \nEND_DATA_FORMAT\n\nNUMBER_OF_SETS %d\nBEGIN_DATA\n' % number)
        for sample, values in enumerate(spectra(number), start=1):
            csv.write("%d," % sample + ",".join(values) + "\n")
            cgats.write("%d\t" % sample + "\t".join(values) + "\n")
            ti3.write("%d 50.0 50.0 50.0 50.0 50.0 50.0 " % sample + " ".join(values) + " \n")
        cgats.write("END_DATA\n")
        ti3.write("END_DATA\n")


def best_of_three(command):
    """The shortest wall-clock time of three runs, and all three."""
    times = []
    for _ in range(3):
        start = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if result.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr.decode(errors="replace")[:2000]))
    return min(times), times


def peak_memory_mb(command):
    """Peak resident set size of a run in MB (10^6 bytes), from /usr/bin/time -v. Exit status 1 is
    accepted: index reports every sample that is not near white, and computes the rest all the same."""
    result = subprocess.run(["/usr/bin/time", "-v", *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    if result.returncode not in (0, 1) or "Maximum resident" not in result.stderr:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr[:2000]))
    kilobytes = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    return kilobytes * 1024 / 1e6


def ti3_xyz(path):
    """XYZ_X, XYZ_Y, XYZ_Z of every set of spec2cie's output, in order."""
    with open(path) as handle:
        text = handle.read()
    fields = text[text.index("BEGIN_DATA_FORMAT") + 17:text.index("END_DATA_FORMAT")].split()
    at = [fields.index(key) for key in ("XYZ_X", "XYZ_Y", "XYZ_Z")]
    rows = text[text.index("\nBEGIN_DATA\n") + 12:text.rindex("END_DATA")].split("\n")
    return [tuple(float(row.split()[i]) for i in at) for row in rows if row.strip()]


def csv_xyz(path):
    with open(path) as handle:
        header = handle.readline().rstrip("\r\n").split(",")
        at = [header.index(key) for key in ("XYZ_X", "XYZ_Y", "XYZ_Z")]
        return [tuple(float(cells[i]) for i in at) for cells in (line.rstrip("\r\n").split(",") for line in handle)]


prefix = os.path.join(directory, "spectra")
write_files(prefix, count)
lab_csv, spec2cie_out = os.path.join(directory, "lab.csv"), os.path.join(directory, "out.ti3")
print("spektrel %s against spec2cie -i D65 -o 1964_10, %d spectra, D65/10°, best of three runs" % (binary, count))
print("cores on this machine: %d" % os.cpu_count())
peer, peer_runs = best_of_three(["spec2cie", "-i", "D65", "-o", "1964_10", prefix + ".ti3", spec2cie_out])
print("%-44s %7.3f s  %9.0f spectra/s  (runs %s)" % ("spec2cie spectra.ti3 -> out.ti3", peer, count / peer,
                                                      " ".join("%.3f" % t for t in peer_runs)))
for extension in ("csv", "cgats", "ti3"):
    for threads in ("0", "1"):
        command = [binary, "color", prefix + "." + extension, "--format", "csv", "-o", lab_csv, "-q",
                   "--threads", threads]
        seconds, runs = best_of_three(command)
        label = "spektrel spectra.%s -> CSV, --threads %s" % (extension, threads)
        print("%-44s %7.3f s  %9.0f spectra/s  ratio %.3f  (runs %s)" % (
            label, seconds, count / seconds, seconds / peer, " ".join("%.3f" % t for t in runs)))

# The two compute XYZ from the same spectra with their own tables; they should agree closely.
xyz_csv = os.path.join(directory, "xyz.csv")
subprocess.run([binary, "color", prefix + ".ti3", "--space", "xyz", "--format", "csv", "-o", xyz_csv, "-q"], check=True)
ours, theirs = csv_xyz(xyz_csv), ti3_xyz(spec2cie_out)
assert len(ours) == len(theirs) == count, (len(ours), len(theirs))
differences = sorted(max(abs(a - b) for a, b in zip(mine, peer)) for mine, peer in zip(ours, theirs))
print("XYZ of spektrel against spec2cie (Y = 100 for white): median largest |dX|,|dY|,|dZ| %.3f, worst %.3f" % (
    differences[len(differences) // 2], differences[-1]))

write_files(prefix, memory_count)
print("\npeak memory of spektrel color on %d spectra (file sizes: csv %.0f MB, cgats %.0f MB, ti3 %.0f MB)" % (
    memory_count, *(os.path.getsize(prefix + "." + e) / 1e6 for e in ("csv", "cgats", "ti3"))))
for extension in ("csv", "cgats", "ti3"):
    for output_format in ("csv", "json", "cgats"):
        command = [binary, "color", prefix + "." + extension, "--space", "lab", "--format", output_format,
                   "-o", os.path.join(directory, "out." + output_format), "-q"]
        print("%-44s %7.1f MB" % ("spectra.%s -> %s" % (extension, output_format), peak_memory_mb(command)))
for command in (["index", prefix + ".cgats"], ["density", prefix + ".cgats"],
                ["delta-e", "--reference", "50,0,0", prefix + ".cgats"]):
    print("%-44s %7.1f MB" % ("%s spectra.cgats -> csv" % command[0],
                              peak_memory_mb([binary, *command, "--format", "csv", "-o", lab_csv, "-q"])))
PYTHON
