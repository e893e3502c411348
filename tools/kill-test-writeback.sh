#!/usr/bin/env bash
# Kill test of `spektrel measure --update-calibration`: runs many updates and
# kills each at a random moment of its run, then checks that
#   - the calibration file is always exactly the old record or the new one,
#     with its mode unchanged;
#   - every temporary file left behind is named by the next run (a warning
#     "left behind by an update ... that was killed"), and no other file is
#     left at all;
#   - SIGTERM and SIGINT leave no temporary file (the tool's handler removes it).
# Both ways of making the new file are run: the unnamed O_TMPFILE (the usual
# way on Linux, where only the instant between its naming and the rename can
# leave a file behind) and the named temporary of systems without it (the
# test-only build of the tool, spektrel-named-temporaries, that makes them).
#
# Not part of the default test suite: it takes a minute or two.
# Usage: tools/kill-test-writeback.sh [KILLS_PER_WAY (default 300)] [BUILD_DIR (default build)]
# Exit status 0 when every check held, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-300}
# Absolute from here on (a relative BUILD_DIR is taken from the top of the source tree).
build=$(realpath -m "${2:-build}")
tool="$build/cli/spektrel"
named_tool="$build/cli/spektrel-named-temporaries"
if [ ! -x "$tool" ] || [ ! -x "$named_tool" ]; then
  tools/install-deps.sh
  # The cache options of the default preset, in the build directory asked for.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" --target spektrel_cli spektrel_cli_named_temporaries -j "$(nproc)"
fi
# On the disk of the build, not in a RAM file system, so that fsync costs what it costs.
work=$(mktemp -d "$build/kill-test-writeback.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$tool" "$kills" "$work" "$named_tool" <<'EOF'
import os, random, re, signal, stat, subprocess, sys, time

tool, kills, work, named_tool = os.path.abspath(sys.argv[1]), int(sys.argv[2]), sys.argv[3], os.path.abspath(sys.argv[4])
records = os.path.join(work, "records")
subprocess.run([tool, "demo", "--write-records", records, "-q"], check=True, capture_output=True)
calibration = os.path.join(records, "calibration.rec")
names = sorted(os.listdir(records))
MARK = ".calibration.rec.spektrel-update-"
update = ["TOOL", "measure", "--instrument", os.path.join(records, "instrument.rec"), "--calibration", calibration,
          "--raw", os.path.join(records, "raw-03-red-ink.rec"), "--format", "csv", "--update-calibration"]

with open(calibration, "rb") as handle:
    old = handle.read()
os.chmod(calibration, 0o640)


def restore():
    with open(calibration, "wb") as handle:
        handle.write(old)


def command(way_tool, arguments=None):
    return [way_tool] + (arguments or update)[1:]


def run_once(way_tool):
    started = time.monotonic()
    subprocess.run(command(way_tool), check=True, capture_output=True)
    return time.monotonic() - started


subprocess.run(command(tool), check=True, capture_output=True)
with open(calibration, "rb") as handle:
    new = handle.read()
assert new != old
restore()
# The length of a whole run, so that the kills fall anywhere in it, and a little after.
durations = sorted(run_once(tool) for _ in range(21))
run_length = durations[len(durations) // 2]
print("one update takes %.1f ms (median of 21); kills fall at 0 to %.1f ms" % (1e3 * run_length, 1.2e3 * run_length))

failures = []
random.seed(int(os.environ.get("KILL_TEST_SEED", "17")))


def round_of(way, way_tool, signal_number, count):
    figures = {"old": 0, "new": 0, "finished": 0, "left": 0, "reported": 0}
    for attempt in range(count):
        restore()
        process = subprocess.Popen(command(way_tool), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.0, 1.2 * run_length))
        if process.poll() is None:
            process.send_signal(signal_number)
        status = process.wait()
        if status == 0:
            figures["finished"] += 1
        elif status != -signal_number:
            failures.append("%s %s #%d: exit status %d" % (way, signal_number, attempt, status))
        with open(calibration, "rb") as handle:
            content = handle.read()
        if content == old:
            figures["old"] += 1
        elif content == new:
            figures["new"] += 1
        else:
            failures.append("%s #%d: the calibration is neither the old nor the new record (%d bytes)"
                            % (way, attempt, len(content)))
        if stat.S_IMODE(os.stat(calibration).st_mode) != 0o640:
            failures.append("%s #%d: mode changed" % (way, attempt))
        present = sorted(os.listdir(records))
        left = [name for name in present if name.startswith(MARK)]
        strangers = [name for name in present if name not in names and name not in left]
        if strangers:
            failures.append("%s #%d: files that no run reports: %s" % (way, attempt, strangers))
        if left:
            figures["left"] += len(left)
            if signal_number != signal.SIGKILL:
                failures.append("%s #%d: %s left a temporary file: %s" % (way, attempt, signal_number, left))
            # The next run must name every one of them.
            check = subprocess.run(command(tool, update[:-1]), capture_output=True, text=True)
            reported = re.findall(r"^spektrel: warning: (\S+): left behind by an update", check.stderr, re.M)
            wanted = [os.path.join(records, name) for name in left]
            if sorted(reported) != wanted:
                failures.append("%s #%d: left %s, the next run reported %s" % (way, attempt, wanted, reported))
            figures["reported"] += len(reported)
            for name in left:
                os.unlink(os.path.join(records, name))
    print("%-17s %-7s %4d runs: %4d killed with the old record, %4d killed or finished with the new one "
          "(%d finished), %3d temporaries left, %3d of them reported by the next run"
          % (way, signal.Signals(signal_number).name, count, figures["old"], figures["new"], figures["finished"],
             figures["left"], figures["reported"]))


for way, way_tool in (("unnamed temporary", tool), ("named temporary", named_tool)):
    round_of(way, way_tool, signal.SIGKILL, kills)
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        round_of(way, way_tool, signal_number, max(kills // 3, 1))

if failures:
    print("FAILED:")
    for failure in failures:
        print("  " + failure)
    sys.exit(1)
print("every check held")
EOF
