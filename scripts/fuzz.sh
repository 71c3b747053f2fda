#!/usr/bin/env bash
# Fuzzes the loader and the frame loop with libFuzzer, ASan and UBSan.
#   scripts/fuzz.sh [SECONDS]   (default 60; CI runs the default)
# The seed corpus is the project's fixtures and demos, its NSFe, NSF2
# metadata and M3U seeds (fuzz/seeds), plus the shared test files when
# present; findings are written to build-fuzz/findings/ and make
# the script fail. A longer run, e.g. an hour: scripts/fuzz.sh 3600
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
CC=clang CXX=clang++ BUILD_DIR="$build" BRIMTONE_SANITIZE=address,undefined \
  CMAKE_ARGS="-DBRIMTONE_FUZZ=ON -DBRIMTONE_GUI=OFF -DBRIMTONE_BENCH=OFF" \
  BUILD_TARGETS="nsf_fuzz demos fixtures" "$root/scripts/build.sh"

corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp -f "$build"/fixtures/*.nsf "$build"/demo/*.nsf "$corpus"/ 2>/dev/null || true
cp -f "$root"/../shared/nsf/*.nsf "$corpus"/ 2>/dev/null || true
# Small NSFe, NSF2-metadata and M3U files of the project's own.
cp -f "$root"/fuzz/seeds/* "$corpus"/

# The target's scratch files go to a folder of this run, removed however it
# ends (a crash skips the target's own clean-up).
scratch="$(mktemp -d "${TMPDIR:-/tmp}/brimtone-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$build/fuzz/nsf_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus"
