#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's install into ~/.local, as a user does it (a private HOME, no XDG_DATA_HOME):
# the first start copies the sample as the user's collection, a game is added there, and
# neither a second install over it nor an uninstall by the install manifest changes a byte of
# that collection.
#
#   reinstall_test.sh BUILD_DIR
set -euo pipefail
build=$1

source "$(dirname "$0")/../support/test_session.sh"

export HOME=$work/home
unset XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
prefix=$HOME/.local
own=$HOME/.local/share/vantorel/collection

install() {
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install --prefix $prefix failed"; }
}
# Every file of the collection with its checksum.
fingerprint() { (cd "$own" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

install
# The first start copies the sample and becomes the program; it is stopped once it has.
QT_QPA_PLATFORM=offscreen "$prefix/bin/vantorel" >"$work/start.out" 2>&1 </dev/null &
pids+=($!)
program_started() { [[ $(readlink "/proc/$1/exe") == "$prefix/libexec/vantorel/Vantorel" ]]; }
wait_for program_started "$!" || problem "vantorel did not start the program: $(cat "$work/start.out")"
kill "$!" 2>/dev/null || true
grep -q "copied the sample collection to $own" "$work/start.out" ||
    problem "the first start did not copy the sample: $(cat "$work/start.out")"
[[ -d $own ]] || fail "no collection at $own"

# An added game: its cheat file, and its name appended to the list as Add Cheat does.
printf 'Kept Quest\r\n\r\n\r\n\r\n\r\nInfinite lanterns\r\n' >"$own/Cheats/GB/Kept Quest.vrl"
"$prefix/bin/vantorel-check" --relist "$own" >"$work/relist.out" || true
grep -q 'appended to GBList.txt' "$work/relist.out" || fail "the game was not added: $(cat "$work/relist.out")"
fingerprint >"$work/added"

install
fingerprint >"$work/reinstalled"
diff "$work/added" "$work/reinstalled" >"$work/diff" ||
    problem "the second install changed the collection: $(cat "$work/diff")"
grep -q '^Kept Quest' "$own/GBList.txt" || problem "the added name is gone from GBList.txt"
[[ -f "$own/Cheats/GB/Kept Quest.vrl" ]] || problem "the added cheat is gone"
"$prefix/bin/vantorel-check" "$own" >"$work/check.out" ||
    problem "the collection is not clean after the second install: $(cat "$work/check.out")"

# Uninstalling removes what the install made, and nothing of the collection.
xargs -d '\n' rm -f -- <"$build/install_manifest.txt"
[[ ! -e $prefix/bin/vantorel ]] || problem "the uninstall left the launcher"
fingerprint >"$work/uninstalled"
diff "$work/added" "$work/uninstalled" >"$work/diff" ||
    problem "the uninstall changed the collection: $(cat "$work/diff")"
exit "$failed"
