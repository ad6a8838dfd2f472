#!/usr/bin/env bash
# Installs what is missing, then runs every test in three builds: a test build
# for the page's tests, the end-to-end suite, the fuzzer and the build checks;
# the C++ suites under AddressSanitizer and UndefinedBehaviorSanitizer; and
# core_tests under ThreadSanitizer. The C++ suites run only in the checked
# builds, and those build only what the suites need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
for preset in plain asan tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
done
