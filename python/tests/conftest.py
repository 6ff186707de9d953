"""What the tests of the Python package share: the program they compare
with (PCTDIFF_BINARY, the build's pctdiff), the project's examples
(PCTDIFF_EXAMPLES) and the comparison of a result with what the program
writes for the same study."""

import csv
import io
import json
import math
import os
import struct
import subprocess

import pandas as pd
import pytest


def _required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set (scripts/python-package.sh test sets it)")
    return value


@pytest.fixture(scope="session")
def binary():
    path = _required("PCTDIFF_BINARY")
    if not os.access(path, os.X_OK):
        pytest.fail(f"PCTDIFF_BINARY names {path}, which is not a program")
    return path


@pytest.fixture(scope="session")
def examples():
    return _required("PCTDIFF_EXAMPLES")


@pytest.fixture(scope="session")
def veteran(examples):
    return pd.read_csv(os.path.join(examples, "veteran.csv"))


@pytest.fixture
def analyse_cli(binary):
    """Runs `pctdiff analyse ARGS` and returns its standard output; fails
    the test when it fails."""

    def run(*args):
        done = subprocess.run([binary, "analyse", *args], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


def bits(value):
    return struct.pack("<d", value)


def assert_frame_is_csv(frame, text):
    """The frame holds exactly the fields of the CSV `text`: the same
    columns in the same order, every number the same double to the last bit
    (an empty field NaN or <NA>), every text and flag the same."""
    rows = list(csv.reader(io.StringIO(text, newline="")))
    assert list(frame.columns) == rows[0]
    assert len(frame) == len(rows) - 1
    for r, record in enumerate(rows[1:]):
        for name, field in zip(rows[0], record):
            value = frame[name].iloc[r]
            where = f"row {r}, column {name}: {field!r} against {value!r}"
            if field == "":
                assert value is pd.NA or (isinstance(value, float) and math.isnan(value)), where
            elif field in ("true", "false"):
                assert bool(value) is (field == "true"), where
            elif isinstance(value, str):
                assert value == field, where
            else:
                assert bits(float(value)) == bits(float(field)), where


def assert_same_json(result, text, whole=True):
    """The result's dict is the program's JSON `text` (its fit and queries
    alone when not `whole`: a frame's data are named otherwise)."""
    expected = json.loads(text)
    got = result.to_dict()
    if whole:
        assert got == expected
    else:
        for key in expected:
            if key != "data":
                assert got[key] == expected[key], key
        for key in ("rows_read", "rows_used", "rows_left_out", "groups"):
            assert got["data"][key] == expected["data"][key], key
