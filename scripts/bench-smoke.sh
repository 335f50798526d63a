#!/usr/bin/env bash
# Runs every benchmark of a build once, briefly (a short minimum time; those with a fixed count
# of iterations run it), so that a benchmark that no longer fits the product fails loudly here
# rather than in the hands of the next person to measure with it. The figures are printed, never
# judged: a benchmark fails by its exit status or by an error it reports.
#   scripts/bench-smoke.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
failed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT

run() {
  local name=$1
  shift
  local start=$SECONDS
  "$@" > "$log" 2>&1
  local status=$?
  cat "$log"
  if [ "$status" -ne 0 ]; then
    failed+=("$name (exit $status)")
  elif grep -q "ERROR OCCURRED" "$log"; then
    failed+=("$name (a benchmark reported an error)")
  fi
  echo "-- $name: exit $status, $((SECONDS - start)) s"
}

google=(
  bench/cli/cli_bench bench/editor/editor_bench bench/pc/pc_bench bench/player/player_bench
  bench/preview/preview_bench bench/preview/midi_in_bench bench/render/render_bench
  bench/song/song_bench bench/sound/sound_bench bench/startup/startup_bench
)
for binary in "${google[@]}"; do
  run "$(basename "$binary")" "$build/$binary" --benchmark_min_time=0.01
done
run export_memory "$build/bench/cli/export_memory"
# A private JACK server of its own; never one that a user runs.
run audio_route_bench env JACK_NO_START_SERVER=1 "$build/bench/sound/audio_route_bench"
run render_cores "$build/bench/cli/render_cores" once
run terminal_bench "$build/bench/terminal/terminal_bench" 1
run timer_lateness "$build/bench/timing/timer_lateness" --seconds=1 --sink=discard
# The window's share of a core is measured under a real X server of its own.
run window_bench env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  "$build/bench/window/window_bench" 1
run idle_bench env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
  "$build/bench/idle/idle_bench" 1

if [ ${#failed[@]} -ne 0 ]; then
  printf 'benchmark smoke run FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "benchmark smoke run: every benchmark ran"
