#!/bin/sh
# Compiler launcher that checks a source file without making code: runs the
# compile command with -fsyntax-only and leaves an empty object file where the
# build expects one, so that the file is checked again only when it changes.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
