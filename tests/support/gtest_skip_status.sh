#!/bin/sh
# Runs a gtest program with its arguments and gives ctest its status, except that a run in which
# no test failed but some skipped themselves ends with 77, which ctest reports as a skip: without
# it a run of skips alone would show as a pass. A failure or a crash keeps its own status.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" > "$output" 2>&1
status=$?
cat "$output"
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$output"; then
  exit 77
fi
exit "$status"
