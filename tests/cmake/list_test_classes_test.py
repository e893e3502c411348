"""The lister of unittest classes that registers the tool's test groups in ctest."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import list_test_classes  # noqa: E402


class TestClassesFound(unittest.TestCase):
    def test_classes(self):
        cases = [
            ("a direct TestCase with a test",
             "import unittest\nclass A(unittest.TestCase):\n    def test_x(self): pass\n", ["A"]),
            ("TestCase imported by name",
             "from unittest import TestCase\nclass A(TestCase):\n    def test_x(self): pass\n", ["A"]),
            ("through a base class of the file; the base without tests left out",
             "import unittest\nclass Base(unittest.TestCase):\n    def setUp(self): pass\n"
             "class A(Base):\n    def test_x(self): pass\nclass B(Base):\n    def test_y(self): pass\n",
             ["A", "B"]),
            ("tests inherited from a mixin base of the file",
             "import unittest\nclass Base(unittest.TestCase):\n    def test_shared(self): pass\n"
             "class A(Base):\n    pass\n", ["Base", "A"]),
            ("a class that is no TestCase, and one without tests",
             "import unittest, ctypes\nclass Record(ctypes.Structure):\n    def test_like(self): pass\n"
             "class Empty(unittest.TestCase):\n    def helper(self): pass\n", []),
            ("a class nested in a function is not run by name",
             "import unittest\ndef make():\n    class Hidden(unittest.TestCase):\n        def test_x(self): pass\n",
             []),
        ]
        for description, source, expected in cases:
            with self.subTest(description):
                self.assertEqual(list_test_classes.test_classes(source), expected)

    def test_a_file_without_classes_fails_naming_it(self):
        with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as file:
            file.write("x = 1\n")
        try:
            run = subprocess.run([sys.executable, list_test_classes.__file__, file.name],
                                 capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn(file.name, run.stderr)
            self.assertIn("no unittest class", run.stderr)
        finally:
            os.unlink(file.name)


if __name__ == "__main__":
    unittest.main()
