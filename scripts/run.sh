#!/usr/bin/env bash
# Builds VenduleViewer and starts it with the given title, or the bundled sample.
# VENDULE_JOBS sets the build's job count (default: all processors), as for scripts/test.sh.
# --with-server also runs scripts/results_server.py, which answers and prints what the title
# submits to http://127.0.0.1:8765/ (the sample's form does), until the viewer ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
server=""
if [ "${1:-}" = "--with-server" ]; then
  shift
  python3 "$root/scripts/results_server.py" 8765 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true' EXIT
fi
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
  if [ -n "$server" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/VenduleViewer" "$title"
    exit
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/VenduleViewer" "$title"
fi
if [ -n "$server" ]; then
  "$build/VenduleViewer" "$title"
  exit
fi
exec "$build/VenduleViewer" "$title"
