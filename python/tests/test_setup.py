"""python/setup.py's check of the build tools: the message that names the
Debian package to install, for each way a tool can be missing."""

import importlib.util
import os
import sys

import pytest

SETUP = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "setup.py")


@pytest.fixture
def setup_module(monkeypatch):
    """setup.py loaded without running setup()."""
    setuptools = pytest.importorskip("setuptools")
    monkeypatch.setattr(setuptools, "setup", lambda **arguments: None)
    location = importlib.util.spec_from_file_location("spektrel_setup_under_test", SETUP)
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


@pytest.mark.skipif(sys.platform == "win32", reason="tool names of a Debian machine")
@pytest.mark.parametrize("found, cxx, message", [
    ({"cmake", "make", "c++", "g++"}, None, None),
    ({"cmake", "ninja", "g++"}, None, None),
    ({"cmake", "make", "ccache"}, "ccache g++", None),
    ({"make", "g++"}, None, "needs CMake; on Debian: apt-get install cmake"),
    ({"cmake"}, None, "needs make, a C++ compiler; on Debian: apt-get install make g++"),
    # A CXX set but empty is no compiler named: the usual ones are looked for.
    ({"cmake", "make", "g++"}, "", None),
    ({"cmake", "make"}, "  ", "needs a C++ compiler; on Debian: apt-get install g++"),
    # A CXX that names a missing compiler is what CMake would run: g++ does not stand in.
    ({"cmake", "make", "g++"}, "clang++-14", "needs the C++ compiler CXX=clang++-14; on Debian: apt-get install g++"),
])
def test_missing_build_tools_are_named_with_their_package(setup_module, monkeypatch, found, cxx, message):
    monkeypatch.setattr(setup_module.shutil, "which", lambda name: "/usr/bin/" + name if name in found else None)
    if cxx is None:
        monkeypatch.delenv("CXX", raising=False)
    else:
        monkeypatch.setenv("CXX", cxx)
    if message is None:
        setup_module._require_tools()
        return
    with pytest.raises(SystemExit) as stopped:
        setup_module._require_tools()
    assert str(stopped.value) == "spektrel: building the libraries " + message
