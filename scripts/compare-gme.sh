#!/usr/bin/env bash
# Renders every track of the shared test files and of the demos with Brimtone
# and with libgme and prints their spectral similarity (README.md, "Comparing
# with another player"). Needs libgme: apt-get install libgme-dev. Extra
# arguments go to gme_compare, e.g. -s 60 or -d.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
if [ ! -x "$build/bench/gme_compare" ]; then
  echo "gme_compare is built only where libgme is installed: apt-get install libgme-dev" >&2
  exit 1
fi
shopt -s nullglob
"$build/bench/gme_compare" --all-tracks "$@" "$root"/../shared/nsf/*.nsf "$build"/demo/*.nsf
