#!/usr/bin/env python3
"""Checks scripts/uncalled.py on small trees written here: it passes when every unused
function is allowed with a reason, and fails naming the fault otherwise."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "scripts", "uncalled.py")

HEADER = """#pragma once
class CThing {
 public:
  int Used();
  int Spare();
  virtual void Hook() {}
};
"""
SOURCE = """#include "a/Thing.h"
int CThing::Used() { return Spare(); }
int CThing::Spare() { return 0; }
int Caller() { CThing t; return t.Used(); }
"""

# (case, allow-list text, expected status, texts the output must hold)
CASES = [
    ("all allowed", "src/a/Thing.h Hook a virtual hook no class overrides\n", 0, []),
    ("unused and unlisted", "", 1, ["src/a/Thing.h:6: Hook [inline] is used nowhere"]),
    ("entry without a reason", "src/a/Thing.h Hook\n", 1, ["no reason given: src/a/Thing.h Hook"]),
    ("entry for a used function", "src/a/Thing.h Hook hook\nsrc/a/Thing.h Used it is used\n", 1,
     ["src/a/Thing.h Used is not unused any more"]),
    ("entry for a function that is gone", "src/a/Thing.h Hook hook\nsrc/a/Thing.h Gone was here\n", 1,
     ["src/a/Thing.h Gone is not unused any more"]),
    ("entry for the right name in another header", "src/b/Other.h Hook elsewhere\n", 1,
     ["Hook [inline] is used nowhere", "src/b/Other.h Hook is not unused any more"]),
]


def main():
    failures = []
    for case, allowed, status, texts in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "a"))
            os.makedirs(os.path.join(root, "scripts"))
            with open(os.path.join(root, "src", "a", "Thing.h"), "w") as f:
                f.write(HEADER)
            with open(os.path.join(root, "src", "a", "Thing.cpp"), "w") as f:
                f.write(SOURCE)
            with open(os.path.join(root, "scripts", "uncalled-allowed.txt"), "w") as f:
                f.write("# comment\n\n" + allowed)
            run = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True,
                                 timeout=60)
            out = run.stdout + run.stderr
            if run.returncode != status:
                failures.append(f"{case}: status {run.returncode}, not {status}:\n{out}")
            for text in texts:
                if text not in out:
                    failures.append(f"{case}: the output lacks {text!r}:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
