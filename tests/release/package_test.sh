#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/package end to end: the package builds, lintian finds no error and no warning, its
# dependencies include the fonts and the libraries the program links, its programs are
# stripped and fully hardened, and the vantorel command unpacked from it with dpkg -x opens
# the main window on a copy of the sample in a real X server, with no error box.
#
#   package_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
for tool in lintian dpkg-deb dpkg-shlibdeps readelf Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/test_session.sh"

started=$SECONDS
"$source_dir/scripts/package" "$work/out" >"$work/package.log" 2>&1 ||
    { tail -30 "$work/package.log"; echo "FAIL: scripts/package failed"; exit 1; }
deb=$work/out/vantorel_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "FAIL: no $deb: $(ls "$work/out")"; exit 1; }
echo "scripts/package: $((SECONDS - started)) s"

# Informational tags are shown; errors and warnings fail.
status=0
lintian --display-info --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' || status=${PIPESTATUS[0]}
[[ $status -eq 0 ]] || problem "lintian failed (exit $status)"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || problem "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-dejavu-core fonts-liberation2 libqt6widgets6 libqt6printsupport6 libqscintilla2-qt6-15 \
    libjpeg62-turbo libcups2; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        problem "Depends lacks $package: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
for program in usr/bin/vantorel-check usr/libexec/vantorel/Vantorel; do
    sections=$(readelf -SW "$root/$program")
    ! grep -qE '\.(symtab|debug_[a-z]+|comment) ' <<<"$sections" || problem "$program is not stripped"
    readelf -dW "$root/$program" | grep -q 'BIND_NOW' || problem "$program is not linked with -z now"
    readelf -lW "$root/$program" | grep -q 'GNU_RELRO' || problem "$program is not linked with -z relro"
    readelf -hW "$root/$program" | grep -q 'Type: *DYN' || problem "$program is not position-independent"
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
    # Start-up is over once the program sits in its event loop: asleep, and no CPU time used
    # for half a second. Until then an error box may still come, however slow the machine.
    settled=0 quiet=0 last=""
    for _ in $(seq 150); do
        error_box_shown && break
        read -r state ticks < <(awk '{print $3, $14 + $15}' "/proc/$program_pid/stat" 2>/dev/null) || break
        if [[ $state == S && $ticks == "$last" ]]; then
            quiet=$((quiet + 1))
            ((quiet < 5)) || { settled=1; break; }
        else
            quiet=0
        fi
        last=$ticks
        sleep 0.1
    done
    error_box_shown || ((settled)) || problem "the program did not settle after start-up"
fi
! error_box_shown || problem "an error box is shown: $(cat "$work/program.log")"
[[ -n $window ]] || problem "the main window did not appear: $(cat "$work/program.log")"
exit "$failed"
