#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each manual page, as installed (compressed), renders through man without a single warning
# and shows its name line and its sections. With --kinds-of CHECK, the page of vantorel-check
# must also name every kind of finding that CHECK can print (as its --json summary lists them).
#
#   manual_test.sh [--kinds-of VANTOREL_CHECK] PAGE.1.gz...
set -euo pipefail
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }

checker=
if [[ ${1-} == --kinds-of ]]; then
    checker=$2
    shift 2
fi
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

if [[ -n $checker ]]; then
    page="$work/vantorel-check.txt"
    [[ -s $page ]] || { echo "FAIL: --kinds-of needs the vantorel-check page"; exit 1; }
    # The kinds as the checker itself knows them: every one is counted in --json's summary.
    mkdir -p "$work/collection"
    for list in pclist.txt N64list.txt psx2list.txt psxlist.txt DClist.txt GBList.txt; do
        : >"$work/collection/$list"
    done
    for type in PC N64 PSX2 PSX DC GB; do mkdir -p "$work/collection/Cheats/$type"; done
    kinds=$("$checker" --json "$work/collection" |
        python3 -c 'import json, sys; print("\n".join(json.load(sys.stdin)["summary"]["by_kind"]))')
    [[ -n $kinds ]] || { echo "FAIL: $checker --json listed no kinds"; exit 1; }
    # Each kind is a term of the page: a tag line of its own, alone or among others ("a, b").
    while read -r kind; do
        grep -Eq "^       ([a-z-]+, )*$kind(,| |$)" "$page" ||
            { echo "FAIL: vantorel-check(1) does not describe the kind $kind"; fail=1; }
    done <<<"$kinds"
fi
exit "$fail"
