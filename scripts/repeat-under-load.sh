#!/usr/bin/env bash
# Runs the ctest entries matching REGEX COUNT times each under load, with stress(1) keeping every
# core busy beside them, and stops at the first failure:
#   scripts/repeat-under-load.sh BUILD_DIR REGEX [COUNT]      (COUNT defaults to 20)
# For tests that once waited a guessed time for an event: such a test fails here when it still
# depends on the machine's speed.
set -euo pipefail
build=$1
regex=$2
count=${3:-20}
command -v stress >/dev/null || { echo "stress is not installed" >&2; exit 2; }
cores=$(nproc 2>/dev/null || echo 2)
# A process group of its own, so that its workers end with it.
setsid stress --cpu "$cores" --io 2 --vm 2 --vm-bytes 128M --timeout 1800 > /dev/null 2>&1 &
load=$!
trap 'kill -- -"$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT
sleep 1
# Each entry COUNT times in a row; up to half the cores' worth of entries at once.
ctest --test-dir "$build" -R "$regex" --repeat until-fail:"$count" -j"$(( (cores + 1) / 2 ))" \
  --output-on-failure --timeout 900
