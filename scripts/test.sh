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
started=$SECONDS
builder=
build_logs=$(mktemp -d)
trap 'if [ -n "$builder" ]; then kill -- "-$builder" 2>/dev/null || true; fi; rm -rf "$build_logs"' EXIT

step() { printf '\n== %s (%d s in)\n' "$1" "$((SECONDS - started))"; }

# The checked builds run one after the other while the plain tests run, at
# the lowest priority: they take only the processor time those tests leave
# idle. Each writes its log and then its exit status; the chain stops at the
# first that fails. It runs in a process group of its own, which the trap
# ends if the script stops early.
start_checked_builds() {
  set -m
  {
    for preset in "$@"; do
      status=0
      { cmake --preset "$preset" && nice -n 19 cmake --build --preset "$preset" --parallel "$jobs"; } \
        >"$build_logs/$preset.log" 2>&1 || status=$?
      echo "$status" >"$build_logs/$preset.status"
      [ "$status" -eq 0 ] || exit "$status"
    done
  } </dev/null &
  builder=$!
  set +m
}
finish_build() {
  local preset=$1
  until [ -e "$build_logs/$preset.status" ]; do
    if ! kill -0 "$builder" 2>/dev/null && [ ! -e "$build_logs/$preset.status" ]; then
      echo "The $preset build ended without a result." >&2
      return 1
    fi
    sleep 1
  done
  cat "$build_logs/$preset.log"
  return "$(cat "$build_logs/$preset.status")"
}

step "plain build"
cmake --preset plain
cmake --build --preset plain --parallel "$jobs"
start_checked_builds tsan asan
step "plain tests"
ctest --preset plain --parallel "$jobs"
finish_build tsan
step "ThreadSanitizer tests"
ctest --preset tsan --parallel "$jobs"
finish_build asan
step "AddressSanitizer tests"
ctest --preset asan --parallel "$jobs"
