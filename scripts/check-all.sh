#!/usr/bin/env bash
# The slower checks that CI leaves out, run before handing in a change:
#  1. a clang build of everything (product, tests, benchmarks), file by file, with warnings as
#     errors, the unused-function warnings included (build/check-clang);
#  2. the GCC Release build that the benchmarks run from, with the tests and
#     benchmarks (build/check-gcc-release);
#  3. the suites that run threads (sender, media, actions, mediaplayer) under
#     ThreadSanitizer (build/check-tsan);
#  4. clang-tidy (.clang-tidy) on the C++ files changed against the base branch
#     (VENDULE_CHECK_BASE, default main).
# Stops at the first failure. VENDULE_JOBS sets the build jobs (default: all
# processors); VENDULE_BUILD_PREFIX, when set, is put before each build command
# (a wrapper that limits concurrent builds, for instance).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VENDULE_JOBS:-$(nproc)}
base=${VENDULE_CHECK_BASE:-main}
read -r -a prefix <<<"${VENDULE_BUILD_PREFIX:-}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
clang=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}")
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # -noreset: the server stays up between clients, so that a program that
  # connects just as another suite's last window closes is not refused.
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi

echo "== clang, warnings as errors"
# File by file: each source must compile on its own, and clang-tidy finds
# every source in the compile commands (a unity build lists only its batches).
cmake -S . -B build/check-clang "${clang[@]}" -DVENDULE_TESTS=ON -DVENDULE_BENCH=ON -DVENDULE_UNITY=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_FLAGS="-Werror -Wunused-member-function -Wunused-template -Wunused-exception-parameter" >/dev/null
"${prefix[@]}" cmake --build build/check-clang -j"$jobs"

echo "== GCC Release build with tests and benchmarks"
cmake -S . -B build/check-gcc-release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DCMAKE_BUILD_TYPE=Release \
  "${launcher[@]}" -DVENDULE_TESTS=ON -DVENDULE_BENCH=ON >/dev/null
"${prefix[@]}" cmake --build build/check-gcc-release -j"$jobs"

echo "== ThreadSanitizer: sender, media, actions, mediaplayer"
cmake -S . -B build/check-tsan "${clang[@]}" -DVENDULE_TSAN=ON -DVENDULE_TESTS=ON -DVENDULE_BENCH=OFF >/dev/null
"${prefix[@]}" cmake --build build/check-tsan -j"$jobs" --target test_sender test_media test_actions test_mediaplayer
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
"${run[@]}" ctest --test-dir build/check-tsan -R '^(sender|media|actions|mediaplayer)$' --output-on-failure \
  -j"$jobs" --timeout 1800

echo "== clang-tidy on the files changed against $base"
if ! git rev-parse -q --verify "$base" >/dev/null; then base=origin/$base; fi
fork=$(git merge-base HEAD "$base")
mapfile -t changed < <({ git diff --name-only --diff-filter=d "$fork" -- '*.cpp' '*.h'
                         git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
sources=()
for file in "${changed[@]}"; do
  # A header is checked through the source file of the same name, if any.
  [[ $file == *.h ]] && file=${file%.h}.cpp
  if [ -f "$file" ] && grep -q "\"file\": \"$PWD/$file\"" build/check-clang/compile_commands.json; then
    sources+=("$file")
  fi
done
mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u | sed '/^$/d')
if [ ${#sources[@]} -eq 0 ]; then
  echo "no changed C++ files"
else
  printf '%s\n' "${sources[@]}" | xargs -P"$jobs" -n4 clang-tidy -p build/check-clang --quiet
fi
echo "== all checks passed"
