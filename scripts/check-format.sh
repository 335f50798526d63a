#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted as .clang-format says.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/notewright-format.$$; then
  echo "These files need clang-format:" >&2
  grep -oE '^[^: ]+\.(cpp|h):' /tmp/notewright-format.$$ | tr -d : | sort -u >&2
  rm -f /tmp/notewright-format.$$
  exit 1
fi
rm -f /tmp/notewright-format.$$
echo "formatting: ok"
