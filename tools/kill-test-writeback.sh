#!/usr/bin/env bash
# Kill test of the tool's file replacements: runs many writes and kills each
# at a random moment of its run, then checks that the file is always exactly
# the old content or the new one, with its mode unchanged, that SIGTERM and
# SIGINT leave no temporary file (the handler removes it), and that no file
# but the ones a kill may leave (".NAME.spektrel-update-XXXXXX") stays.
#
# What is written (third argument):
#   records  `spektrel measure --update-calibration` (the default); every
#            temporary left behind must be named by the next run (a warning
#            "left behind by an update ... that was killed");
#   python   the Python binding's Calibration.save() over the same host layer;
#            the kills fall within the save, after the import;
#   output   `spektrel color FILE --format csv -o OUT` on SPECTRA spectra
#            (fourth argument, default 20000; 1000000 for the full run).
# Both ways of making the new file are run: the unnamed O_TMPFILE (the usual
# way on Linux, where only the instant between its naming and the rename can
# leave a file behind) and the named temporary of systems without it (the
# test-only builds spektrel-named-temporaries and
# libspektrel_host_named_temporaries, which make them).
#
# Not part of the default test suite: it takes a minute or two.
# Usage: tools/kill-test-writeback.sh [KILLS_PER_WAY (default 300)] [BUILD_DIR (default build)]
#                                     [records|python|output] [SPECTRA]
# Exit status 0 when every check held, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-300}
# Absolute from here on (a relative BUILD_DIR is taken from the top of the source tree).
build=$(realpath -m "${2:-build}")
subject=${3:-records}
spectra=${4:-20000}
tool="$build/cli/spektrel"
named_tool="$build/cli/spektrel-named-temporaries"
named_host="$build/host/libspektrel_host_named_temporaries.so"
if [ ! -x "$tool" ] || [ ! -x "$named_tool" ] || [ ! -f "$named_host" ]; then
  tools/install-deps.sh
  # The cache options of the default preset, in the build directory asked for.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" --target spektrel_cli spektrel_cli_named_temporaries spektrel_host_named_temporaries \
    -j "$(nproc)"
