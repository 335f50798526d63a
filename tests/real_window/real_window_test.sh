#!/usr/bin/env bash
# A program's screen in a real window on an X server, against the script driver's dump of the
# same screen: the window, read back from the server with xwd, must show the dump's picture
# pixel for pixel at a whole scale. Run under an X server of its own (xvfb-run, see
# CMakeLists.txt):
#   real_window_test.sh DECODER.py [--keys "NAME ..."] PROGRAM [ARGUMENTS...]
# With --keys the screen compared is the one after those keys (script driver key names; Space,
# Enter, Esc and single letters), typed into the window with xdotool.
# Exit status 77 (a skip) when there is no X server or no xwd/xwininfo to read it with.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
decoder=$1
shift
keys=""
if [ "${1:-}" = "--keys" ]; then
  keys=$2
  shift 2
fi
if [ -z "${DISPLAY:-}" ] || ! command -v xwd >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "SKIP: needs an X server (DISPLAY), xwd and xwininfo (x11-apps, x11-utils)"
  exit 77
fi
work=$(mktemp -d)
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
export XDG_STATE_HOME=$work/state

# The script driver's dump of the first screen: the program waits there for its first key.
: > script.txt
for key in $keys; do printf 'key %s\n' "$key" >> script.txt; done
printf 'png %s\n' "$work/dump.png" >> script.txt
NOTEWRIGHT_DRIVE=$work/script.txt "$@" > driven.txt 2>&1
status=$?
if [ "$status" -ne 0 ] || [ ! -s dump.png ]; then
  echo "FAIL: the driven run ended with $status and no dump:"
  cat driven.txt
  exit 1
fi

# The same program in a real window on this server, not SDL's offscreen stand-in.
echo "X server: $(xdpyinfo 2>/dev/null | grep -m1 'name of display' || echo "$DISPLAY")"
env -u NOTEWRIGHT_DRIVE SDL_VIDEODRIVER=x11 "$@" > window.txt 2>&1 &
program=$!
window=""
for _ in $(seq 1 400); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Notewright"/ {print $1; exit}')
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$window" ]; then
  echo "FAIL: no window came up:"
  cat window.txt
  exit 1
fi
echo "connected to the X server at $DISPLAY: window $window"
if [ -n "$keys" ]; then
  if ! command -v xdotool >/dev/null; then
    echo "SKIP: typing into the window needs xdotool"
    exit 77
  fi
  # Each key once the window takes input: it is mapped and focused first.
  for _ in $(seq 1 100); do
    xdotool windowfocus --sync "$window" 2>/dev/null && break
    sleep 0.05
  done
  for key in $keys; do
    case $key in
      Space) name=space ;;
      Enter) name=Return ;;
      Esc) name=Escape ;;
      *) name=$key ;;
    esac
    sleep 0.3
    xdotool key --window "$window" "$name"
  done
fi
# Until the window shows the screen (it draws soon after it maps; a blinking cell shows its
# visible phase every half second), at most 20 s.
result=""
for _ in $(seq 1 100); do
  if xwd -id "$window" -silent > window.xwd 2>/dev/null; then
    if result=$(python3 "$here/compare_screens.py" window.xwd dump.png "$decoder"); then
      echo "$result"
      exit 0
    fi
  fi
  sleep 0.2
done
echo "FAIL: the window never showed the dump's screen: $result"
exit 1
