#!/usr/bin/env bash
# Installs what is missing, then runs every test in three builds: a test build
# for the page's tests, the end-to-end suite, the fuzzer and the build checks;
# core_tests under ThreadSanitizer; and the C++ suites under AddressSanitizer
# and UndefinedBehaviorSanitizer. The C++ suites run only in the checked
# builds, and those build only what the suites need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
builder=
build_log=$(mktemp)
trap 'if [ -n "$builder" ]; then kill -- "-$builder" 2>/dev/null || true; fi; rm -f "$build_log"' EXIT

# The next build starts while the tests of the one before run, at the lowest
# priority: it takes only the processor time those tests leave idle. It runs
# in a process group of its own, which the trap ends if the script stops early.
start_build() {
  set -m
  { cmake --preset "$1" && nice -n 19 cmake --build --preset "$1" --parallel "$jobs"; } </dev/null >"$build_log" 2>&1 &
  builder=$!
  set +m
}
finish_build() {
  local status=0
  wait "$builder" || status=$?
  builder=
  cat "$build_log"
  return "$status"
}

# The ThreadSanitizer run leaves the most idle (its tests wait on children
# that start slowly under the checker), so the largest build goes beside it.
cmake --preset plain
cmake --build --preset plain --parallel "$jobs"
start_build tsan
ctest --preset plain --parallel "$jobs"
finish_build
start_build asan
ctest --preset tsan --parallel "$jobs"
finish_build
ctest --preset asan --parallel "$jobs"
