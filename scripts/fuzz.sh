#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each in turn from its seed corpus (docs/fuzzing.md).
# Usage: scripts/fuzz.sh [-runs=N | -max_total_time=S] [TARGET...]
#   default: -runs=200000 for every target (profile gbk datetime filter packet dialect layout
#   expr arrangement script). New inputs go to build-fuzz/corpus/TARGET, faults to
#   build-fuzz/crashes/TARGET; the seeds in tests/fuzz/corpus are only read.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" fuzz
build="${YZ_FUZZ_BUILD:-$root/build-fuzz}"
limit="-runs=200000"
targets=()
for a in "$@"; do
  case "$a" in
    -*) limit="$a" ;;
    *) targets+=("$a") ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(profile gbk datetime filter packet dialect layout expr arrangement script)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYZ_SANITIZE=ON -DYZ_FUZZ=ON -DYZ_TESTS=OFF >/dev/null
jobs="$(nproc 2>/dev/null || echo 2)"
nice cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  echo "fuzz: $t ($limit)"
  # One target at a time, one process: the machine is shared.
  if ! nice "$build/fuzz/fuzz_$t" "$limit" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$t/" "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" \
      >"$build/$t.log" 2>&1; then
    echo "fuzz: $t FOUND A FAULT, see $build/$t.log and $build/crashes/$t/" >&2
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: ' "$build/$t.log" | tail -n 3 || true
done
exit $status
