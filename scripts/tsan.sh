#!/usr/bin/env bash
# Builds the playback tests with ThreadSanitizer and runs them: the play
# thread's protocol with the in-memory device (including a stress of many
# start, restart and stop cycles) and the SDL device on SDL's disk driver.
# Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
BUILD_DIR="$build" BRIMTONE_SANITIZE=thread \
  CMAKE_ARGS="-DBRIMTONE_GUI=OFF -DBRIMTONE_BENCH=OFF" \
  BUILD_TARGETS="brimtone_core_tests brimtone_sdl_tests" \
  "$root/scripts/build.sh"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/brimtone_core_tests" \
  --gtest_filter='ParseCallNumber.*:WaveQueue.*:MemoryWaveDevice.*:PlayThread*.*:StopDuringFrameTest.*:DialogThreadTest.*'
"$build/tests/sdl/brimtone_sdl_tests"
