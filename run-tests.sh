#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; the real-time tests (timer thread, the
# synthesizer's queue and audio callback, playback into the synthesizer) also run under
# ThreadSanitizer. Also checks the formatting.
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

echo "== the real-time tests with ThreadSanitizer"
"$top/scripts/build.sh" "$top/build-tsan" -DNOTEWRIGHT_THREAD_SANITIZE=ON -DNOTEWRIGHT_BENCH=OFF \
  --target pc_tests synth_tests timing_tests
# FluidSynth's OpenMP sample loader and JACK's cross-process hand-over are not instrumented.
export TSAN_OPTIONS="suppressions=$top/pc/sound/synth/tests/tsan.supp halt_on_error=1"
"$top/build-tsan/pc/tests/pc_tests" --gtest_brief=1
"$top/build-tsan/pc/sound/synth/tests/synth_tests" --gtest_brief=1
# The JACK runs measure against another process's clock, which the sanitizer's slowness upsets.
"$top/build-tsan/tests/timing/timing_tests" --gtest_brief=1 --gtest_filter=-*Jack*
unset TSAN_OPTIONS

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
"$top/scripts/build.sh" "$top/build-asan" -DNOTEWRIGHT_SANITIZE=ON -DNOTEWRIGHT_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j"$jobs" --timeout 900

echo "== the Debian package and the source tarball"
"$top/scripts/check-package.sh"
