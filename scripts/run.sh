#!/usr/bin/env bash
# Installs what is missing, builds Lectaria and starts it on the shipped database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the program and what it needs to run (its tool, the page, the content
# database, the voice programs): the test suites are scripts/test.sh's to build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLECTARIA_CPP_TESTS=OFF
cmake --build build --parallel "$(nproc)" --target lectaria lectaria-ipc
exec build/lectaria "$@"
