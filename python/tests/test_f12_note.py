"""The figures of the F12 note stand once, in the interface description, and
are measured from the library; the header, the binding and the docs quote
them from there."""

import importlib.util
import os
import re

from conftest import HEADER, PYTHON_DIR, SOURCE_ROOT

import spektrel
from spektrel import _interface

NOTE = _interface.F12_NOTE


def _flat(path):
    with open(path, encoding="utf-8") as handle:
        return re.sub(r"\s+", " ", handle.read())


def test_the_white_points_are_what_the_library_gives(lib):
    path = os.path.join(SOURCE_ROOT, "tools", "measure_f12_note.py")
    found = importlib.util.spec_from_file_location("measure_f12_note", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    try:
        measured = module.measure()
    finally:
        spektrel.register_user_illuminant([1.0] * 97)
    assert measured == {name: NOTE[name] for name in measured}


def test_the_header_and_the_docs_quote_the_description():
    header = _flat(HEADER)
    assert ("white point %s (2 degree) and %s (10 degree) against CIE F12's %s and %s"
            % (NOTE["white_point_2"], NOTE["white_point_10"], NOTE["cie_white_point_2"],
               NOTE["cie_white_point_10"])) in header
    assert "by up to %s CIEDE2000" % NOTE["colorchecker_delta_e00"] in header
    for path in (os.path.join(SOURCE_ROOT, "docs", "cli.md"), os.path.join(PYTHON_DIR, "README.md")):
        text = _flat(path)
        assert NOTE["white_point_2"] in text and NOTE["cie_white_point_2"] in text, path
        assert "up to %s ΔE00" % NOTE["colorchecker_delta_e00"] in text, path


def test_the_bindings_docstrings_quote_the_description():
    for text in (spektrel.color.__doc__, spektrel.spectrum_to_color.__doc__,
                 spektrel.register_user_illuminant.__doc__):
        if text is None:  # python -OO
            continue
        assert "{f12:" not in text
        assert NOTE["white_point_2"] in re.sub(r"\s+", " ", text)
