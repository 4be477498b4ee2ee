#!/usr/bin/env python3
"""Lists functions declared in src/ headers whose name is never used anywhere else.

A name counts as used when it appears in src/, tests/, fuzz/ or bench/ other than at its
declaration and at its out-of-line definition (`Class::Name(`). Overloads and virtual
overrides share a name, so the list misses some dead code but names nothing in use
unless it is reached only through a macro or a string. Each row says whether the
function has a definition at all.

Functions that stay although nothing calls them are listed, each with the reason it stays, in
scripts/uncalled-allowed.txt: one "header name reason" line each ('#' comments). The script fails
(status 1) when a function outside that list is unused, when an entry gives no reason, and when an
entry names a function that is no longer listed as unused (used now, or gone).

Usage: scripts/uncalled.py [--tests-only] [--all] [--root DIR]
  --tests-only: also list names used only by tests (not a failure)
  --all: also list the allowed functions
  --root: the tree to look at (default: this repository)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOWED = os.path.join("scripts", "uncalled-allowed.txt")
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


def read_tree(root):
    files = {}
    for tree in TREES:
        for base, _, names in os.walk(os.path.join(root, tree)):
            for name in names:
                if name.endswith(SOURCE):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files[os.path.relpath(path, root)] = strip_comments(f.read())
    return files


def read_allowed(root):
    """(header, name) -> reason, and the faults of the list itself."""
    allowed = {}
    faults = []
    path = os.path.join(root, ALLOWED)
    if not os.path.exists(path):
        return allowed, faults
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 3 or not parts[2].strip():
                faults.append(f"{ALLOWED}:{number}: no reason given: {line}")
                continue
            if (parts[0], parts[1]) in allowed:
                faults.append(f"{ALLOWED}:{number}: listed twice: {parts[0]} {parts[1]}")
            allowed[(parts[0], parts[1])] = parts[2].strip()
    return allowed, faults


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
    args = sys.argv[1:]
    tests_only = "--tests-only" in args
    show_all = "--all" in args
    root = ROOT
    if "--root" in args:
        at = args.index("--root")
        if at + 1 >= len(args):
            print("--root needs a folder", file=sys.stderr)
            return 2
        root = os.path.abspath(args[at + 1])
    files = read_tree(root)
    allowed, faults = read_allowed(root)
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
    unused = set()
    for path, number, name, state, line in sorted(rows):
        reason = allowed.get((path, name))
        if state != "tests only":
            unused.add((path, name))
            if reason is None:
                faults.append(f"{path}:{number}: {name} [{state}] is used nowhere; remove it, or list it with "
                              f"the reason it stays in {ALLOWED}")
        if state == "tests only" or (reason is not None and show_all):
            print(f"{path}:{number}: {name} [{state}]  {line}" + (f"  (allowed: {reason})" if reason else ""))
    for path, name in sorted(set(allowed) - unused):
        faults.append(f"{ALLOWED}: {path} {name} is not unused any more (used, or gone); take it off the list")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
