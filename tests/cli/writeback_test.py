#!/usr/bin/env python3
"""Tests of the calibration write-back of `spektrel measure --update-calibration`.

Every case checks that no data is lost: the calibration file holds the old
record or the new one (never anything else, never a changed owner or mode),
the results are where they were asked for, no temporary file stays behind,
and the message says what happened. The records are the demo instrument's,
written by `spektrel demo --write-records`; the new record is the one a plain
update in a scratch copy gives.

The same cases are run against the Python binding's Calibration.save(),
which replaces the file through the same host layer (PythonWriteBackTests).

Run: writeback_test.py --tool PATH/spektrel --named-tool PATH/spektrel-named-temporaries
     --library PATH/libspektrel.so --named-host PATH/libspektrel_host_named_temporaries.so [TestClass ...]
Some cases need root (another owner, a process of another user) and are
skipped otherwise.
"""

import argparse
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = None
# The same tool over a host layer that makes its new files the named way.
NAMED_TOOL = None
# libspektrel (the host layer is found beside it) and the named-way host layer, for the Python cases.
LIBRARY = None
NAMED_HOST = None
PYTHON_PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python")
# Saves the record in argv[2] to argv[1] with the binding; a refusal is its message and status 4.
PYTHON_SAVE = """
import sys
sys.path.insert(0, sys.argv[3])
import spektrel
with open(sys.argv[2], "rb") as handle:
    record = spektrel.Calibration.from_bytes(handle.read())
try:
    record.save(sys.argv[1])
except spektrel.RecordWriteError as error:
    print("spektrel: error: %s" % error, file=sys.stderr)
    sys.exit(4)
"""
RAW = "raw-03-red-ink.rec"
TEMPORARY_MARK = ".calibration.rec.spektrel-update-"
# Users of no one on the test machine, for the cases run as root.
OTHER_UID, OTHER_GID = 40123, 40124
THIRD_UID = 40125


def run(*args, preexec=None, tool=None, timeout=60):
    """Runs the tool; returns the completed process with text output."""
    return subprocess.run([tool or TOOL, *args], capture_output=True, text=True, timeout=timeout,
                          preexec_fn=preexec)


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def file_size_limit(limit):
    """A pre-exec function that caps the size of any file the child writes (RLIMIT_FSIZE)."""
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def as_user(uid, gid):
    """A pre-exec function that runs the child as another user (needs root)."""
    def apply():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return apply


def read_only(path):
    os.chmod(path, 0o444)


def hard_linked(path):
    os.link(path, path + ".twin")


# What makes a record unfit for replacement, and what the refusal says.
REFUSED_FILES = [
    ("read-only", read_only, ["read-only", "0444", "chmod u+w"]),
    ("hard-linked", hard_linked, ["2 hard links", "other names", "cp "]),
]

# Run as THIRD_UID, a user without root's privileges: (label, the record's
# owner, group and mode, the directory's mode, what the refusal says).
REFUSED_FOR_ANOTHER_USER = [
    # A file of another user that it may write, in a directory open to all:
    # the new file could not get the old owner.
    ("foreign owner", OTHER_UID, OTHER_GID, 0o666, 0o777,
     ["uid %d" % OTHER_UID, "gid %d" % OTHER_GID, "uid %d" % THIRD_UID, "change hands"]),
    # The user's own file in a directory it may not write: no new file can be made beside it.
    ("read-only directory", THIRD_UID, THIRD_UID, 0o666, 0o755,
     ["cannot create a new file in its directory", "Permission denied", "the old file is unchanged"]),
    # The user's own file without write permission for it (but for others).
    ("read-only for its owner", THIRD_UID, THIRD_UID, 0o466, 0o777, ["read-only", "0466"]),
]


class WriteBackCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.mkdtemp(prefix="spektrel-writeback-test-")
        # Traversable by the other user of the cases run as root.
        os.chmod(cls.temporary, 0o755)
        cls.records = os.path.join(cls.temporary, "records")
        result = run("demo", "--write-records", cls.records, "-q")
        assert result.returncode == 0, result.stderr
        cls.old = read(os.path.join(cls.records, "calibration.rec"))
        scratch = cls.copy_records("scratch")
        result = run(*cls.measure(scratch, "--update-calibration", "-q"))
        assert result.returncode == 0, result.stderr
        cls.new = read(os.path.join(scratch, "calibration.rec"))
        assert cls.new != cls.old

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temporary, ignore_errors=True)

    @classmethod
    def copy_records(cls, name):
        directory = os.path.join(cls.temporary, name)
        shutil.copytree(cls.records, directory)
        return directory

    @staticmethod
    def measure(directory, *extra, calibration=None):
        return ["measure", "--instrument", os.path.join(directory, "instrument.rec"),
                "--calibration", calibration or os.path.join(directory, "calibration.rec"),
                "--raw", os.path.join(directory, RAW), "--format", "csv", *extra]

    def assert_status(self, result, status, mentions=()):
        self.assertEqual(result.returncode, status, "stdout: %s\nstderr: %s" % (result.stdout, result.stderr))
        for text in mentions:
            self.assertIn(text, result.stderr)

    def assert_results(self, text):
        """The results of the one red-ink reading: the header and its row."""
        lines = text.splitlines()
        self.assertTrue(lines and lines[0].startswith("SAMPLE_ID,SAMPLE_NAME"), text)
        self.assertTrue(any(line.startswith("03,red-ink,") for line in lines[1:]), text)

    def assert_no_temporaries(self, *directories):
        for directory in directories:
            left = [name for name in os.listdir(directory) if ".spektrel-update-" in name]
            self.assertEqual(left, [], directory)


