"""The Python examples of the project's README.md, run as they stand (from
the project's folder) and compared with the output the README prints under
them, line for line, blanks at the ends of lines aside. The README is read
when the test runs (PCTDIFF_README), so that an edited example is checked as
it now reads."""

import contextlib
import io
import os

import pytest


def python_examples(lines):
    """Each fenced ```python block with the indented block that follows it
    (before the next fence): its first line, code and printed lines."""
    examples = []
    for start, line in enumerate(lines):
        if line != "```python":
            continue
        end = lines.index("```", start + 1)
        code = "\n".join(lines[start + 1:end])
        i = end + 1
        while i < len(lines) and not lines[i].startswith("    ") and not lines[i].startswith("```"):
            i += 1
        printed = []
        while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
            printed.append(lines[i][4:].rstrip())
            i += 1
        while printed and not printed[-1]:
            printed.pop()
        examples.append((start + 1, code, printed))
    return examples


def test_the_readme_examples_print_what_the_readme_says():
    path = os.environ.get("PCTDIFF_README")
    if not path:
        pytest.skip("PCTDIFF_README does not name the project's README.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = python_examples(lines)
    assert examples, "the README has no Python example"
    root = os.path.dirname(os.path.abspath(path))
    here = os.getcwd()
    try:
        os.chdir(root)
        for line, code, printed in examples:
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                exec(compile(code, f"README.md:{line}", "exec"), {})
            got = [l.rstrip() for l in output.getvalue().rstrip("\n").split("\n")]
            assert got == printed, f"README.md:{line}"
    finally:
        os.chdir(here)
