"""include/spektrel.h, written by hand, against the interface description.

The generated tests/interface/description_check.c proves at compile time that
every constant the description lists has its value in the header; here the
other direction: the header declares no enumerator, export or record the
description lacks, so that nothing added to the header escapes the lists the
hosts are generated from.
"""

import json
import os
import re

import pytest

from conftest import HEADER, SOURCE_ROOT

DESCRIPTION = os.path.join(SOURCE_ROOT, "src", "interface", "interface.json")


@pytest.fixture(scope="module")
def description():
    with open(DESCRIPTION, encoding="utf-8") as handle:
        return json.load(handle)


@pytest.fixture(scope="module")
def header():
    with open(HEADER, encoding="utf-8") as handle:
        text = handle.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def _enum(text, name):
    body = re.search(r"enum %s \{(.*?)\};" % name, text, re.S).group(1)
    return {key: int(value) for key, value in re.findall(r"(\w+)\s*=\s*(\d+)", body)}


@pytest.mark.parametrize("enum, group", [
    ("IlluminantId", "illuminants"),
    ("ObserverIndex", "observers"),
    ("ColorSpace", "color_spaces"),
    ("DeltaEFormula", "delta_e_formulas"),
    ("IndexType", "index_types"),
    ("DensityStatus", "density_statuses"),
])
def test_every_enumerator_of_the_header_is_described(header, description, enum, group):
    assert _enum(header, enum) == {entry["constant"]: entry["id"] for entry in description[group]}


def test_every_result_code_and_export_and_record_is_described(header, description):
    codes = {"RESULT_OK": 0, **_enum(header, "eCALIB_ERROR_TYPES"), **_enum(header, "eCALCOLOR_ERROR_TYPES")}
    assert codes == {entry["name"]: entry["code"] for entry in description["result_codes"]}
    exports = re.findall(r"SPEKTREL_API \w+ SPEKTREL_CALL (_\w+)\(", header)
    assert sorted(exports) == sorted(description["exports"])
    records = set(re.findall(r"typedef struct (\w+) \{", header)) | {"Spectrum36"}
    assert records == set(description["record_sizes"])


def test_described_names_are_unique_within_each_selector(description):
    for group in ("illuminants", "color_spaces", "delta_e_formulas"):
        names = [name.upper() for entry in description[group] if entry.get("name")
                 for name in [entry["name"]] + entry.get("aliases", [])]
        assert len(names) == len(set(names)), group


def test_the_binding_declares_a_prototype_for_every_described_export(description):
    from spektrel import _library

    assert list(_library.PROTOTYPES) == description["exports"] == list(_library.EXPORTS)


def test_a_description_text_outside_ascii_is_refused_by_name(description):
    import copy
    import importlib.util
    import sys
    spec = importlib.util.spec_from_file_location(
        "generate_interface", os.path.join(SOURCE_ROOT, "tools", "generate_interface.py"))
    generator = importlib.util.module_from_spec(spec)
    sys.modules["generate_interface"] = generator
    spec.loader.exec_module(generator)
    generator.refuse_non_ascii(generator.generate())  # the committed description passes
    changed = copy.deepcopy(description)
    changed["result_codes"][0]["text"] = "succ\u00e8s"
    with pytest.raises(generator.DescriptionError, match=r"would hold 'è' \(U\+00E8\) at line \d+: the texts of "
                                                          r"interface.json must be ASCII"):
        generator.refuse_non_ascii(generator.generate(changed))