class WriteBackTests(WriteBackCase):
    """What the replaced file keeps, and what the write-back refuses to replace."""

    def test_refused_files_stay_as_they_were(self):
        cases = REFUSED_FILES
        for label, make, mentions in cases:
            with self.subTest(label):
                directory = self.copy_records(label)
                path = os.path.join(directory, "calibration.rec")
                make(path)
                before = os.stat(path)
                output = os.path.join(directory, "results.csv")
                result = run(*self.measure(directory, "--update-calibration", "-o", output))
                self.assert_status(result, 4, [path, "not replaced", "calibration was not updated",
                                               "results were written to " + output, *mentions])
                self.assert_results(read(output).decode())
                self.assertEqual(read(path), self.old)
                after = os.stat(path)
                self.assertEqual((after.st_ino, after.st_mode, after.st_nlink),
                                 (before.st_ino, before.st_mode, before.st_nlink))
                self.assert_no_temporaries(directory)

    def test_files_that_are_not_regular_are_refused_at_once(self):
        directory = self.copy_records("not-regular")
        fifo = os.path.join(directory, "fifo.rec")
        os.mkfifo(fifo)
        link_to_device = os.path.join(directory, "device.rec")
        os.symlink(os.devnull, link_to_device)
        # A FIFO without a writer must not make the tool wait for one.
        for calibration in (fifo, link_to_device, os.path.join(directory, "..")):
            with self.subTest(calibration):
                result = run(*self.measure(directory, "--update-calibration", calibration=calibration),
                             timeout=20)
                self.assert_status(result, 1, [calibration, "not a regular file"])
                self.assertEqual(result.stdout, "")
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.readlink(link_to_device), os.devnull)
        self.assert_no_temporaries(directory)

    def test_symbolic_link_is_followed_and_stays_a_link(self):
        directory = self.copy_records("linked")
        store = os.path.join(self.temporary, "store")
        os.mkdir(store)
        target = os.path.join(store, "calibration-2026.rec")
        os.rename(os.path.join(directory, "calibration.rec"), target)
        os.chmod(target, 0o604)
        link = os.path.join(directory, "calibration.rec")
        os.symlink(os.path.relpath(target, directory), link)
        result = run(*self.measure(directory, "--update-calibration"))
        self.assert_status(result, 0, [link, "updated"])
        self.assert_results(result.stdout)
        self.assertEqual(os.readlink(link), os.path.relpath(target, directory))
        self.assertEqual(read(target), self.new)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o604)
        self.assertEqual(sorted(os.listdir(store)), ["calibration-2026.rec"])
        self.assert_no_temporaries(directory)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the file another owner")
    def test_owner_group_and_mode_are_kept(self):
        directory = self.copy_records("owner")
        path = os.path.join(directory, "calibration.rec")
        os.chown(path, OTHER_UID, OTHER_GID)
        os.chmod(path, 0o640)
        result = run(*self.measure(directory, "--update-calibration"))
        self.assert_status(result, 0, ["updated"])
        after = os.stat(path)
        self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)), (OTHER_UID, OTHER_GID, 0o640))
        self.assertEqual(read(path), self.new)
        self.assert_no_temporaries(directory)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the tool as a user of its own")
    def test_what_another_user_cannot_replace_is_refused(self):
        # The tool runs as THIRD_UID, as a user without root's privileges.
        cases = REFUSED_FOR_ANOTHER_USER
        for label, uid, gid, mode, directory_mode, mentions in cases:
            with self.subTest(label):
                directory = self.copy_records(label.replace(" ", "-"))
                os.chmod(directory, directory_mode)
                path = os.path.join(directory, "calibration.rec")
                os.chown(path, uid, gid)
                os.chmod(path, mode)
                result = run(*self.measure(directory, "--update-calibration"),
                             preexec=as_user(THIRD_UID, THIRD_UID))
                self.assert_status(result, 4, [path, "not replaced", "calibration was not updated", *mentions])
                self.assert_results(result.stdout)
                after = os.stat(path)
                self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)), (uid, gid, mode))
                self.assertEqual(read(path), self.old)
                self.assert_no_temporaries(directory)

    def test_temporaries_of_killed_updates_are_reported_and_kept(self):
        directory = self.copy_records("stale")
        stale = [os.path.join(directory, TEMPORARY_MARK + letters) for letters in ("Ab3dE9", "zz0000")]
        # Names of other files and other shapes are not this update's temporaries.
        others = [os.path.join(directory, name) for name in (
            TEMPORARY_MARK + "toolong7", TEMPORARY_MARK + "ab-d_f", ".instrument.rec.spektrel-update-Ab3dE9",
            "calibration.rec.Ab3dE9")]
        for path in stale + others:
            with open(path, "wb") as handle:
                handle.write(self.old[:100])
        for extra in ([], ["--update-calibration"]):
            with self.subTest(extra=extra):
                result = run(*self.measure(directory, *extra))
                self.assert_status(result, 0)
                reported = [line for line in result.stderr.splitlines() if "left behind" in line]
                self.assertEqual(len(reported), len(stale), result.stderr)
                for path, line in zip(sorted(stale), reported):
                    self.assertTrue(line.startswith("spektrel: warning: " + path + ": "), line)
                    self.assertIn("killed", line)
                    self.assertIn("delete it", line)
                for path in stale + others:
                    self.assertTrue(os.path.exists(path), path)
        self.assertEqual(read(os.path.join(directory, "calibration.rec")), self.new)


def open_to_others(path):
    """Whether a user without privileges may run the file: every folder on its way searchable by all."""
    path = os.path.realpath(path)
    if not os.stat(path).st_mode & stat.S_IXOTH:
        return False
    folder = os.path.dirname(path)
    while folder != os.path.dirname(folder):
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        folder = os.path.dirname(folder)
    return True


