#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of the same tree give the same bytes: the tree's files are copied to another
# folder, as a second clone would be (another path, other file times), scripts/package builds
# there, and its .deb and -dbgsym .deb must equal those of the first build in OUT_DIR. The
# build writes nothing beside the copy. Where they differ, diffoscope (if installed) shows how.
#
#   reproducible_test.sh SOURCE_DIR OUT_DIR VERSION
set -euo pipefail
source_dir=$1
first=$2
version=$3
[[ -d $first ]] || { echo "SKIP: no packages were built in $first"; exit 77; }

source "$(dirname "$0")/../support/test_session.sh"

# The second clone: the same files, checked out later into another folder.
clone=$work/clone/vantorel-second
mkdir -p "$clone"
cd "$source_dir"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' file; do
        [[ -e $file || -L $file ]] && cp -P --parents -t "$clone" -- "$file"
    done < <(git ls-files -z --cached --others --exclude-standard)
else
    cp -R . "$clone"
    rm -rf "$clone"/build*
fi
(cd "$clone" && find . -printf '%P\n' | sort) >"$work/before"

started=$SECONDS
"$clone/scripts/package" "$work/second" >"$work/package.log" 2>&1 ||
    { tail -30 "$work/package.log"; fail "scripts/package failed in the second clone"; }
echo "second build: $((SECONDS - started)) s"

[[ $(ls "$work/clone") == vantorel-second ]] || problem "scripts/package wrote beside the tree: $(ls "$work/clone")"
(cd "$clone" && find . -printf '%P\n' | grep -v '^build-package\(/\|$\)' | sort) >"$work/after"
diff "$work/before" "$work/after" >"$work/tree.diff" ||
    problem "scripts/package changed the tree outside build-package/: $(cat "$work/tree.diff")"

arch=$(dpkg --print-architecture)
for name in "vantorel_${version}_$arch.deb" "vantorel-dbgsym_${version}_$arch.deb"; do
    if [[ ! -f $first/$name || ! -f $work/second/$name ]]; then
        problem "$name is missing from one of the builds"
    elif cmp -s "$first/$name" "$work/second/$name"; then
        echo "same bytes: $name ($(sha256sum <"$first/$name" | cut -c1-16))"
    else
        problem "$name differs between the two builds"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$first/$name" "$work/second/$name" | head -80 || true
        fi
    fi
done
exit "$failed"
