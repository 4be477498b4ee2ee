#!/usr/bin/env python3
"""Checks that the names in backticks in the documents exist in the tree.

A name with a slash or a file extension must be a file or folder (from the repository's root, src/,
src/platform/, src/media/, tests/, bench/ or fuzz/; a bare file name anywhere); a C++-like name
(`Class::Member`, `Name()`) must appear as a word in the code, both parts of a `Class::Member` in one
file; a `VENDULE_*` setting must appear in the code or the scripts. Names of ctest entries are taken
from a configured test build when one is given. Placeholders spelt `Xxx` or `xxx` and the names of
outside interfaces listed below are left alone. Prints each name not found; exits 1 when there is one.

Usage: scripts/docnames.py [--ctest BUILD_DIR] [DOC ...]   (default: README.md docs/ARCHITECTURE.md
bench/README.md)
"""
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEARCHED = ['src', 'tests', 'bench', 'fuzz', 'cmake', 'scripts', 'resources', 'samples', '.ci',
            'CMakeLists.txt', '.clang-format', '.clang-tidy', '.editorconfig']
BASES = ['', 'src/', 'src/platform/', 'src/media/', 'tests/', 'bench/', 'fuzz/']
# Outside interfaces and settings the documents name: none of them is ours to find.
OUTSIDE = {'gtk_dialog_run', 'discard', 'malloc_trim', 'MADV_POPULATE_WRITE', 'POSIX_FADV_WILLNEED',
           'vm.max_map_count'}


def searched():
    return [d for d in SEARCHED if os.path.exists(os.path.join(ROOT, d))]


def files_with(word):
    out = subprocess.run(['grep', '-rlwF', '--', word] + searched(), cwd=ROOT,
                         capture_output=True, text=True).stdout
    return set(out.split())


def exists_path(name, basenames):
    name = name.rstrip('/')
    if name.startswith(('build/', '/')):
        return True  # made by a build, or an option
    if '/' not in name and (name in basenames or files_with(name)):
        return True
    pattern = re.sub(r'<[^>]*>', '*', name)
    for base in BASES:
        candidate = os.path.join(ROOT, base + pattern)
        if glob.glob(candidate) if '*' in candidate else os.path.exists(candidate):
            return True
    return False


def main(argv):
    ctest = set()
    if len(argv) >= 2 and argv[0] == '--ctest':
        out = subprocess.run(['ctest', '--test-dir', argv[1], '-N'], capture_output=True, text=True).stdout
        ctest = set(re.findall(r'Test +#\d+: (\S+)', out))
        argv = argv[2:]
    docs = argv or ['README.md', 'docs/ARCHITECTURE.md', 'bench/README.md']
    tracked = subprocess.run(['git', 'ls-files'], cwd=ROOT, capture_output=True, text=True).stdout.split()
    basenames = {os.path.basename(f) for f in tracked}
    missing = []
    for doc in docs:
        text = open(os.path.join(ROOT, doc), encoding='utf-8').read()
        for match in re.finditer(r'`([^`\n]+)`', text):
            name = match.group(1).strip()
            if name in OUTSIDE or name in ctest or 'Xxx' in name or 'xxx' in name:
                continue
            if re.fullmatch(r'[\w./<>*-]+\.(h|cpp|cmake|sh|py|md|tsv|bmp|supp|dict|in|qzt)', name) or (
                    '/' in name and ' ' not in name and not name.startswith(('$', '~', 'http', '-'))):
                found = exists_path(name, basenames)
            elif re.fullmatch(r'[A-Za-z_][\w:~]*(\(\))?', name):
                parts = [p for p in re.sub(r'\(\)$', '', name).split('::') if p]
                sets = [files_with(p) for p in parts[-2:]]
                found = all(sets) and bool(set.intersection(*sets))
            elif name.startswith('VENDULE_') or re.fullmatch(r'[A-Z_]+=.*', name):
                found = bool(files_with(name.split('=')[0]))
            else:
                continue
            if not found and '_' in name:
                # A name a CMake loop makes: its stem and a variable after it.
                stem = name.rsplit('_', 1)[0] + '_${'
                found = subprocess.run(['grep', '-rqF', '--', stem, 'cmake', 'CMakeLists.txt'], cwd=ROOT).returncode == 0
            if not found:
                line = text.count('\n', 0, match.start()) + 1
                missing.append(f'{doc}:{line}: {name}')
    print('\n'.join(missing) if missing else 'every name found')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
