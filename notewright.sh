#!/usr/bin/env bash
# Installs what is missing, builds, installs into ./out and starts Notewright.
# Arguments are passed to the launcher (for example: ./notewright.sh info SONG.TRK).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build" -DNOTEWRIGHT_TESTS=OFF -DNOTEWRIGHT_BENCH=OFF
cmake --install "$top/build" --prefix "$top/out" >/dev/null
exec "$top/out/bin/notewright" "$@"
