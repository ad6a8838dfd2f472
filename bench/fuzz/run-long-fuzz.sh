#!/usr/bin/env bash
# The fuzzer for ten minutes (or the seconds given), where the test run gives
# it twenty seconds.
# Usage: bench/fuzz/run-long-fuzz.sh [<seconds>] [<build-folder>]
set -euo pipefail
exec "$(dirname "$0")/../../fuzz/run-fuzzer.sh" "${1:-600}" "${2:-build-fuzz}"
