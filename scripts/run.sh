#!/usr/bin/env bash
# Sets up, builds and launches the player.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_TARGETS="brimtone demos" "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
exec "$build/apps/brimtone/brimtone" "$@"
