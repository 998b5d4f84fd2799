#!/usr/bin/env bash
# Builds and runs every test: natively (plain, with AddressSanitizer+UBSan, with ThreadSanitizer)
# and for Windows under Wine. Installs the Debian packages it needs when they are missing.
#
#   scripts/run-tests.sh [PRESET...]     default: native native-asan native-tsan windows fuzz
#   OSTREL_JOBS=N                        parallel build and test jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
# Nothing here reads standard input; a closed one would be reused by the first file a test opens.
exec </dev/null

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native native-asan native-tsan windows fuzz)
jobs=${OSTREL_JOBS:-$(nproc)}

wine_build_dir=""
stop_wine() { [ -z "$wine_build_dir" ] || bash scripts/wine-session.sh stop "$wine_build_dir"; }
trap stop_wine EXIT

# The libFuzzer harness: a bounded run from the committed seed inputs, in a scratch folder.
run_fuzzer() {
  local seconds=${OSTREL_FUZZ_SECONDS:-60} scratch status=0
  scratch=$(mktemp -d)
  mkdir "$scratch/corpus"
  local line=0 input
  while IFS= read -r input; do
    case "$input" in '#'*|'') continue;; esac
    line=$((line + 1))
    printf '%s' "$input" | base64 -d > "$scratch/corpus/seed-$line"
  done < tests/fuzz/seed_corpus.txt
  echo "=== fuzz: $seconds s of bound-method calls from $line seed inputs"
  (cd "$scratch" && OSTREL_FUZZ_REPORT=1 "$OLDPWD/build/fuzz/tests/fuzz/bound_method_fuzzer" corpus -seed=1 \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=4096 -detect_leaks=0 -print_final_stats=1) \
    > "$scratch/log" 2>&1 || status=$?
  # The calls per class and the run's figures; on a fault, what the harness or a sanitizer said.
  grep -E '^(calls|stat::number_of_executed_units|stat::peak_rss_mb|fault:|SUMMARY)' "$scratch/log" || true
  if [ "$status" -ne 0 ]; then
    grep -E -A14 '==[0-9]+==ERROR: (AddressSanitizer|LeakSanitizer)|runtime error|ERROR: libFuzzer: timeout' "$scratch/log" | head -60 || true
    echo "fuzz: the harness found a fault (exit $status); the input is kept in $scratch"
    return 1
  fi
  rm -rf "$scratch"
  echo "fuzz: 1 passed, 0 failed"
}

for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then
    echo "=== fuzz: configure and build"
    cmake --preset fuzz > /dev/null
    cmake --build --preset fuzz -j "$jobs" --target bound_method_fuzzer
    run_fuzzer
    continue
  fi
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
