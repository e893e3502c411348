"""The binding refuses what the command-line tool refuses, through the same
host rules (libspektrel_host) and with the same messages; and its state lock
survives a fork."""

import math
import os
import threading
import time

import numpy
import pytest

import spektrel
from spektrel import _host, _library

WHITE = [1.0] * 36
LAB_PAIR = ((50.0, 10.0, -5.0), (52.0, 8.0, -4.0))


def _power(at=None, value=None, base=1.0):
    power = [base] * 97
    if at is not None:
        power[at] = value
    return power


def test_the_host_library_lies_beside_libspektrel(lib):
    handle = _host.host_library()
    assert os.path.dirname(os.path.realpath(handle._name)) == os.path.dirname(
        os.path.realpath(spektrel.library_path()))


@pytest.mark.parametrize("power, reason", [
    (_power(base=0.0), "the illuminant has no power at any wavelength"),
    (_power(40, -1.0), "the power at 500 nm is negative (-1)"),
    (_power(0, math.nan), "the power at 300 nm is not a finite number"),
    (_power(96, math.inf), "the power at 780 nm is not a finite number"),
    (_power(96, 1e38), "the power at 780 nm is out of range (1e+38)"),
    (numpy.full(97, -0.5), "the power at 300 nm is negative (-0.5)"),
], ids=["zero", "negative", "nan", "infinite", "huge", "array"])
def test_user_illuminants_no_light_has_are_refused_with_the_tools_message(lib, power, reason):
    spektrel.register_user_illuminant(_power(base=2.0))
    before = spektrel.spectrum_to_color([0.4] * 36, "lab", "USER")
    with pytest.raises(spektrel.InputRefusedError) as caught:
        spektrel.register_user_illuminant(power)
    assert str(caught.value) == "register_user_illuminant: " + reason
    assert caught.value.reason == reason
    assert isinstance(caught.value, ValueError)
    # Nothing reached the library: the registered illuminant is the one before.
    assert spektrel.spectrum_to_color([0.4] * 36, "lab", "USER") == before


def test_a_light_with_power_somewhere_is_registered(lib):
    spektrel.register_user_illuminant(_power(40, 0.0, base=0.0)[:40] + [1.0] * 57)
    assert spektrel.spectrum_to_color(WHITE, "lab", "USER").L == pytest.approx(100.0, abs=0.01)


@pytest.mark.parametrize("formula, factors, reason", [
    ("cmc", {"l": 0}, "the CMC factors l:c must be positive numbers; l is 0"),
    ("cmc", {"kL": -1}, "the CMC factors l:c must be positive numbers; l is -1"),
    ("cmc", {"c": math.nan}, "the CMC factors l:c must be positive numbers; c is nan"),
    ("cie94", {"kH": 0}, "the CIE94 factors kL:kC:kH must be positive numbers; kH is 0"),
    ("ciede2000", {"kL": math.nan}, "the CIEDE2000 factors kL:kC:kH must be positive numbers; kL is nan"),
    ("ciede2000", {"kC": math.inf}, "the CIEDE2000 factors kL:kC:kH must be positive numbers; kC is inf"),
    ("ciede2000", {"kL": 1e-50}, "the CIEDE2000 factors kL:kC:kH must be positive numbers; kL is 0"),
])
def test_colour_difference_factors_are_refused_with_the_tools_message(lib, formula, factors, reason):
    for sample in (LAB_PAIR[0], numpy.array([LAB_PAIR[0]] * 3)):
        with pytest.raises(spektrel.InputRefusedError) as caught:
            spektrel.delta_e(sample, LAB_PAIR[1], formula, **factors)
        assert str(caught.value) == "delta_e: " + reason


def test_factors_a_formula_does_not_read_are_not_checked(lib):
    assert math.isfinite(spektrel.delta_e(*LAB_PAIR, "cmc", l=2, c=1, kH=0))
    assert spektrel.delta_e(*LAB_PAIR, "cie76", kL=0, kC=-1, kH=math.nan) == pytest.approx(
        math.dist(*LAB_PAIR), abs=1e-4)


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork on this platform")
def test_a_child_forked_while_another_thread_holds_the_lock_can_call(lib):
    held = threading.Event()
    release = threading.Event()

    def hold():
        with _library.state_lock:
            held.set()
            release.wait(30)

    holder = threading.Thread(target=hold)
    holder.start()
    try:
        assert held.wait(10)
        pid = os.fork()
        if pid == 0:
            # The child: its first call takes the state lock.
            status = 1
            try:
                spektrel.register_user_illuminant([1.0] * 97)
                status = 0 if spektrel.spectrum_to_color(WHITE, "lab", "USER").L > 99.9 else 2
            finally:
                os._exit(status)
        deadline = time.monotonic() + 20
        while True:
            finished, status = os.waitpid(pid, os.WNOHANG)
            if finished:
                break
            if time.monotonic() > deadline:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                pytest.fail("the forked child hung on the binding's state lock")
            time.sleep(0.02)
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
    finally:
        release.set()
        holder.join()