def interpreter_for_others():
    """A Python that another user can run: this one, else the system's; None when there is none."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if os.path.exists(candidate) and open_to_others(candidate):
            return candidate
    return None


class PythonWriteBackTests(WriteBackCase):
    """Calibration.save() of the Python binding keeps and refuses what the tool's write-back does."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.new_file = os.path.join(cls.temporary, "new.rec")
        with open(cls.new_file, "wb") as handle:
            handle.write(cls.new)

    def save(self, path, preexec=None, host=None, python=None):
        env = dict(os.environ, SPEKTREL_LIBRARY=LIBRARY, PYTHONDONTWRITEBYTECODE="1")
        if host:
            env["SPEKTREL_HOST_LIBRARY"] = host
        return subprocess.run([python or sys.executable, "-c", PYTHON_SAVE, path, self.new_file, PYTHON_PACKAGE],
                              capture_output=True, text=True, timeout=60, preexec_fn=preexec, env=env)

    def test_refused_files_stay_as_they_were(self):
        cases = REFUSED_FILES
        for label, make, mentions in cases:
            with self.subTest(label):
                directory = self.copy_records("python-" + label)
                path = os.path.join(directory, "calibration.rec")
                make(path)
                before = os.stat(path)
                result = self.save(path)
                self.assert_status(result, 4, [path, "not replaced", *mentions])
                self.assertEqual(read(path), self.old)
                after = os.stat(path)
                self.assertEqual((after.st_ino, after.st_mode, after.st_nlink),
                                 (before.st_ino, before.st_mode, before.st_nlink))
                self.assert_no_temporaries(directory)

    def test_files_that_are_not_regular_are_refused(self):
        directory = self.copy_records("python-not-regular")
        fifo = os.path.join(directory, "fifo.rec")
        os.mkfifo(fifo)
        link_to_device = os.path.join(directory, "device.rec")
        os.symlink(os.devnull, link_to_device)
        cases = [(fifo, "a FIFO"), (link_to_device, "a character device"),
                 (os.path.join(directory, ".."), "names a directory")]
        for path, kind in cases:
            with self.subTest(path):
                result = self.save(path)
                self.assert_status(result, 4, [path, "not replaced", kind])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.readlink(link_to_device), os.devnull)
        self.assert_no_temporaries(directory)

    def test_symbolic_link_is_followed_and_stays_a_link(self):
        directory = self.copy_records("python-linked")
        store = os.path.join(self.temporary, "python-store")
        os.mkdir(store)
        target = os.path.join(store, "calibration-2026.rec")
        os.rename(os.path.join(directory, "calibration.rec"), target)
        os.chmod(target, 0o604)
        link = os.path.join(directory, "calibration.rec")
        os.symlink(os.path.relpath(target, directory), link)
        result = self.save(link)
        self.assert_status(result, 0)
        self.assertEqual(os.readlink(link), os.path.relpath(target, directory))
        self.assertEqual(read(target), self.new)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o604)
        self.assertEqual(sorted(os.listdir(store)), ["calibration-2026.rec"])
        self.assert_no_temporaries(directory)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the file another owner")
    def test_owner_group_and_mode_are_kept(self):
        directory = self.copy_records("python-owner")
        path = os.path.join(directory, "calibration.rec")
        os.chown(path, OTHER_UID, OTHER_GID)
        os.chmod(path, 0o640)
        self.assert_status(self.save(path), 0)
        after = os.stat(path)
        self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)), (OTHER_UID, OTHER_GID, 0o640))
        self.assertEqual(read(path), self.new)
        self.assert_no_temporaries(directory)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run Python as a user of its own")
    def test_what_another_user_cannot_replace_is_refused(self):
        cases = REFUSED_FOR_ANOTHER_USER
        python = interpreter_for_others()
        if python is None or not all(open_to_others(path) for path in (LIBRARY, PYTHON_PACKAGE)):
            self.skipTest("no Python and binding that another user may run")
        os.chmod(self.new_file, 0o644)
        for label, uid, gid, mode, directory_mode, mentions in cases:
            with self.subTest(label):
                directory = self.copy_records("python-" + label.replace(" ", "-"))
                os.chmod(directory, directory_mode)
                path = os.path.join(directory, "calibration.rec")
                os.chown(path, uid, gid)
                os.chmod(path, mode)
                result = self.save(path, preexec=as_user(THIRD_UID, THIRD_UID), python=python)
                self.assert_status(result, 4, [path, "not replaced", *mentions])
                after = os.stat(path)
                self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)), (uid, gid, mode))
                self.assertEqual(read(path), self.old)
                self.assert_no_temporaries(directory)

    def test_temporaries_of_killed_saves_are_listed_and_kept(self):
        directory = self.copy_records("python-stale")
        path = os.path.join(directory, "calibration.rec")
        stale = sorted(os.path.join(directory, TEMPORARY_MARK + letters) for letters in ("Ab3dE9", "zz0000"))
        others = [os.path.join(directory, name) for name in (TEMPORARY_MARK + "toolong7",
                                                             ".instrument.rec.spektrel-update-Ab3dE9")]
        for temporary in stale + others:
            with open(temporary, "wb") as handle:
                handle.write(self.old[:100])
        listing = subprocess.run(
            [sys.executable, "-c", "import sys; sys.path.insert(0, sys.argv[2]); import spektrel; "
             "print('\\n'.join(spektrel.Calibration.unfinished_writes(sys.argv[1])))", path, PYTHON_PACKAGE],
            capture_output=True, text=True, timeout=60, env=dict(os.environ, SPEKTREL_LIBRARY=LIBRARY))
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertEqual(listing.stdout.splitlines(), stale)
        self.assert_status(self.save(path), 0)
        self.assertEqual(read(path), self.new)
        for temporary in stale + others:
            self.assertTrue(os.path.exists(temporary), temporary)

    def test_full_disk_leaves_the_old_record(self):
        for label, host in (("unnamed temporary", None), ("named temporary", NAMED_HOST)):
            with self.subTest(label):
                directory = self.copy_records("python-full-" + label.split()[0])
                path = os.path.join(directory, "calibration.rec")
                result = self.save(path, preexec=file_size_limit(4096), host=host)
                self.assert_status(result, 4, [path, "File too large", "the old file is unchanged"])
                self.assertEqual(read(path), self.old)
                self.assert_no_temporaries(directory)
                # Without the limit the same save replaces the record, the named way too.
                self.assert_status(self.save(path, host=host), 0)
                self.assertEqual(read(path), self.new)
                self.assert_no_temporaries(directory)


