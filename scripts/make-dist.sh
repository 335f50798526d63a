#!/usr/bin/env bash
# Writes the source tarball of the commit checked out: make-dist.sh VERSION OUTDIR.
# It holds what git holds (no build trees, nothing uncommitted), under notewright-VERSION/, and
# builds without git: the version is in CMakeLists.txt, nothing asks git for it.
set -euo pipefail
version=$1
out=$2
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$(pwd -P)" ]; then
  echo "make-dist: $top is not a git checkout; a source tarball is made from the repository" >&2
  exit 1
fi
if ! git diff --quiet HEAD -- 2>/dev/null; then
  echo "make-dist: uncommitted changes are not in the tarball (it holds HEAD)" >&2
fi
tarball=$out/notewright-$version.tar.gz
git archive --format=tar.gz --prefix="notewright-$version/" -o "$tarball" HEAD
echo "$tarball"
