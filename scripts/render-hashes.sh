#!/usr/bin/env bash
# Prints a hash of SECONDS of every track of every demo, benchmark load and
# shared test file, rendered by BUILD_DIR's brimtone-render: run it before
# and after a change that must not move one output byte, and diff the two.
# RENDER_ARGS are passed on (RENDER_ARGS="--filter none" for the engine's
# mix without the output filter).
#   scripts/render-hashes.sh [BUILD_DIR] [SECONDS] > hashes.txt
set -euo pipefail
build=${1:-build}
seconds=${2:-120}
render="$build/apps/brimtone-render/brimtone-render"
root=$(cd "$(dirname "$0")/.." && pwd)
files=("$build"/demo/*.nsf "$build"/bench/nsf/*.nsf)
if [ -d "$root/../shared/nsf" ]; then files+=("$root"/../shared/nsf/*.nsf); fi
# --yes: files of another version number are hashed too.
for file in "${files[@]}"; do
  # A file the renderer refuses is named and left out, not the end of the list.
  if ! info=$("$render" --yes --info --json "$file" 2>/dev/null); then
    echo "$(basename "$file"): refused" >&2
    continue
  fi
  tracks=$(printf '%s\n' "$info" | sed -n 's/^  "tracks": \([0-9]*\),$/\1/p')
  for ((t = 1; t <= tracks; t++)); do echo "$file $t"; done
done | xargs -P "$(nproc)" -n 2 sh -c \
  'printf "%s %s %s\n" "$(basename "$1")" "$2" "$("$0" "$1" --yes -t "$2" -s '"$seconds"' -q -o - '"${RENDER_ARGS:-}"' | sha256sum | cut -c1-16)"' \
  "$render" | sort
