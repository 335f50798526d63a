#!/usr/bin/env bash
# Fails when a source includes a header of a floor above its own. The link graph keeps the
# libraries apart; this keeps the folders inside pc/ and the editor honest as well:
# - pc/os (the host operating system) stands on nothing of the project;
# - the machine (pc/*.h, pc/*.cpp, pc/dos_api) stands on pc/os only;
# - the backends (fonts, render, sdl, term, sound, drive, state) never reach up to pc/host, the
#   session and run loop above them, and the sound devices know no SDL;
# - player/ knows no screen: nothing of ui/ or editor/, nor the video card;
# - the editor's shared floor (its folder's own files but editor.h, the record of all of it)
#   includes no screen's folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
status=0

# forbid WHAT PATTERN FILES...: none of FILES may include a header whose path starts with
# PATTERN; WHAT says which rule a hit breaks.
forbid() {
  local what=$1 pattern=$2
  shift 2
  local hits
  hits=$(grep -HnE "#include \"($pattern)" "$@" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$what:" >&2
    echo "$hits" >&2
    status=1
  fi
}

# The C++ sources under each folder given, tests aside (found on disk: a source tarball has no
# git).
sources() { find "$@" -name '*.cpp' -o -name '*.h' | grep -v '/tests/' | sort || true; }

mapfile -t os < <(sources pc/os)
[ ${#os[@]} -gt 0 ] && forbid "pc/os includes a floor above it" 'pc/[a-z_0-9]+\.h|pc/(dos_api|fonts|render|sdl|term|sound|drive|state|host)/|song/|player/|ui/|editor/|cli/' "${os[@]}"

mapfile -t machine < <(find pc -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h'; sources pc/dos_api)
forbid "the machine includes a floor above it" 'pc/(fonts|render|sdl|term|sound|drive|state|host)/|song/|player/|ui/|editor/|cli/' "${machine[@]}"

mapfile -t backends < <(sources pc/fonts pc/render pc/sdl pc/term pc/sound pc/drive pc/state)
forbid "a backend includes the session or run loop above it" 'pc/host/' "${backends[@]}"
mapfile -t sound < <(sources pc/sound)
forbid "the sound devices include SDL's folder" 'pc/sdl/' "${sound[@]}"
mapfile -t term < <(sources pc/term)
forbid "the terminal front-end includes the window's folder" 'pc/sdl/' "${term[@]}"

mapfile -t player < <(sources player)
forbid "the player includes a screen" 'ui/|editor/|pc/video\.h' "${player[@]}"

mapfile -t editor_floor < <(find editor -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h' | grep -vE '^editor/(editor\.h|main\.cpp|playback\.cpp|editor_keys\.cpp)$')
forbid "the editor's shared floor includes a screen's folder" 'editor/[a-z_]+/' "${editor_floor[@]}"

[ $status -eq 0 ] && echo "layers: ok"
exit $status
