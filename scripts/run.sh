#!/usr/bin/env bash
# Installs what is missing, builds the module and the host program, and runs yzhost.
# With no arguments yzhost runs the bundled demo on the embedded demo ward.
# The build's progress goes to a log file (its path is printed); only a summary line and, on a
# failure, the end of the log reach the terminal, so the demo's output stands on its own.
# Usage: scripts/run.sh [yzhost arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${YZ_BUILD:-$root/build}"
mkdir -p "$build"
log="$build/build.log"
start=$(date +%s)
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYZ_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target yzhost; } >"$log" 2>&1; then
  echo "run: the build failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
echo "run: yzhost built in $(( $(date +%s) - start )) s (build log: $log)"
exec "$build/tools/yzhost/yzhost" "$@"
