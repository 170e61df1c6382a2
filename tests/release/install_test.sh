#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` as the user running the tests, into a fresh prefix under a fresh DESTDIR:
# every file and link it makes lies under DESTDIR + prefix and is in the install manifest, the
# prefix chosen when the tree was configured gets nothing, and the expected files are there.
#
#   install_test.sh BUILD_DIR CONFIGURED_PREFIX EXPECTED_PATH...
set -euo pipefail
build=$1
configured_prefix=$2
shift 2
expected=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Both absolute and not existing yet: anything written to the prefix without DESTDIR shows.
prefix=$work/prefix
destdir=$work/destdir
root=$destdir$prefix
touch "$work/started"
sleep 1 # file times have a one-second grain on some file systems

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }

[[ ! -e $prefix ]] || problem "files were written to the prefix outside DESTDIR: $(find "$prefix" | head -3)"

# The manifest names each path as it will be used, under the prefix; it lies under DESTDIR.
manifest=$build/install_manifest.txt
[[ -s $manifest ]] || { echo "FAIL: no install manifest"; exit 1; }
while IFS= read -r path; do
    [[ $path == "$prefix"/* ]] || problem "manifest path outside the prefix: $path"
    [[ -e $destdir$path || -L $destdir$path ]] || problem "manifest path not installed under DESTDIR: $path"
    if [[ -L $destdir$path ]]; then
        target=$(readlink -f "$destdir$path") || target=""
        [[ -e $target && $target == "$root"/* ]] || problem "link leads outside the install: $path"
    fi
    # The configure-time prefix must not have been touched (a path fixed when configuring).
    counterpart=$configured_prefix${path#"$prefix"}
    if [[ -e $counterpart && $counterpart -nt $work/started ]]; then
        problem "written at the configured prefix: $counterpart"
    fi
done <"$manifest"

# Nothing beyond the manifest under DESTDIR (folders aside).
find "$destdir" \( -type f -o -type l \) -printf '/%P\n' | sort >"$work/found"
sort -u "$manifest" >"$work/listed"
extra=$(comm -23 "$work/found" "$work/listed")
[[ -z $extra ]] || problem "installed but not in the manifest: $extra"

for path in "${expected[@]}"; do
    [[ -e $root/$path ]] || problem "not installed: $path"
done
exit "$fail"
