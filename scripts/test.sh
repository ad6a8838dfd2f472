#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test:
# C++ unit and integration tests, the page's tests, the end-to-end suite and the fuzzer;
# then the C++ suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the threaded ones under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTARIA_TEST_BUILD=ON
cmake --build build-test --parallel "$(nproc)"
cd build-test
ctest --output-on-failure --parallel "$(nproc)"
cd ..
cmake --preset asan
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)"
cmake --preset tsan
cmake --build --preset tsan --parallel "$(nproc)"
ctest --preset tsan --parallel "$(nproc)"
