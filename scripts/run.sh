#!/usr/bin/env bash
# Builds VenduleViewer and starts it with the given title, or the bundled sample.
# VENDULE_JOBS sets the build's job count (default: all processors), as for scripts/test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="$root/build/release"
jobs=${VENDULE_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDULE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target VenduleViewer ResultSender
title="${1:-$root/samples/sample.qzt}"
# The viewer reads a relative title path from its own folder: pass an absolute one.
[ -e "$title" ] && title="$(realpath "$title")"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  cat >&2 <<'EOF'
No display: the viewer runs on a virtual display (Xvfb), where it cannot be seen.
It keeps running until you stop it with Ctrl+C. To see it, run this script from a
desktop session (or over ssh -X, which brings a display along).
EOF
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/VenduleViewer" "$title"
fi
exec "$build/VenduleViewer" "$title"
