#!/bin/sh
# run_fuzzer.sh FUZZER CORPUS-MAKER RUN-DIRECTORY SECONDS [KEPT-CORPUS]
# Starts from the corpus kept in the tree (when given) and fresh files from the real save
# path, then fuzzes for SECONDS; crashes land in RUN-DIRECTORY/.
set -eu
fuzzer=$1 seeds=$2 work=$3 seconds=$4 kept=${5:-}
mkdir -p "$work/corpus"
"$seeds" "$work/corpus"
if [ -n "$kept" ]; then cp "$kept"/* "$work/corpus/"; fi
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$work/corpus"