fi
# On the disk of the build, not in a RAM file system, so that fsync costs what it costs.
work=$(mktemp -d "$build/kill-test-writeback.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$tool" "$kills" "$work" "$named_tool" "$named_host" "$subject" "$spectra" "$PWD/python" <<'EOF'
import hashlib, os, random, re, signal, stat, subprocess, sys, time

tool, named_tool, named_host = (os.path.abspath(sys.argv[i]) for i in (1, 4, 5))
kills, work, subject, spectra, package = int(sys.argv[2]), sys.argv[3], sys.argv[6], int(sys.argv[7]), sys.argv[8]
records = os.path.join(work, "records")
subprocess.run([tool, "demo", "--write-records", records, "-q"], check=True, capture_output=True)
library = os.path.join(os.path.dirname(os.path.dirname(tool)), "libspektrel.so")
MARK = ".spektrel-update-"

# Saves the record in argv[2] to argv[1], after saying that the import is done.
PYTHON_SAVE = """
import sys
sys.path.insert(0, sys.argv[3])
import spektrel
with open(sys.argv[2], "rb") as handle:
    record = spektrel.Calibration.from_bytes(handle.read())
print("ready", flush=True)
record.save(sys.argv[1])
"""


def digest(path):
    hashed = hashlib.sha256()
    with open(path, "rb") as handle:
        for block in iter(lambda: handle.read(1 << 20), b""):
            hashed.update(block)
    return hashed.hexdigest()


if subject == "records":
    target = os.path.join(records, "calibration.rec")
    update = ["measure", "--instrument", os.path.join(records, "instrument.rec"), "--calibration", target,
              "--raw", os.path.join(records, "raw-03-red-ink.rec"), "--format", "csv", "--update-calibration"]
    ways = [("unnamed temporary", [tool] + update, None), ("named temporary", [named_tool] + update, None)]
    old = digest(target)
    with open(target, "rb") as handle:
        old_bytes = handle.read()
    subprocess.run([tool] + update, check=True, capture_output=True)
    new = digest(target)

    def restore():
        with open(target, "wb") as handle:
            handle.write(old_bytes)
elif subject == "python":
    target = os.path.join(records, "calibration.rec")
    with open(target, "rb") as handle:
        old_bytes = handle.read()
    new_file = os.path.join(work, "new.rec")
    subprocess.run([tool, "measure", "--instrument", os.path.join(records, "instrument.rec"), "--calibration", target,
                    "--raw", os.path.join(records, "raw-03-red-ink.rec"), "--update-calibration", "-q",
                    "-o", os.path.join(work, "results.csv")], check=True, capture_output=True)
    os.rename(target, new_file)
    new = digest(new_file)
    save = [sys.executable, "-c", PYTHON_SAVE, target, new_file, package]
    ways = [("unnamed temporary", save, {}), ("named temporary", save, {"SPEKTREL_HOST_LIBRARY": named_host})]

    def restore():
        with open(target, "wb") as handle:
            handle.write(old_bytes)
    restore()
    old = digest(target)
else:
    source = os.path.join(work, "spectra.csv")
    row = ",".join("%.2f" % (20 + 0.5 * band) for band in range(36))
    with open(source, "w") as handle:
        handle.write("SAMPLE_ID,SAMPLE_NAME," + ",".join(str(380 + 10 * band) for band in range(36)) + "\n")
        for number in range(spectra):
            handle.write("%d,sample %d,%s\n" % (number, number, row))
    target = os.path.join(work, "results.csv")
    write = ["color", source, "--format", "csv", "-o", target]
    ways = [("unnamed temporary", [tool] + write, None), ("named temporary", [named_tool] + write, None)]
    subprocess.run([tool] + write, check=True, capture_output=True)
    new = digest(target)
    subprocess.run([tool] + write + ["--illuminant", "A"], check=True, capture_output=True)
    old = digest(target)
    old_copy = os.path.join(work, "old.csv")
    subprocess.run(["cp", target, old_copy], check=True)
    print("%d spectra; the results file is %.1f MB" % (spectra, os.path.getsize(target) / 1e6))

    def restore():
        subprocess.run(["cp", old_copy, target], check=True)
assert old != new
directory = os.path.dirname(target)
os.chmod(target, 0o640)
present_at_start = sorted(os.listdir(directory))


def start(command, extra_env):
    """Starts one write; for Python, returns once the import is done."""
    env = dict(os.environ, SPEKTREL_LIBRARY=library, PYTHONDONTWRITEBYTECODE="1", **(extra_env or {}))
    if extra_env is None:
        return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    process.stdout.readline()
    return process


def run_length(command, extra_env):
    durations = []
    for _ in range(11):
        restore()
        process = start(command, extra_env)
        started = time.monotonic()
        process.wait()
        durations.append(time.monotonic() - started)
    return sorted(durations)[len(durations) // 2]


failures = []
random.seed(int(os.environ.get("KILL_TEST_SEED", "17")))


def round_of(way, command, extra_env, length, signal_number, count):
    figures = {"old": 0, "new": 0, "finished": 0, "left": 0, "reported": 0}
    for attempt in range(count):
        restore()
        process = start(command, extra_env)
        time.sleep(random.uniform(0.0, 1.2 * length))
        if process.poll() is None:
            process.send_signal(signal_number)
        status = process.wait()
        if process.stdout:
            process.stdout.close()
        if status == 0:
            figures["finished"] += 1
        elif status != -signal_number:
            failures.append("%s %s #%d: exit status %d" % (way, signal_number, attempt, status))
        content = digest(target)
        if content == old:
            figures["old"] += 1
        elif content == new:
            figures["new"] += 1
        else:
            failures.append("%s #%d: the file is neither the old nor the new content (%d bytes)"
                            % (way, attempt, os.path.getsize(target)))
        if stat.S_IMODE(os.stat(target).st_mode) != 0o640:
            failures.append("%s #%d: mode changed" % (way, attempt))
        present = sorted(os.listdir(directory))
        mark = "." + os.path.basename(target) + MARK
        left = [name for name in present if name.startswith(mark)]
        strangers = [name for name in present if name not in present_at_start and name not in left]
        if strangers:
            failures.append("%s #%d: files that no run reports: %s" % (way, attempt, strangers))
        if left:
            figures["left"] += len(left)
            if signal_number != signal.SIGKILL:
                failures.append("%s #%d: %s left a temporary file: %s" % (way, attempt, signal_number, left))
            if subject != "output":
                # The next run of the tool must name every one of them.
                check = subprocess.run([tool] + update[:-1] if subject == "records" else
                                       [tool, "measure", "--instrument", os.path.join(records, "instrument.rec"),
                                        "--calibration", target, "--raw", os.path.join(records, "raw-03-red-ink.rec")],
                                       capture_output=True, text=True)
                reported = re.findall(r"^spektrel: warning: (\S+): left behind by an update", check.stderr, re.M)
                wanted = [os.path.join(directory, name) for name in left]
                if sorted(reported) != wanted:
                    failures.append("%s #%d: left %s, the next run reported %s" % (way, attempt, wanted, reported))
                figures["reported"] += len(reported)
            for name in left:
                os.unlink(os.path.join(directory, name))
    print("%-17s %-7s %4d runs: %4d killed with the old content, %4d killed or finished with the new one "
          "(%d finished), %3d temporaries left, %3d of them reported by the next run"
          % (way, signal.Signals(signal_number).name, count, figures["old"], figures["new"], figures["finished"],
             figures["left"], figures["reported"]))


started = time.monotonic()
for way, command, extra_env in ways:
    length = run_length(command, extra_env)
    print("%s: one write takes %.1f ms (median of 11); kills fall at 0 to %.1f ms"
          % (way, 1e3 * length, 1.2e3 * length))
    round_of(way, command, extra_env, length, signal.SIGKILL, kills)
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        round_of(way, command, extra_env, length, signal_number, max(kills // 3, 1))
print("%.0f s in all" % (time.monotonic() - started))

if failures:
    print("FAILED:")
    for failure in failures:
        print("  " + failure)
    sys.exit(1)
print("every check held")
EOF
