#!/usr/bin/env python3
"""Mutation sampling: how many small faults planted in src/ do the tests catch?

    scripts/mutation-sample.py [-n N] [-j JOBS] [--seed S] [--dir DIR] [--keep-going]

Draws N mutations at random from every small mutation of the sources in src/
(operators swapped: < and <=, > and >=, == and !=, + and -, * and /, && and
||; an integer constant plus or minus 1; an if-condition negated; a simple
statement deleted), with comments, string and character literals and
preprocessor lines left alone. Each one is applied to a scratch copy of the
repository (DIR/tree, default build-mutation/tree), built incrementally in
one build folder (DIR/build, Release with the tests) and tested with ctest,
stopping at the first failing test. With --sanitizer, a mutation that the
Release tests miss is built and tested again in the address +
undefined-behaviour sanitizer build (DIR/build-asan), as the test command
runs both: a fault that only the sanitizers see (a read past an array, a
leak) is killed there. A mutation that does not compile is
"stillborn": it is reported and replaced by another draw, so that N
mutations are judged. The report lists each mutation with its line before
and after, and ends with the kill rate and the survivors.

The working tree is never written: the mutations are made in the scratch
copy, which is brought up to date with the working tree (tracked and
untracked files that git does not ignore) at the start of every run, and
the mutated file there is restored after each mutation and on any exit,
Ctrl-C, SIGTERM and SIGHUP included.

The first run builds the copy from scratch (a few minutes); later runs
rebuild only what changed. The same seed draws the same mutations from the
same sources.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Swaps of binary operators, written with the blanks clang-format puts
# around them: a '<' of a template argument list has none, so it is not
# taken for a comparison.
OPERATOR_SWAPS = [
    (" < ", " <= "),
    (" <= ", " < "),
    (" > ", " >= "),
    (" >= ", " > "),
    (" == ", " != "),
    (" != ", " == "),
    (" + ", " - "),
    (" - ", " + "),
    (" * ", " / "),
    (" / ", " * "),
    (" && ", " || "),
    (" || ", " && "),
]

# Lines whose deletion is a deleted statement worth judging: an assignment,
# an increment or a call, on one line. Declarations and jumps are left alone
# (deleting them mostly fails to compile).
STATEMENT = re.compile(
    r"^\s*(?:\+\+|--)?[A-Za-z_][\w.\->\[\]()]*(?:\s*(?:\+\+|--))?"
    r"(?:\s*(?:[-+*/|&]?=)\s*[^=].*|\(.*\))?;\s*$")
NOT_STATEMENT = re.compile(
    r"^\s*(?:return|break|continue|goto|case|default|const|constexpr|static|auto|int|long|"
    r"double|float|bool|char|unsigned|std::|using|typedef|template|struct|class|enum|"
    r"namespace|throw|delete|new)\b")
INTEGER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
IF_OPEN = re.compile(r"\bif \(")


def code_only(lines):
    """Each line with comments, string and character literals blanked (same
    length), and preprocessor lines blanked whole."""
    result = []
    in_block = False
    for line in lines:
        out = []
        i = 0
        if not in_block and line.lstrip().startswith("#"):
            result.append(" " * len(line))
            continue
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                if end < 0:
                    out.append(" " * (len(line) - i))
                    i = len(line)
                else:
                    out.append(" " * (end + 2 - i))
                    i = end + 2
                    in_block = False
                continue
            c = line[i]
            if line.startswith("//", i):
                out.append(" " * (len(line) - i))
                break
            if line.startswith("/*", i):
                in_block = True
                continue
            if c in "\"'":
                # A raw string literal spans lines rarely here; a line with
                # one is blanked from the literal on.
                if c == '"' and i > 0 and line[i - 1] == "R":
                    out.append(" " * (len(line) - i))
                    break
                j = i + 1
                while j < len(line) and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                out.append(c + " " * (min(j, len(line)) - i - 1) + (c if j < len(line) else ""))
                i = j + 1
                continue
            out.append(c)
            i += 1
        result.append("".join(out)[: len(line)])
    return result


def matching_paren(code, open_at):
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == "(":
            depth += 1
        elif code[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def mutations_of(path):
    """Every mutation of one file: (path, line number, kind, new line)."""
    lines = path.read_text(encoding="utf-8").split("\n")
    code = code_only(lines)
    found = []
    for n, (line, text) in enumerate(zip(lines, code), start=1):
        if not text.strip():
            continue
        for old, new in OPERATOR_SWAPS:
            start = 0
            while True:
                at = text.find(old, start)
                if at < 0:
                    break
                start = at + 1
                # '<' and '>' of a shift or an arrow are not comparisons.
                if old.strip() in ("<", ">") and (text[at + len(old) - 1 : at + len(old) + 1] in ("<<", ">>")):
                    continue
                found.append((path, n, f"'{old.strip()}' -> '{new.strip()}'",
                              line[:at] + new + line[at + len(old):]))
        for match in INTEGER.finditer(text):
            value = int(match.group(1))
            for changed in (value + 1, value - 1):
                if changed < 0:
                    continue
                found.append((path, n, f"{value} -> {changed}",
                              line[: match.start()] + str(changed) + line[match.end():]))
        for match in IF_OPEN.finditer(text):
            open_at = match.end() - 1
            close = matching_paren(text, open_at)
            if close < 0:
                continue
            condition = line[open_at + 1 : close]
            found.append((path, n, "if-condition negated",
                          line[: open_at + 1] + "!(" + condition + ")" + line[close:]))
        if STATEMENT.match(text) and not NOT_STATEMENT.match(text) and text.rstrip().endswith(";"):
            indent = line[: len(line) - len(line.lstrip())]
            found.append((path, n, "statement deleted", indent + ";"))
    return found


def tree_files():
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                            check=True, capture_output=True).stdout
    return [Path(p.decode()) for p in listed.split(b"\0") if p]


def sync_tree(tree):
    """Makes TREE a copy of the working tree, writing only the files whose
    content differs, so that the build in it stays incremental."""
    wanted = set()
    for relative in tree_files():
        source = ROOT / relative
        if not source.is_file():
            continue
        wanted.add(relative)
        target = tree / relative
        data = source.read_bytes()
        if target.is_file() and target.read_bytes() == data:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        shutil.copymode(source, target)
    for target in list(tree.rglob("*")):
        if target.is_file() and target.relative_to(tree) not in wanted:
            target.unlink()


class Restorer:
    """Puts the original text of the mutated file back, at the end of each
    mutation and on any exit."""

    def __init__(self):
        self.path = None
        self.original = None

    def hold(self, path):
        self.path = path
        self.original = path.read_bytes()

    def restore(self):
        if self.path is not None:
            self.path.write_bytes(self.original)
            self.path = None


def run(command, log, timeout):
    with open(log, "w") as out:
        try:
            return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return "timeout"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-n", type=int, default=30, help="mutations to judge (default 30)")
    parser.add_argument("-j", type=int, default=4, help="build and test jobs (default 4)")
    parser.add_argument("--seed", type=int, default=20270102, help="seed of the draw")
    parser.add_argument("--dir", default="build-mutation",
                        help="scratch folder: DIR/tree and DIR/build (default build-mutation)")
    parser.add_argument("--files", nargs="*", help="sources to mutate (default: every src/*.cpp)")
    parser.add_argument("--sanitizer", action="store_true",
                        help="test the Release build's survivors in the sanitizer build too")
    args = parser.parse_args()

    scratch = (ROOT / args.dir).resolve()
    tree = scratch / "tree"
    build = scratch / "build"
    build_asan = scratch / "build-asan"
    tree.mkdir(parents=True, exist_ok=True)
    # The tests' scratch folders go under DIR, so that two samples (or a
    # sample and a test run) at once do not share them.
    temporary = scratch / "tmp"
    temporary.mkdir(exist_ok=True)
    os.environ["TMPDIR"] = str(temporary)
    os.environ["TEST_TMPDIR"] = str(temporary) + "/"
    restorer = Restorer()

    def on_signal(number, _frame):
        restorer.restore()
        print(f"\nmutation-sample: stopped by signal {number}; the scratch copy is restored",
              file=sys.stderr)
        sys.exit(128 + number)

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)

    try:
        sync_tree(tree)
        sources = [Path(f) for f in args.files] if args.files else sorted(
            p.relative_to(ROOT) for p in (ROOT / "src").rglob("*.cpp"))
        candidates = []
        for source in sources:
            candidates.extend(mutations_of(tree / source))
        print(f"mutation-sample: {len(candidates)} mutations of {len(sources)} files; "
              f"drawing {args.n} with seed {args.seed}")
        order = list(range(len(candidates)))
        random.Random(args.seed).shuffle(order)

        configure = ["cmake", "-S", str(tree), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DPCTDIFF_TESTS=ON", "-DPCTDIFF_BENCH=OFF"]
        started = time.time()
        if run(configure, scratch / "configure.log", 600) != 0:
            sys.exit(f"mutation-sample: configuring failed, see {scratch / 'configure.log'}")
        build_command = ["cmake", "--build", str(build), "-j", str(args.j)]
        if run(build_command, scratch / "build.log", 3600) != 0:
            sys.exit(f"mutation-sample: the unmutated copy does not build, see {scratch / 'build.log'}")
        test_command = ["ctest", "--test-dir", str(build), "-j", str(args.j), "--stop-on-failure",
                        "--output-on-failure"]
        if run(test_command, scratch / "test.log", 1800) != 0:
            sys.exit(f"mutation-sample: the unmutated copy fails its tests, see {scratch / 'test.log'}")
        asan_build_command = ["cmake", "--build", str(build_asan), "-j", str(args.j)]
        asan_test_command = ["ctest", "--test-dir", str(build_asan), "-j", str(args.j),
                             "--stop-on-failure", "--output-on-failure"]
        if args.sanitizer:
            configure_asan = ["cmake", "-S", str(tree), "-B", str(build_asan),
                              "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS_DEBUG=-g1",
                              "-DPCTDIFF_TESTS=ON", "-DPCTDIFF_SANITIZE=ON"]
            os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1")
            if (run(configure_asan, scratch / "configure-asan.log", 600) != 0
                    or run(asan_build_command, scratch / "build-asan.log", 3600) != 0
                    or run(asan_test_command, scratch / "test-asan.log", 3600) != 0):
                sys.exit(f"mutation-sample: the unmutated sanitizer build fails, see {scratch}")
        print(f"mutation-sample: unmutated copy built and passed in {time.time() - started:.0f} s")

        killed, survived, stillborn = [], [], []
        for index in order:
            if len(killed) + len(survived) >= args.n:
                break
            path, line_number, kind, new_line = candidates[index]
            relative = path.relative_to(tree)
            restorer.hold(path)
            lines = restorer.original.decode("utf-8").split("\n")
            old_line = lines[line_number - 1]
            lines[line_number - 1] = new_line
            path.write_text("\n".join(lines), encoding="utf-8")
            started = time.time()
            built = run(build_command, scratch / "mutant-build.log", 1800)
            if built != 0:
                outcome = "STILLBORN"
            else:
                tested = run(test_command, scratch / "mutant-test.log", 1800)
                outcome = "SURVIVED" if tested == 0 else "KILLED"
                if outcome == "SURVIVED" and args.sanitizer:
                    if (run(asan_build_command, scratch / "mutant-build-asan.log", 3600) == 0
                            and run(asan_test_command, scratch / "mutant-test-asan.log", 3600) != 0):
                        outcome = "KILLED"
                        kind += " (by the sanitizer build)"
            restorer.restore()
            record = (f"{relative}:{line_number}: {kind}\n    - {old_line.strip()}\n"
                      f"    + {new_line.strip()}")
            {"KILLED": killed, "SURVIVED": survived, "STILLBORN": stillborn}[outcome].append(record)
            judged = len(killed) + len(survived)
            label = f"[{judged}/{args.n}]" if outcome != "STILLBORN" else "[-]"
            print(f"{label} {outcome} ({time.time() - started:.0f} s) {record}", flush=True)
        # The copy is left built as the working tree is.
        run(build_command, scratch / "build.log", 3600)
        if args.sanitizer:
            run(asan_build_command, scratch / "build-asan.log", 3600)
    finally:
        restorer.restore()

    judged = len(killed) + len(survived)
    rate = 100.0 * len(killed) / judged if judged else 0.0
    print(f"\nmutation-sample: {len(killed)} of {judged} killed ({rate:.0f} %), "
          f"{len(survived)} survived, {len(stillborn)} stillborn (did not compile, not counted)")
    for record in survived:
        print("SURVIVED " + record)
    return 0


if __name__ == "__main__":
    sys.exit(main())
