"""One value at a time works without numpy; arrays say clearly that they need it."""

import os
import subprocess
import sys

from conftest import PYTHON_DIR

SCRIPT = r"""
import sys
sys.modules["numpy"] = None  # makes every "import numpy" fail
sys.path.insert(0, %r)
import spektrel

lab = spektrel.spectrum_to_color([1.0] * 36)
assert abs(lab.L - 100.0) < 0.01, lab
assert abs(spektrel.delta_e((50, 2.6772, -79.7751), (50, 0, -82.7485)) - 2.0425) < 1e-4
assert abs(spektrel.brightness([1.0] * 36) - 100.0) < 1e-4
assert spektrel.density([0.1] * 36, 0).visual > 0.99
spektrel.register_user_illuminant([1.0] * 97)
calibration = spektrel.Calibration(flags=5)
assert spektrel.Calibration.from_bytes(calibration.to_bytes()).flags == 5
for call in (lambda: spektrel.spectrum_to_color([[1.0] * 36] * 2),
             lambda: spektrel.Instrument().pixelWavelength):
    try:
        call()
    except ImportError as error:
        assert "numpy" in str(error), error
    else:
        raise AssertionError("arrays without numpy did not raise")
print("ok")
""" % PYTHON_DIR


def test_single_values_need_no_numpy(lib):
    environment = dict(os.environ, SPEKTREL_LIBRARY=os.environ.get("SPEKTREL_LIBRARY") or spektrel_path())
    completed = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True,
                               env=environment, timeout=120)
    assert completed.returncode == 0, completed.stderr
    assert completed.stdout.strip() == "ok"


def spektrel_path():
    import spektrel
    return spektrel.library_path()
