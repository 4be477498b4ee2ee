#!/usr/bin/env bash
# Builds VenduleViewer and starts it with the given title, or the bundled sample.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDULE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target VenduleViewer ResultSender
title="${1:-$root/samples/sample.qzt}"
# The viewer reads a relative title path from its own folder: pass an absolute one.
[ -e "$title" ] && title="$(realpath "$title")"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$build/VenduleViewer" "$title"
fi
exec "$build/VenduleViewer" "$title"
