"""The ctypes records and the selector tables against include/spektrel.h itself.

Nothing is compiled: the header is read as text. Its layout checks give the
sizes and byte offsets, its struct bodies the field names, order and array
sizes, its enumerations the codes and selectors.
"""

import ctypes
import re

import pytest

from conftest import HEADER

import spektrel
from spektrel import records, selectors


@pytest.fixture(scope="module")
def header_text():
    with open(HEADER, encoding="utf-8") as stream:
        text = stream.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def _defines(text):
    return {name: int(value) for name, value in re.findall(r"#define\s+(SPEKTREL_\w+)\s+(\d+)\s*$", text, re.M)}


def _layout_checks(text):
    """The condition of every SPEKTREL_LAYOUT_CHECK(...) statement, parentheses balanced."""
    checks = []
    for match in re.finditer(r"^SPEKTREL_LAYOUT_CHECK\(", text, re.M):
        depth, position = 1, match.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(text[position], 0)
            position += 1
        checks.append(text[match.end():position - 1])
    return checks


def _record_type(name):
    if name == "Spectrum36":
        return records.Spectrum36
    return getattr(records, name)


def _offset(record, field):
    return getattr(record, field).offset


def test_every_layout_check_holds_for_the_ctypes_records(header_text):
    checks = _layout_checks(header_text)
    assert len(checks) > 40  # the header's checks were really found
    sizes = offsets = 0
    for check in checks:
        for name, size in re.findall(r"sizeof\((\w+)\)\s*==\s*(\d+)", check):
            if name in ("float", "int32_t"):
                assert ctypes.sizeof({"float": ctypes.c_float, "int32_t": ctypes.c_int32}[name]) == int(size)
                continue
            assert ctypes.sizeof(_record_type(name)) == int(size), check
            sizes += 1
        for name, field, offset in re.findall(r"offsetof\((\w+),\s*(\w+)\)\s*==\s*(\d+)", check):
            assert _offset(_record_type(name), field) == int(offset), check
            offsets += 1
    assert sizes == len(records.RECORD_SIZES) + 1  # every record and Spectrum36
    assert offsets > 40


def test_import_time_sizes_are_the_header_sizes(header_text):
    header_sizes = {}
    for check in _layout_checks(header_text):
        for name, size in re.findall(r"sizeof\((\w+)\)\s*==\s*(\d+)", check):
            header_sizes[name] = int(size)
    for record, size in records.RECORD_SIZES.items():
        assert header_sizes[record.__name__] == size


def _ctypes_shape(field_type):
    shape = []
    while hasattr(field_type, "_length_"):
        shape.append(field_type._length_)
        field_type = field_type._type_
    return field_type, shape


_C_TYPES = {
    "float": ctypes.c_float,
    "int32_t": ctypes.c_int32,
    "uint32_t": ctypes.c_uint32,
    "uint8_t": ctypes.c_uint8,
}


def _header_struct_members(text, name, defines):
    body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (name, name), text, re.S).group(1)
    body = re.sub(r"union \{.*?\}\s*(\w+);", r"UNION \1;", body, flags=re.S)
    members = []
    for declaration in body.split(";"):
        declaration = declaration.strip()
        if not declaration:
            continue
        match = re.match(r"(\w+)\s+(\w+)((?:\[[^\]]+\])*)$", declaration)
        assert match, declaration
        dims = [eval(dim, {}, defines) for dim in re.findall(r"\[([^\]]+)\]", match.group(3))]
        members.append((match.group(2), match.group(1), dims))
    return members


@pytest.mark.parametrize("record", sorted(records.RECORD_SIZES, key=lambda record: record.__name__),
                         ids=lambda record: record.__name__)
def test_fields_mirror_the_header_declaration(header_text, record):
    defines = _defines(header_text)
    members = _header_struct_members(header_text, record.__name__, defines)
    assert [name for name, _, _ in members] == [name for name, _ in record._fields_]
    for (name, c_type, dims), (_, field_type) in zip(members, record._fields_):
        element, shape = _ctypes_shape(field_type)
        assert shape == dims, name
        if c_type in _C_TYPES:
            assert element is _C_TYPES[c_type], name
        elif c_type == "UNION":
            assert [field for field, _ in element._fields_] == ["observer", "brightness"]
            assert ctypes.sizeof(element) == 4
        else:
            assert element.__name__ == c_type, name


def _enum(text, name):
    body = re.search(r"enum %s \{(.*?)\};" % name, text, re.S).group(1)
    return {key: int(value) for key, value in re.findall(r"(\w+)\s*=\s*(\d+)", body)}


def test_every_result_code_of_the_header_has_its_class_and_name(header_text):
    codes = {**_enum(header_text, "eCALIB_ERROR_TYPES"), **_enum(header_text, "eCALCOLOR_ERROR_TYPES")}
    assert len(codes) == 15
    assert spektrel.CODE_NAMES == {0: "RESULT_OK", **{value: key for key, value in codes.items()}}
    for name, code in codes.items():
        cls = spektrel.error_class(code)
        assert cls.code_value == code
        assert issubclass(cls, spektrel.CalibError if name.startswith("CALIB_") else spektrel.ColorError)
        error = cls(code, "_Export")
        assert (error.code, error.name, error.function) == (code, name, "_Export")
        assert name in str(error) and str(code) in str(error)


def test_selector_tables_match_the_header_enumerations(header_text):
    illuminants = _enum(header_text, "IlluminantId")
    for name, value in selectors.ILLUMINANTS.items():
        key = "SPEKTREL_ILLUMINANT_A_UV_CUT" if name == "A-UV" else "SPEKTREL_ILLUMINANT_" + name
        assert illuminants[key] == value
    spaces = _enum(header_text, "ColorSpace")
    expected = {"lab": "COLOR_LAB", "lch": "COLOR_LCH", "xyz": "COLOR_XYZ", "yxy": "COLOR_YXY",
                "hunter": "COLOR_HUNTER_LAB", "cct": "COLOR_CCT"}
    for table in (selectors.COLOR_SPACES, selectors.SOURCE_COLOR_SPACES):
        for name, value in table.items():
            assert spaces[expected[name]] == value
    formulas = _enum(header_text, "DeltaEFormula")
    for name, value in selectors.DELTA_E_FORMULAS.items():
        assert formulas["DELTA_E_" + name.upper()] == value
    assert _enum(header_text, "ObserverIndex") == {"OBSERVER_2_DEGREE": 0, "OBSERVER_10_DEGREE": 1}
    assert illuminants["SPEKTREL_ILLUMINANT_LIGHT_SOURCE"] == selectors.ILLUMINANT_LIGHT_SOURCE


def test_no_value_marker_is_the_largest_finite_float(header_text):
    assert re.search(r"#define SPEKTREL_NO_VALUE 3\.4028235e38f", header_text)
    assert records.NO_VALUE == ctypes.c_float.from_buffer_copy(b"\xff\xff\x7f\x7f").value


def test_the_binding_declares_exactly_the_nine_exports(header_text, lib):
    declared = re.findall(r"SPEKTREL_API \w+ SPEKTREL_CALL (_\w+)\(", header_text)
    assert sorted(declared) == sorted(spektrel.EXPORTS)
    assert len(declared) == 9
