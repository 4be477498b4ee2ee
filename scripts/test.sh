#!/usr/bin/env bash
# Installs what is missing, builds the test build (ASan + UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${VENDULE_TEST_BUILD:-build/test}
jobs=${VENDULE_JOBS:-$(nproc)}
# clang: with the sanitizers it builds in about half the CPU time of GCC.
# VENDULE_TEST_CC and VENDULE_TEST_CXX name other compilers.
cc=${VENDULE_TEST_CC:-clang}
cxx=${VENDULE_TEST_CXX:-clang++}
cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DVENDULE_SANITIZE=ON -DVENDULE_TESTS=ON -DVENDULE_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # -noreset: the server stays up between clients, so that a program that
  # connects just as another suite's last window closes is not refused.
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900
