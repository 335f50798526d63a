#!/usr/bin/env bash
# Installs what is missing, builds, installs into ./out and starts Notewright.
# Arguments are passed to the launcher (for example: ./notewright.sh info SONG.TRK).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
# Everything before the launcher speaks on stderr: standard output is the program's own
# (./notewright.sh info SONG.TRK > info.txt holds only what info says).
"$top/scripts/install-deps.sh" >&2
"$top/scripts/build.sh" "$top/build" -DNOTEWRIGHT_TESTS=OFF -DNOTEWRIGHT_BENCH=OFF >&2
cmake --install "$top/build" --prefix "$top/out" >/dev/null
exec "$top/out/bin/notewright" "$@"
