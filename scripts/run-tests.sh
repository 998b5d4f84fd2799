#!/usr/bin/env bash
# Builds and runs every test: natively (plain, with AddressSanitizer+UBSan, with ThreadSanitizer)
# and for Windows under Wine. Installs the Debian packages it needs when they are missing.
#
#   scripts/run-tests.sh [PRESET...]     default: native native-asan native-tsan windows
#   OSTREL_JOBS=N                        parallel build and test jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
# Nothing here reads standard input; a closed one would be reused by the first file a test opens.
exec </dev/null

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native native-asan native-tsan windows)
jobs=${OSTREL_JOBS:-$(nproc)}

wine_build_dir=""
stop_wine() { [ -z "$wine_build_dir" ] || bash scripts/wine-session.sh stop "$wine_build_dir"; }
trap stop_wine EXIT

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" > /dev/null
  if [ "$preset" = windows ]; then
    # Started before the build, so its warm-up overlaps the build and the tests find it ready.
    wine_build_dir="build/$preset"
    bash scripts/wine-session.sh start "$wine_build_dir"
  fi
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  retry=()
  # Wine very rarely loses a test process while it starts, before the test prints anything
  # (about once in 20,000 runs); one retry absorbs that without hiding a test that fails.
  [ "$preset" = windows ] && retry=(--repeat until-pass:2)
  ctest --preset "$preset" -j "$jobs" "${retry[@]}"
done
