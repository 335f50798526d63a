#!/usr/bin/env bash
# Draws docs/main-screen.png, the main screen the README and the AppStream metadata show:
# make-screenshot.sh BUILD_DIR. The demonstration soundtrack is loaded and has played a few
# seconds; the run is scripted in timer interrupts, so the picture is the same on every machine.
set -euo pipefail
build=$1
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir "$work/songs"
cp "$work/prefix/share/notewright/songs/DEMO.TRK" "$work/songs/"
# Past the splash, F1 plays from the first entry; 300 interrupts are about eight seconds.
printf 'key Space\ntick 20\nkey F1\ntick 300\npng %s\n' "$top/docs/main-screen.png" >"$work/script.txt"
(cd "$work" && XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy NOTEWRIGHT_DRIVE="$work/script.txt" \
  NOTEWRIGHT_DRIVE_OUT=/dev/null "$work/prefix/bin/notewright" songs/DEMO.TRK >/dev/null)
echo "$top/docs/main-screen.png"
