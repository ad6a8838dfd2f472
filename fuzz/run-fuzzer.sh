#!/usr/bin/env bash
# Builds the fuzz targets in a clang configuration of the project (fuzzer,
# address and undefined-behaviour sanitizers, invariant checks on) and runs
# each for a bounded time.
# Usage: fuzz/run-fuzzer.sh <seconds> <build-folder>
set -euo pipefail
seconds=${1:-60}
build=${2:-build-fuzz}
here=$(cd "$(dirname "$0")" && pwd)
CC=clang CXX=clang++ cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_UNITY_BUILD=ON \
  -DLECTARIA_FUZZ=ON -DLECTARIA_SANITIZE=address,undefined -DLECTARIA_ASSERTIONS=ON -DLECTARIA_BUILD_SHELL=OFF >/dev/null
cmake --build "$build" --target argument_decoding_fuzzer >/dev/null
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$here"/corpus/* "$corpus"/
"$build"/fuzz/argument_decoding_fuzzer -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
