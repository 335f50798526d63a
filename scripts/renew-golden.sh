#!/usr/bin/env bash
# Renews the golden corpus after an intended change of what the player sends:
#   scripts/renew-golden.sh [BUILD_DIR]        (default: build)
# Writes the small songs anew from tests/data/golden/make_songs.py, copies the demonstration
# song and the fuzzers' seed soundtracks beside them, and records for each the log that
# `notewright export SONG.trk OUT --raw` writes (SONG.raw) and its exit status and messages
# (SONG.status). A SONG.args file holds further export options. Review the diff before committing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
golden=$top/tests/data/golden
tool=$build/cli/notewright
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }

python3 "$golden/make_songs.py" "$golden"
cp "$build/cli/DEMO.TRK" "$golden/demo.trk"
for seed in "$top"/fuzz/corpus/*.trk; do
  name=$(basename "$seed")
  [ "$name" = demo.trk ] && continue # the demonstration song is there already
  cp "$seed" "$golden/seed-$name"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for song in "$golden"/*.trk; do
  name=$(basename "$song" .trk)
  args=()
  [ -f "$golden/$name.args" ] && read -r -a args < "$golden/$name.args"
  rm -f "$work"/*
  cp "$song" "$work/$name.trk"
  status=0
  (cd "$work" && "$tool" export "$name.trk" "$name.raw" --raw "${args[@]}" 2> err.txt) || status=$?
  { echo "exit $status"; cat "$work/err.txt"; } > "$golden/$name.status"
  if [ -f "$work/$name.raw" ]; then
    cp "$work/$name.raw" "$golden/$name.raw"
  else
    rm -f "$golden/$name.raw"
  fi
  echo "$name: exit $status"
done