class ResultsFirstTests(WriteBackCase):
    """The results are written before the calibration is replaced, and neither failure costs the other."""

    def test_results_that_cannot_be_written_leave_the_calibration_alone(self):
        directory = self.copy_records("no-output")
        path = os.path.join(directory, "calibration.rec")
        cases = [
            ("missing directory", ["-o", "/nonexistent/out.csv"], None, ["/nonexistent/out.csv", "cannot create"]),
            ("a directory", ["-o", directory], None, ["cannot create", "Is a directory"]),
            ("full disk", ["-o", os.path.join(directory, "out.csv")], file_size_limit(64),
             ["out.csv", "cannot write", "File too large"]),
        ]
        for label, extra, preexec, mentions in cases:
            with self.subTest(label):
                result = run(*self.measure(directory, "--update-calibration", *extra), preexec=preexec)
                self.assert_status(result, 3, [*mentions, path + " was not updated"])
                self.assertEqual(read(path), self.old)
                self.assert_no_temporaries(directory)

    def test_calibration_that_cannot_be_written_keeps_the_results(self):
        # Past 4096 bytes every file the tool writes fails (EFBIG), as on a
        # full disk; the record is 9360 bytes, the results on the pipe are
        # not files. Both ways of making the new file are run.
        for label, tool in (("unnamed temporary", TOOL), ("named temporary", NAMED_TOOL)):
            with self.subTest(label):
                directory = self.copy_records("full-" + label.split()[0])
                path = os.path.join(directory, "calibration.rec")
                result = run(*self.measure(directory, "--update-calibration"), preexec=file_size_limit(4096),
                             tool=tool)
                self.assert_status(result, 4, [path, "File too large", "the old file is unchanged",
                                               "calibration was not updated",
                                               "results were written to standard output"])
                self.assert_results(result.stdout)
                self.assertEqual(read(path), self.old)
                self.assert_no_temporaries(directory)


def main():
    global TOOL, NAMED_TOOL, LIBRARY, NAMED_HOST
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--named-tool", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--named-host", required=True)
    options, rest = parser.parse_known_args()
    TOOL = os.path.abspath(options.tool)
    NAMED_TOOL = os.path.abspath(options.named_tool)
    LIBRARY = os.path.abspath(options.library)
    NAMED_HOST = os.path.abspath(options.named_host)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
