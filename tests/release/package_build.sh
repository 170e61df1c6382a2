#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages with scripts/package into OUT_DIR, for the package tests that
# read them (a CTest fixture, so that one build serves them all).
#
#   package_build.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source_dir=$1
out=$2
for tool in dpkg-buildpackage dh; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$out"
started=$SECONDS
"$source_dir/scripts/package" "$out" >"$out.log" 2>&1 ||
    { tail -40 "$out.log"; echo "FAIL: scripts/package failed"; exit 1; }
echo "scripts/package: $((SECONDS - started)) s"
cat "$out.log"
