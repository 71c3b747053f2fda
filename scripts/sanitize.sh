#!/usr/bin/env bash
# Builds and runs the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the playback tests with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
BUILD_DIR="$root/build-asan" BRIMTONE_SANITIZE=address,undefined \
  CMAKE_ARGS="-DBRIMTONE_BENCH=OFF" "$root/scripts/test.sh"
"$root/scripts/tsan.sh"
