"""The Python walkthrough in examples/ runs and tells the story it promises."""

import os
import runpy

import pytest

from conftest import SOURCE_ROOT

EXAMPLE = os.path.join(SOURCE_ROOT, "examples", "python_walkthrough.py")


def test_walkthrough_runs_end_to_end(lib, capsys):
    namespace = runpy.run_path(EXAMPLE, run_name="walkthrough")
    standard = namespace["spectrum_to_lab"]()
    columns = namespace["delta_e_table"](standard)
    assert [len(column) for column in columns] == [3, 3, 3, 3]
    assert columns[0][0] == pytest.approx(1.0, abs=1e-5)  # a pure 1.0 lightness step in CIE76
    lab, difference = namespace["measurement_chain"](standard)
    # A non-fluorescent sample measured through the chain keeps its colour.
    assert difference < 0.2
    namespace["main"]()
    output = capsys.readouterr().out
    for text in ("1. Spectrum to colour", "2. Colour differences", "3. A measurement through the chain",
                 "instrument.bin", "42264 bytes", "9360 bytes", "1584 bytes"):
        assert text in output
