#!/usr/bin/env bash
# Takes a screenshot of the dialog under Xvfb into docs/screenshot.png (or the
# path given), with the demo loaded through a settings file in a scratch folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screenshot.png}")"
BUILD_TARGETS="brimtone demos" "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Brimtone.dat: trace off, Overwrite, range 0-0, the demo (copied beside it)
# as the remembered file, no log path; each path field is 260 bytes.
if [ -f "$build/demo/demo.nsf" ]; then
  cp "$build/demo/demo.nsf" "$work/demo.nsf"
  name="demo.nsf"
  {
    printf '\0\1'
    head -c 8 /dev/zero
    printf '%s' "$name"
    head -c $((260 - ${#name})) /dev/zero
    head -c 260 /dev/zero
  } >"$work/Brimtone.dat"
fi

mkdir -p "$(dirname "$out")"
cd "$work"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1" &
  pid=$!
  sleep 3
  import -window root "$2"
  kill "$pid"
  wait "$pid" || true
' shot "$build/apps/brimtone/brimtone" "$work/root.png"
# Without a window manager the dialog is the only thing on the black screen.
convert "$work/root.png" -trim +repage "$out"
echo "Screenshot: $out"
