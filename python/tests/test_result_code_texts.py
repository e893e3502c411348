"""The binding's result-code names and texts are those of the one table.

support/result_codes.h lists every code of the public header with its name
and text; the command-line tool takes its messages from it, and the binding
keeps its own copy (it is installed without the sources), held to the table
here. Nothing is compiled: both files are read as text.
"""

import os
import re

import pytest

from conftest import HEADER, SOURCE_ROOT

import spektrel

TABLE = os.path.join(SOURCE_ROOT, "support", "result_codes.h")


@pytest.fixture(scope="module")
def table():
    with open(TABLE, encoding="utf-8") as handle:
        entries = re.findall(r'^ +ENTRY\((\w+), "([^"]*)"\)(?: \\)?$', handle.read(), re.M)
    assert entries, "no entries found in %s" % TABLE
    return entries


@pytest.fixture(scope="module")
def header_codes():
    with open(HEADER, encoding="utf-8") as handle:
        text = handle.read()
    codes = {"RESULT_OK": int(re.search(r"#define RESULT_OK (\d+)", text).group(1))}
    for enum in ("eCALIB_ERROR_TYPES", "eCALCOLOR_ERROR_TYPES"):
        body = re.search(r"enum %s \{(.*?)\};" % enum, text, re.S).group(1)
        codes.update((name, int(value)) for name, value in re.findall(r"(\w+)\s*=\s*(\d+)", body))
    return codes


def test_the_table_lists_every_code_of_the_header_once(table, header_codes):
    names = [name for name, _ in table]
    assert sorted(names) == sorted(header_codes)
    assert len(set(names)) == len(names)


def test_the_binding_names_and_texts_are_the_tables(table, header_codes):
    for name, text in table:
        code = header_codes[name]
        assert spektrel.code_name(code) == name
        if code == spektrel.errors.RESULT_OK:
            continue
        cls = spektrel.error_class(code)
        assert cls.code_value == code, name
        assert cls.meaning == text, name
        assert str(cls(code, "_Export")).endswith(": " + text)
