#!/usr/bin/env bash
# Installs what is missing, then configures and builds into $BUILD_DIR
# (default build/). BRIMTONE_SANITIZE selects sanitizers for the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DBRIMTONE_SANITIZE="${BRIMTONE_SANITIZE:-}" \
  ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
# clangd and clang-tidy find the compile commands at the root.
if [ "$build" = "$root/build" ]; then
  ln -sf build/compile_commands.json "$root/compile_commands.json"
fi
