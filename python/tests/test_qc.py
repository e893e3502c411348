"""spektrel.qc.compare: numpy in, numpy out, the QC library's rules.

The differences are checked against the binding's own delta_e (the export,
one pair at a time) on the same CIELAB values; verdicts and statistics
against the tolerance worked out here.
"""

import math
import os

import numpy
import pytest

import spektrel
from spektrel import qc

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        "tests", "qc", "fixtures")

STANDARDS_LAB = numpy.array([[50.0, 2.6772, -79.7751], [60.2574, -34.0099, 36.2677], [71.0, 12.0, 40.0]])
SAMPLES_LAB = numpy.array([[50.0, 0.0, -82.7485], [60.4626, -34.1751, 39.4387], [71.4, 12.3, 40.2],
                           [71.0, 12.1, 40.1], [10.0, 0.0, 0.0]])


def lab_compare(**options):
    return qc.compare({"lab": STANDARDS_LAB, "ids": ["a", "b", "c"]},
                      {"lab": SAMPLES_LAB, "ids": ["a", "b", "c", "c", "zz"]}, **options)


def test_differences_match_the_export_and_verdicts_the_tolerance():
    result = lab_compare(tolerances="de00<=1.5", warn=0.8)
    assert result.values.shape == (5, len(result.columns))
    assert result.values.dtype == numpy.float64
    for i, standard in enumerate([0, 1, 2, 2]):
        expected = spektrel.delta_e(tuple(SAMPLES_LAB[i]), tuple(STANDARDS_LAB[standard]), "ciede2000", components=True)
        assert result.column("de00")[i] == pytest.approx(expected.dE, rel=1e-6)
        assert result.column("dl")[i] == pytest.approx(expected.dL, rel=1e-6)
        assert result.column("cmc(2:1)")[i] == pytest.approx(
            spektrel.delta_e(tuple(SAMPLES_LAB[i]), tuple(STANDARDS_LAB[standard]), "cmc", l=2, c=1), rel=1e-6)
        de00 = result.column("de00")[i]
        assert result.verdicts[i] == ("fail" if de00 > 1.5 else "warn" if de00 > 1.2 else "pass")
    assert result.verdicts[4] == "unmatched"
    assert math.isnan(result.column("de00")[4])
    assert list(result.standard_index) == [0, 1, 2, 2, -1]
    de00 = result.column("de00")[:4]
    stats = result.statistics["de00"]
    assert stats["count"] == 4
    assert stats["mean"] == pytest.approx(de00.mean())
    assert stats["stddev"] == pytest.approx(de00.std(ddof=1))
    assert stats["p90"] == pytest.approx(numpy.percentile(de00, 90))
    assert stats["p95"] == pytest.approx(numpy.percentile(de00, 95))
    assert result.counts["unmatched"] == 1
    assert result.counts["fails"] == sum(v == "fail" for v in result.verdicts)


def test_spectra_of_files_with_several_illuminants():
    standards = spektrel.read_spectra(os.path.join(FIXTURES, "standards.cgats"))
    with pytest.warns(spektrel.MeasurementFileWarning, match="9999"):  # a name that is not UTF-8
        batch = spektrel.read_spectra(os.path.join(FIXTURES, "batch.cgats"))
    result = qc.compare(standards, batch, tolerances="de00<=1.0; de00@A<=1.0", illuminants=["D65", "A"])
    assert "mi@A" in result.columns and "de00@A" in result.columns
    assert result.verdicts[-1] == "unmatched"          # id 9999 has no standard
    assert result.verdicts[0] == "pass"                # measured as the standard itself
    assert result.column("mi@A")[0] == 0.0
    lab_a = spektrel.spectrum_to_color(batch.values[1], "lab", "A", observer=10)
    standard_a = spektrel.spectrum_to_color(standards.values[1], "lab", "A", observer=10)
    assert result.column("de00@A")[1] == pytest.approx(spektrel.delta_e(tuple(lab_a), tuple(standard_a)), rel=1e-6)


@pytest.mark.parametrize("options, text", [
    ({"tolerances": "de00<=x"}, "de00<=x"),
    ({"tolerances": "de00@F11<=1"}, "F11"),
    ({"columns": ["de00", "nope"]}, "nope"),
    ({"standard": "missing"}, "missing"),
    ({"warn": 2.0}, "warn"),
])
def test_usage_errors_name_the_text(options, text):
    with pytest.raises(qc.QcError) as raised:
        lab_compare(**options)
    assert raised.value.kind == "usage"
    assert text in str(raised.value)


def test_duplicate_standard_ids_are_a_data_error():
    with pytest.raises(qc.QcError) as raised:
        qc.compare({"lab": STANDARDS_LAB, "ids": ["a", "a", "c"]}, SAMPLES_LAB[:1])
    assert raised.value.kind == "data"
    assert "'a'" in str(raised.value)


def test_one_standard_is_the_standard_of_every_sample_and_own_tolerances_apply():
    result = qc.compare(STANDARDS_LAB[2], {"lab": SAMPLES_LAB[2:4]}, standard_tolerances="de<=0.3")
    assert list(result.standard_index) == [0, 0]
    assert result.verdicts == ["fail", "pass"]
    assert result.bounds == ["de<=0.3", None]
