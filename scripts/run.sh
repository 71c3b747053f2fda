#!/usr/bin/env bash
# Sets up, builds and launches the player. Without a display it renders the
# demo to brimtone-demo.wav in the current folder instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the dialog cannot open." >&2
  echo "Rendering the demo with brimtone-render instead." >&2
  BUILD_TARGETS="brimtone-render demos" "$root/scripts/build.sh"
  out="$PWD/brimtone-demo.wav"
  "$build/apps/brimtone-render/brimtone-render" "$build/demo/demo.nsf" -t 1 -s 40 -o "$out"
  echo "Wrote $out" >&2
  exit 0
fi

BUILD_TARGETS="brimtone demos" "$root/scripts/build.sh"
exec "$build/apps/brimtone/brimtone" "$@"
