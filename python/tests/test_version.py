"""The binding's version is the library's: the version header, the shared
library's file name and the package metadata all carry the one version of the
interface description."""

import os
import re

import pytest

from conftest import PYTHON_DIR, SOURCE_ROOT

import spektrel


def _header_version():
    with open(os.path.join(SOURCE_ROOT, "include", "spektrel_version.h"), encoding="ascii") as handle:
        text = handle.read()
    parts = [int(re.search(r"#define SPEKTREL_VERSION_%s (\d+)" % part, text).group(1))
             for part in ("MAJOR", "MINOR", "PATCH")]
    return re.search(r'#define SPEKTREL_VERSION "([^"]+)"', text).group(1), parts


def test_version_is_the_headers_and_the_metadatas():
    text, parts = _header_version()
    assert spektrel.__version__ == text == ".".join(str(part) for part in parts)
    with open(os.path.join(PYTHON_DIR, "pyproject.toml"), encoding="utf-8") as handle:
        metadata = handle.read()
    declared = re.search(r'^version\s*=\s*"([^"]+)"', metadata, re.M)
    # A static version in the metadata must be this one; a dynamic one is read from _version.py.
    assert declared is None or declared.group(1) == spektrel.__version__


def test_the_loaded_library_carries_the_version_in_its_file_name(lib):
    real = os.path.realpath(spektrel.library_path())
    if not re.search(r"\.so(\.\d+)*$", real):
        pytest.skip("no versioned shared-object name on this platform")
    if os.path.dirname(real) == os.path.dirname(os.path.realpath(spektrel.__file__)):
        # A wheel holds each library as one file under its SONAME (it has no
        # links): the major version, which the other libraries record.
        assert real.endswith(".so." + spektrel.__version__.split(".")[0])
    else:
        assert real.endswith(".so." + spektrel.__version__)
