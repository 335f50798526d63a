#!/bin/sh
# run_fuzzer.sh FUZZER CORPUS-MAKER RUN-DIRECTORY SECONDS
# Makes fresh seeds with the real save path, then fuzzes for SECONDS; crashes land in WORK/.
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4
mkdir -p "$work/corpus"
"$seeds" "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$work/corpus"
