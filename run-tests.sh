#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; the real-time tests (timer thread, the
# synthesizer's queue and audio callback, playback into the synthesizer and through JACK, the
# sound devices, the journal's sync thread) also run under ThreadSanitizer. Every benchmark runs
# once briefly. Also checks the formatting.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export JACK_NO_START_SERVER=1
# The editor keeps a journal of unsaved work in the user's state directory; the tests' runs keep
# theirs in a directory of their own, so they neither leave anything in the home directory nor
# meet a journal of the user's.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
trap 'rm -rf "$XDG_STATE_HOME"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

"$top/scripts/check-format.sh"

echo "== build and test"
"$top/scripts/build.sh" "$top/build-test"
ctest --test-dir "$top/build-test" --output-on-failure -j"$jobs" --timeout 600
# The window tests say which X server they reached; a run that never connected shows here.
echo "-- the X window tests:"
grep -h "connected to the X server" "$top/build-test/Testing/Temporary/LastTest.log" | sort | uniq -c
grep -q "connected to the X server" "$top/build-test/Testing/Temporary/LastTest.log" ||
  echo "   (none connected: every X window test was skipped)"

echo "== every benchmark once, briefly"
"$top/scripts/bench-smoke.sh" "$top/build-test" > "$top/build-test/bench-smoke.log" 2>&1 || {
  cat "$top/build-test/bench-smoke.log"
  exit 1
}
grep -E "^-- |benchmark smoke run" "$top/build-test/bench-smoke.log"

echo "== the real-time tests with ThreadSanitizer"
"$top/scripts/build.sh" "$top/build-tsan" -DNOTEWRIGHT_THREAD_SANITIZE=ON -DNOTEWRIGHT_BENCH=OFF \
  --target pc_tests synth_tests sound_tests timing_tests state_sync_tests
# FluidSynth's OpenMP sample loader and libjack are not instrumented: only calls made from
# inside those libraries are left out (tsan.supp).
export TSAN_OPTIONS="suppressions=$top/pc/sound/synth/tests/tsan.supp halt_on_error=1"
# Runs a test program under the sanitizer; prints its failures, or its count of tests passed
# and the name of every test that skipped itself.
tsan_run() {
  local out status
  out=$(mktemp)
  "$@" > "$out" 2>&1 && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$out"
    rm -f "$out"
    echo "ThreadSanitizer stage: $(basename "$1") FAILED (exit $status)"
    return 1
  fi
  local passed skipped
  passed=$(grep -c '^\[       OK \]' "$out" || true)
  skipped=$(grep -c '^\[  SKIPPED \] [A-Za-z_/]*\.[A-Za-z_/0-9]* (' "$out" || true)
  echo "$(basename "$1"): $passed passed, $skipped skipped"
  grep '^\[  SKIPPED \] [A-Za-z_/]*\.[A-Za-z_/0-9]* (' "$out" | sed 's/^/   /' || true
  rm -f "$out"
}
tsan_run "$top/build-tsan/pc/tests/pc_tests"
tsan_run "$top/build-tsan/pc/sound/synth/tests/synth_tests"
# Two of the sound tests judge JACK timing to the period, against a client of the same process;
# under the sanitizer's slowness the server's cycles come late and those judgements mean
# nothing. Their callbacks still run here, in the other JACK tests.
tsan_run "$top/build-tsan/pc/sound/tests/sound_tests" \
  --gtest_filter=-JackAudio.AKeyboardNoteReachesThePortWithinAPeriodAndABlock:JackMidiSourceTest.NotesSentToTheInputPortArriveWithTheirTimes
tsan_run "$top/build-tsan/tests/timing/timing_tests"
tsan_run "$top/build-tsan/tests/state_sync/state_sync_tests"
unset TSAN_OPTIONS

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" "$top/build-asan" -DNOTEWRIGHT_SANITIZE=ON -DNOTEWRIGHT_BENCH=OFF
# SDL keeps a per-thread buffer for threads it did not make (tests/support/lsan.supp).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp" \
  ctest --test-dir "$top/build-asan" --output-on-failure -j"$jobs" --timeout 900

echo "== the Debian package and the source tarball"
"$top/scripts/check-package.sh"
