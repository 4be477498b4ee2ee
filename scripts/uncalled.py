#!/usr/bin/env python3
"""Lists functions declared in src/ headers whose name is never used anywhere else.

A name counts as used when it appears in src/, tests/, fuzz/ or bench/ other than at its
declaration and at its out-of-line definition (`Class::Name(`). Overloads and virtual
overrides share a name, so the list misses some dead code but names nothing in use
unless it is reached only through a macro or a string. Each row says whether the
function has a definition at all.

Usage: scripts/uncalled.py [--tests-only]   (--tests-only: also list names used only by tests)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREES = ["src", "tests", "fuzz", "bench"]
SOURCE = (".h", ".cpp", ".inc")

DECL = re.compile(r"^\s*(?:(?:virtual|static|inline|explicit|constexpr|friend|\[\[nodiscard\]\])\s+)*"
                  r"[\w:<>,\s\*&]+?[\s\*&]([A-Za-z_]\w*)\s*\([^;{]*\)?[^;{]*(?:;|\{|$)")
WORD = re.compile(r"[A-Za-z_]\w*")
SKIP = {"if", "for", "while", "switch", "return", "sizeof", "operator", "decltype", "static_assert",
        "alignof", "noexcept", "defined", "TEST", "TEST_F", "TEST_P"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def read_tree():
    files = {}
    for tree in TREES:
        for base, _, names in os.walk(os.path.join(ROOT, tree)):
            for name in names:
                if name.endswith(SOURCE):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files[os.path.relpath(path, ROOT)] = strip_comments(f.read())
    return files


def declared(files):
    found = []
    for path, text in files.items():
        if not (path.startswith("src/") and path.endswith(".h")):
            continue
        for number, line in enumerate(text.split("\n"), 1):
            if "=" in line.split("(")[0] or line.lstrip().startswith(("#", "return", "using", "typedef")):
                continue
            m = DECL.match(line)
            if not m or m.group(1) in SKIP or m.group(1).isupper() or not re.search(r"\w", line[:m.start(1)]):
                continue
            found.append((m.group(1), path, number, line.strip(), "{" in line[m.end(1):]))
    return found


def main():
    tests_only = "--tests-only" in sys.argv
    files = read_tree()
    uses = {}
    for path, text in files.items():
        for m in WORD.finditer(text):
            uses.setdefault(m.group(0), []).append((path, text, m.start()))
    seen = set()
    rows = []
    for name, path, number, line, inline in declared(files):
        if name in seen:
            continue
        seen.add(name)
        defined = False
        callers = []
        for use_path, text, at in uses.get(name, []):
            before = text[max(0, at - 2):at]
            if before == "::" and use_path.endswith(".cpp") and re.match(r"\s*\(", text[at + len(name):]):
                line_start = text.rfind("\n", 0, at) + 1
                if not text[line_start:at].startswith((" ", "\t")):
                    defined = True
                    continue
            callers.append(use_path)
        declarations = sum(1 for c in callers if c.endswith(".h") and c.startswith("src/"))
        others = [c for c in callers if not (c == path)]
        if len(callers) <= 1 and (not others or declarations == len(callers)):
            rows.append((path, number, name, "inline" if inline else "defined" if defined else "NOT DEFINED", line))
        elif tests_only and others and all(c.startswith(("tests/", "bench/", "fuzz/")) for c in others) \
                and callers.count(path) <= 1:
            rows.append((path, number, name, "tests only", line))
    for path, number, name, state, line in sorted(rows):
        print(f"{path}:{number}: {name} [{state}]  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
