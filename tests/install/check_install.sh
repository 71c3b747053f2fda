#!/usr/bin/env bash
# Installs the build into a scratch prefix, stripped, and checks what a
# desktop needs of it: the programs, the desktop entry, the MIME type, the
# icons, the demos, the README and the man pages.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" --strip >/dev/null
share="$prefix/share"

for program in brimtone brimtone-render; do
  binary="$prefix/bin/$program"
  if [ ! -x "$binary" ]; then
    fail "$program is not installed"
    continue
  fi
  if readelf -S --wide "$binary" | grep -qE '\.symtab|\.debug_'; then
    fail "$program is not stripped"
  fi
done

entry="$share/applications/brimtone.desktop"
if [ ! -f "$entry" ]; then
  fail "no desktop entry"
else
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
  else
    echo "desktop-file-validate not found: the entry is not validated" >&2
  fi
  exec_line="$(grep '^Exec=' "$entry")"
  [ "$exec_line" = "Exec=brimtone --user-settings %f" ] || fail "unexpected $exec_line"
  grep -qx 'MimeType=audio/x-nsf;audio/x-nsfe;' "$entry" ||
    fail "the entry names no audio/x-nsf and audio/x-nsfe"
  # The installed player accepts the options the entry starts it with.
  "$prefix/bin/brimtone" --user-settings --help >/dev/null ||
    fail "brimtone refuses the entry's --user-settings"
fi
# The installed player finds its demos beside itself: the chooser starts there.
"$prefix/bin/brimtone" --help | grep -qF "$(realpath "$share/brimtone")/" ||
  fail "brimtone --help names no demo folder in $share/brimtone"

mime="$share/mime/packages/brimtone.xml"
if [ ! -f "$mime" ]; then
  fail "no MIME package file"
else
  xmllint --noout "$mime" || fail "the MIME package file does not parse"
  if command -v update-mime-database >/dev/null; then
    # The database built from it alone maps the name and the magic to the type.
    complaints="$(XDG_DATA_DIRS="$share" update-mime-database "$share/mime" 2>&1)" || fail "update-mime-database failed"
    [ -z "$complaints" ] || fail "update-mime-database: $complaints"
    grep -qx 'audio/x-nsf:\*\.nsf' "$share/mime/globs" || fail "no *.nsf glob in the database"
    grep -aq 'audio/x-nsf' "$share/mime/magic" || fail "no magic for audio/x-nsf in the database"
    grep -aqF "$(printf 'NESM\032')" "$share/mime/magic" || fail "the magic is not NESM\\x1a"
    grep -qx 'audio/x-nsfe:\*\.nsfe' "$share/mime/globs" || fail "no *.nsfe glob in the database"
    grep -aqF 'NSFE' "$share/mime/magic" || fail "no NSFE magic in the database"
  fi
fi

[ -f "$share/icons/hicolor/scalable/apps/brimtone.svg" ] || fail "no SVG icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/brimtone.png"
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  # The signature, then IHDR's width and height, big-endian.
  read -r -a bytes <<<"$(od -An -tu1 -w24 -N24 "$png")"
  [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "$png is not a PNG"
  width=$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))
  height=$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

# The window shows the installed icon even where no icon folder the desktop
# searches holds it.
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
  mkdir "$prefix/run"
  icon="$(cd "$prefix/run" && XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS=/nonexistent \
    QT_QPA_PLATFORM=xcb xvfb-run -a bash -c '
      "$1" & pid=$!
      for _ in $(seq 150); do
        for id in $(xwininfo -root -tree | awk "/\"Brimtone\"/ {print \$1}"); do
          if xwininfo -id "$id" | grep -q IsViewable; then
            xprop -id "$id" _NET_WM_ICON | head -1
            kill "$pid"
            exit 0
          fi
        done
        sleep 0.2
      done
      kill "$pid"' window "$prefix/bin/brimtone" 2>/dev/null)" || true
  grep -q 'Icon (' <<<"$icon" || fail "the window shows no icon: $icon"
fi

for demo in demo fds_demo mmc5_demo n163_demo s5b_demo vrc6_demo vrc7_demo; do
  file="$share/brimtone/$demo.nsf"
  if [ ! -f "$file" ]; then
    fail "no $demo.nsf"
  elif [ "$(head -c 5 "$file" | od -An -tx1 | tr -d ' ')" != "4e45534d1a" ]; then
    fail "$demo.nsf is not an NSF file"
  fi
done

[ -f "$share/doc/brimtone/README.md" ] || fail "no README"

for program in brimtone brimtone-render; do
  page="$share/man/man1/$program.1"
  if [ ! -f "$page" ]; then
    fail "no man page for $program"
    continue
  fi
  if command -v groff >/dev/null; then
    warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || fail "$page: $warnings"
  fi
  # Every option the program lists is described on its page.
  text="$(sed 's/\\-/-/g' "$page")"
  for option in $("$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$page does not describe $option"
  done
  # Both the page and the help name every chip the program plays, and the
  # PAL machine's frames; lines are joined, as a name may be broken.
  help="$("$prefix/bin/$program" --help | tr '\n' ' ')"
  page_text="$(tr '\n' ' ' <<<"$text")"
  for chip in 2A03 VRC6 VRC7 FDS MMC5 "Namco 163" "Sunsoft 5B" "PAL frame"; do
    grep -qF -- "$chip" <<<"$page_text" || fail "$page does not name $chip"
    grep -qF -- "$chip" <<<"$help" || fail "$program --help does not name $chip"
  done
  grep -q "once per 29781.cycle NTSC frame" <<<"$page_text" &&
    fail "$page says PLAY runs once per NTSC frame only"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "The installed tree is complete."
