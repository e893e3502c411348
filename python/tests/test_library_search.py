"""Where the binding looks for the shared library, and what it says when it finds none."""

import os

import pytest

from spektrel import _library


def _touch(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb"):
        pass
    return path


@pytest.fixture
def checkout(tmp_path):
    """A fake source checkout: the header, a top-level CMakeLists, the package folder."""
    _touch(str(tmp_path / "include" / "spektrel.h"))
    _touch(str(tmp_path / "CMakeLists.txt"))
    package = tmp_path / "python" / "spektrel"
    package.mkdir(parents=True)
    return tmp_path, str(package)


def _no_system(_name):
    return None


def _plan(package, environ=None, platform="linux", find_library=_no_system):
    """The places to try as (label, path) pairs; steps with nothing to try are left out."""
    return [(place.label, place.path)
            for place in _library.search_plan(package, environ or {}, platform, find_library)
            if place.note is None]


def test_environment_variable_is_the_only_place_when_set(checkout):
    root, package = checkout
    _touch(str(root / "build" / "libspektrel.so"))
    plan = _plan(package, {"SPEKTREL_LIBRARY": "/opt/x/libspektrel.so"})
    assert plan == [("SPEKTREL_LIBRARY", "/opt/x/libspektrel.so")]


def test_order_is_package_folder_then_build_tree_then_system(checkout):
    root, package = checkout
    in_package = _touch(os.path.join(package, "libspektrel.so"))
    in_build = _touch(str(root / "build" / "libspektrel.so"))
    plan = _plan(package, find_library=lambda name: "libspektrel.so.1")
    assert plan == [
        ("package folder", in_package),
        ("build tree", in_build),
        ("system loader", "libspektrel.so.1"),
    ]


def test_build_folder_is_preferred_then_other_build_folders_by_name(checkout):
    root, package = checkout
    later = _touch(str(root / "build-zeta" / "libspektrel.so.1"))
    earlier = _touch(str(root / "build-alpha" / "libspektrel.so"))
    versioned = _touch(str(root / "build" / "libspektrel.so.1.0.0"))
    plain = _touch(str(root / "build" / "libspektrel.so"))
    build_tree = [path for label, path in _plan(package) if label == "build tree"]
    assert build_tree == [plain, versioned, earlier, later]


def test_build_tree_is_not_searched_outside_a_checkout(tmp_path):
    package = tmp_path / "site-packages" / "spektrel"
    package.mkdir(parents=True)
    if _library._source_root(str(package)) is not None:
        pytest.skip("the temporary folder lies inside a source checkout")
    _touch(str(tmp_path / "build" / "libspektrel.so"))
    plan = _library.search_plan(str(package), {}, "linux", _no_system)
    build_tree = [place for place in plan if place.label == "build tree"]
    assert len(build_tree) == 1 and "not inside a source checkout" in build_tree[0].note


def test_windows_names_follow_the_same_order(checkout):
    root, package = checkout
    in_build = _touch(str(root / "build" / "Release" / "spektrel.dll"))
    in_package = _touch(os.path.join(package, "spektrel.dll"))
    plan = _plan(package, platform="win32")
    assert plan[0] == ("package folder", in_package)
    assert plan[1] == ("build tree", in_build)
    assert plan[-1] == ("system loader", "spektrel.dll")


def test_failure_lists_every_place_it_looked(checkout, monkeypatch):
    root, package = checkout
    not_a_library = _touch(str(root / "build" / "libspektrel.so"))
    # The real soname would find the library this test run has loaded already.
    plan = [place for place in _library.search_plan(package, {}, "linux", _no_system)
            if place.label != "system loader"]
    plan.append(_library.Place("system loader", "libspektrel-absent.so.1", None))
    monkeypatch.setattr(_library, "_loaded", None)
    monkeypatch.setattr(_library, "_loaded_path", None)
    monkeypatch.setattr(_library, "search_plan", lambda: plan)
    with pytest.raises(_library.LibraryNotFoundError) as raised:
        _library.load_library()
    message = str(raised.value)
    assert "SPEKTREL_LIBRARY" in message
    assert len(raised.value.places) == len(plan)
    for place in plan:
        assert place.path in message
    assert not_a_library in message and "cannot be loaded" in message


def test_a_library_without_the_exports_is_passed_over(tmp_path):
    import ctypes.util
    other = ctypes.util.find_library("m")
    if other is None:
        pytest.skip("no libm to load")
    handle, reason = _library._try_load(other)
    assert handle is None and "is not the Spektrel library" in reason


def test_missing_file_named_by_the_environment_is_reported(monkeypatch, tmp_path):
    missing = str(tmp_path / "nowhere" / "libspektrel.so")
    monkeypatch.setattr(_library, "_loaded", None)
    monkeypatch.setattr(_library, "_loaded_path", None)
    monkeypatch.setenv("SPEKTREL_LIBRARY", missing)
    with pytest.raises(_library.LibraryNotFoundError) as raised:
        _library.load_library()
    assert missing in str(raised.value) and "no such file" in str(raised.value)


def test_loaded_library_has_the_nine_exports(lib):
    for name in _library.EXPORTS:
        assert hasattr(lib, name)
    assert _library.library_path() is not None


def test_the_package_build_carries_every_library_the_binding_loads():
    # Each companion library the modules load beside libspektrel must be one
    # the package build compiles and puts in the wheel; a missing one only
    # shows on an installed package (spektrel.qc once failed so).
    import ast
    import re
    python_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    setup_path = os.path.join(python_dir, "setup.py")
    if not os.path.isfile(setup_path):
        pytest.skip("no setup.py beside the tests (an installed package's tests)")
    with open(setup_path, encoding="utf-8") as handle:
        tree = ast.parse(handle.read())
    built = next(ast.literal_eval(node.value) for node in ast.walk(tree)
                 if isinstance(node, ast.Assign) and any(getattr(t, "id", None) == "LIBRARIES" for t in node.targets))
    package = os.path.join(python_dir, "spektrel")
    loaded = {"spektrel"}
    for name in os.listdir(package):
        if name.endswith(".py"):
            with open(os.path.join(package, name), encoding="utf-8") as handle:
                loaded.update(re.findall(r'(?:load_sibling\([^,]+,|companion_candidates\(|_library_names\([^,]+,)\s*"(spektrel_\w+)"',
                                         handle.read()))
    assert {"spektrel_qc", "spektrel_readers", "spektrel_host", "spektrel_batch"} <= loaded
    assert loaded <= set(built), "the package build leaves out %s" % sorted(loaded - set(built))
