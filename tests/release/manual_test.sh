#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each manual page, as installed (compressed), renders through man without a single warning
# and shows its name line and its sections.
#
#   manual_test.sh PAGE.1.gz...
set -euo pipefail
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for page in "$@"; do
    name=$(basename "$page" .1.gz)
    status=0
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/$name.txt" 2>"$work/$name.err" || status=$?
    if [[ $status -ne 0 || -s $work/$name.err ]]; then
        echo "FAIL: man --warnings -l $page (exit $status):"
        cat "$work/$name.err"
        fail=1
    fi
    for heading in "NAME" "SYNOPSIS" "DESCRIPTION" "EXIT STATUS" "EXAMPLES" "SEE ALSO"; do
        grep -qx "$heading" "$work/$name.txt" || { echo "FAIL: $name(1) has no $heading section"; fail=1; }
    done
    grep -q "^       $name - " "$work/$name.txt" || { echo "FAIL: $name(1) has no name line for $name"; fail=1; }
done
exit "$fail"
