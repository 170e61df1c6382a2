#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts/package left in OUT_DIR: the package, its debug symbols and the .changes;
# lintian --pedantic on the .changes finds no error, warning or pedantic tag; the package's
# dependencies include the font and the libraries the program links; its programs are stripped
# and fully hardened, and their debug symbols are in the -dbgsym package; and the vantorel
# command unpacked from it with dpkg -x opens the main window on a copy of the sample in a real
# X server, with no error box.
#
#   package_test.sh OUT_DIR VERSION
set -euo pipefail
out=$1
version=$2
for tool in lintian dpkg-deb readelf Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[[ -d $out ]] || { echo "SKIP: no packages were built in $out"; exit 77; }

source "$(dirname "$0")/../support/test_session.sh"

arch=$(dpkg --print-architecture)
deb=$out/vantorel_${version}_$arch.deb
dbgsym=$out/vantorel-dbgsym_${version}_$arch.deb
changes=$out/vantorel_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
    [[ -f $file ]] || fail "scripts/package left no $(basename "$file"): $(ls "$out")"
done

# Every tag is shown, the overridden ones too; only info and experimental ones may remain.
status=0
lintian --pedantic --display-experimental --display-info --show-overrides \
    --fail-on error,warning,pedantic "$changes" 2>&1 | grep -v 'root privileges' || status=${PIPESTATUS[0]}
[[ $status -eq 0 ]] || problem "lintian failed (exit $status)"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || problem "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-liberation2 libqt6widgets6 libqt6printsupport6 libqscintilla2-qt6-15 \
    libjpeg62-turbo libcups2; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        problem "Depends lacks $package: $depends"
done
[[ $(dpkg-deb -f "$dbgsym" Depends) == "vantorel (= $version)" ]] ||
    problem "the -dbgsym package does not depend on this vantorel: $(dpkg-deb -f "$dbgsym" Depends)"

root=$work/root
dpkg -x "$deb" "$root"
dbgsym_root=$work/dbgsym
dpkg -x "$dbgsym" "$dbgsym_root"
for program in usr/bin/vantorel-check usr/libexec/vantorel/Vantorel usr/libexec/vantorel/failure-box; do
    sections=$(readelf -SW "$root/$program")
    ! grep -qE '\.(symtab|debug_[a-z]+|comment) ' <<<"$sections" || problem "$program is not stripped"
    readelf -dW "$root/$program" | grep -q 'BIND_NOW' || problem "$program is not linked with -z now"
    readelf -lW "$root/$program" | grep -q 'GNU_RELRO' || problem "$program is not linked with -z relro"
    readelf -hW "$root/$program" | grep -q 'Type: *DYN' || problem "$program is not position-independent"
    build_id=$(readelf -nW "$root/$program" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
    [[ -n $build_id ]] || problem "$program has no build ID"
    debug_file=$dbgsym_root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
    [[ -n $build_id && -f $debug_file ]] || problem "the -dbgsym package has no symbols for $program"
done

# The unpacked command, in a real X server, on a copy of the unpacked sample.
start_xvfb
unset QT_QPA_PLATFORM
cp -R "$root/usr/share/vantorel/sample" "$work/collection"
"$root/usr/bin/vantorel" "$work/collection" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The error box's caption is the bare application title.
error_box_shown() { xdotool search --onlyvisible --name '^Vantorel$' >/dev/null 2>&1; }
window=""
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Vantorel - Lanterfold Edition$' 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && break
    error_box_shown && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -n $window ]]; then
    [[ $(readlink "/proc/$program_pid/exe") == "$root/usr/libexec/vantorel/Vantorel" ]] ||
        problem "the unpacked vantorel ran $(readlink "/proc/$program_pid/exe")"
    settle "$program_pid" error_box_shown || error_box_shown || problem "the program did not settle after start-up"
fi
! error_box_shown || problem "an error box is shown: $(cat "$work/program.log")"
[[ -n $window ]] || problem "the main window did not appear: $(cat "$work/program.log")"
exit "$failed"
