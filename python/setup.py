"""Builds the Python package with the Spektrel libraries inside it.

The libraries the binding loads (libspektrel, the batch, reader, host and QC
libraries) are compiled by the project's own CMake during the build, from the
checkout this folder belongs to or, in a source distribution, from the copy
of the C++ sources it carries (native/), and put beside the package's
modules, where the binding finds them first. The wheel is therefore a
platform wheel (py3-none-<platform>): pip refuses it on a processor or system
it was not built for. The binding itself is ctypes, so one wheel serves every
Python 3 on that platform.

Environment: CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs; SPEKTREL_CMAKE_ARGS
adds configuration arguments (split on spaces).
"""

import os
import shutil
import subprocess
import sys

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist

try:  # setuptools 70.1 and later carry the wheel command themselves
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:
    try:
        from wheel.bdist_wheel import bdist_wheel
    except ImportError:
        bdist_wheel = None

HERE = os.path.dirname(os.path.abspath(__file__))
# What a source distribution needs of the checkout to build the libraries.
NATIVE_PARTS = ("CMakeLists.txt", "CMakePresets.json", "cmake", "include", "src", "data", "support",
                "batch", "readers", "host", "qc")
NATIVE_COPY = "native"
LIBRARIES = ("spektrel", "spektrel_batch", "spektrel_readers", "spektrel_host", "spektrel_qc")


def _source_tree():
    """The C++ sources: the checkout above this folder, else the copy in a source distribution."""
    for candidate in (os.path.dirname(HERE), os.path.join(HERE, NATIVE_COPY)):
        if os.path.isfile(os.path.join(candidate, "CMakeLists.txt")) and os.path.isfile(
                os.path.join(candidate, "include", "spektrel.h")):
            return candidate
    raise SystemExit("spektrel: no C++ sources to build the libraries from: neither the checkout "
                     "around python/ nor a native/ copy in this source distribution")


def _require_tools():
    """Stop with the Debian package to install when a build tool is missing."""
    missing = []
    if shutil.which("cmake") is None:
        missing.append(("CMake", "cmake"))
    if shutil.which("make") is None and shutil.which("ninja") is None:
        missing.append(("make", "make"))
    # CXX, when set, is the compiler CMake will use ("ccache g++": its first word runs).
    compiler = os.environ.get("CXX", "").split()
    if compiler:
        if shutil.which(compiler[0]) is None:
            missing.append(("the C++ compiler CXX=%s" % os.environ["CXX"], "g++"))
    elif shutil.which("c++") is None and shutil.which("g++") is None:
        missing.append(("a C++ compiler", "g++"))
    if missing:
        raise SystemExit("spektrel: building the libraries needs %s; on Debian: apt-get install %s"
                         % (", ".join(what for what, _ in missing), " ".join(package for _, package in missing)))


def _shared_library_files(prefix):
    """The installed libraries of `prefix`, as (file to copy, name in the package)."""
    found = []
    for folder in ("lib", "bin"):
        directory = os.path.join(prefix, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if sys.platform == "win32" or sys.platform == "cygwin":
                keep = name.endswith(".dll")
            elif sys.platform == "darwin":
                keep = name.endswith(".dylib") and not os.path.islink(path)
            else:
                # Each library under its SONAME (libspektrel.so.1): the name the
                # other libraries record, found beside them through $ORIGIN.
                keep = os.path.islink(path) and name.count(".so.") == 1 and name.split(".so.")[1].isdigit()
            if keep:
                found.append((os.path.realpath(path), name))
    return found


def _forget_other_source(build, source):
    """Remove a CMake build folder left by a build of another source tree (a moved checkout)."""
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.isfile(cache):
        return
    with open(cache, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                if os.path.realpath(line.split("=", 1)[1].strip()) != os.path.realpath(source):
                    shutil.rmtree(build)
                return


class BuildWithLibraries(build_py):
    """build_py, then the libraries compiled by CMake into the package folder of the build."""

    def run(self):
        super().run()
        if getattr(self, "editable_mode", False):
            return  # an editable install finds the libraries in the checkout's build tree
        _require_tools()
        source = _source_tree()
        temp = os.path.abspath(os.path.join(self.get_finalized_command("build").build_temp, "spektrel-cmake"))
        prefix = os.path.join(temp, "prefix")
        shutil.rmtree(prefix, ignore_errors=True)
        _forget_other_source(os.path.join(temp, "build"), source)
        configure = ["cmake", "-S", source, "-B", os.path.join(temp, "build"), "-DCMAKE_BUILD_TYPE=Release",
                     "-DCMAKE_INSTALL_LIBDIR=lib", "-DSPEKTREL_BUILD_TESTS=OFF", "-DSPEKTREL_BUILD_TOOLS=OFF",
                     "-DSPEKTREL_BUILD_EXAMPLES=OFF"]
        configure += os.environ.get("SPEKTREL_CMAKE_ARGS", "").split()
        build = ["cmake", "--build", os.path.join(temp, "build"), "--target", *LIBRARIES]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(os.cpu_count() or 1)]
        install = ["cmake", "--install", os.path.join(temp, "build"), "--component", "runtime", "--strip",
                   "--prefix", prefix]
        for command in (configure, build, install):
            self.announce("running " + " ".join(command), level=2)
            try:
                subprocess.run(command, check=True)
            except subprocess.CalledProcessError as error:
                raise SystemExit("spektrel: building the libraries failed: %s exited with %d (see above)"
                                 % (" ".join(command[:2]), error.returncode))
        package = os.path.join(self.build_lib, "spektrel")
        copied = []
        for path, name in _shared_library_files(prefix):
            shutil.copyfile(path, os.path.join(package, name))
            os.chmod(os.path.join(package, name), 0o755)
            copied.append(name)
        wanted = [name for name in LIBRARIES if not any(copy.startswith("lib" + name + ".")
                                                        or copy.startswith(name + ".") for copy in copied)]
        if wanted:
            raise SystemExit("spektrel: the build installed no %s" % ", ".join(wanted))
        self.announce("spektrel: libraries in the package: " + ", ".join(copied), level=2)


class SourceWithNativeTree(sdist):
    """A source distribution that carries the C++ sources, so that a wheel builds from it alone."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        checkout = os.path.dirname(HERE)
        target = os.path.join(base_dir, NATIVE_COPY)
        for part in NATIVE_PARTS:
            path = os.path.join(checkout, part)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(target, part),
                                ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
            elif os.path.isfile(path):
                os.makedirs(target, exist_ok=True)
                shutil.copy2(path, os.path.join(target, part))
            elif os.path.isdir(os.path.join(HERE, NATIVE_COPY)):
                continue  # an sdist built from an sdist: its native/ is in `files` already
            else:
                raise SystemExit("spektrel: the checkout lacks %s for the source distribution" % part)


class PlatformDistribution(Distribution):
    """The package holds compiled libraries: never a pure (py3-none-any) wheel."""

    def has_ext_modules(self):
        return True


commands = {"build_py": BuildWithLibraries, "sdist": SourceWithNativeTree}
if bdist_wheel is not None:

    class PlatformWheel(bdist_wheel):
        """py3-none-<platform>: any Python 3 (the binding is ctypes), this platform only."""

        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            _, _, platform = super().get_tag()
            return "py3", "none", platform

    commands["bdist_wheel"] = PlatformWheel

setup(cmdclass=commands, distclass=PlatformDistribution)
