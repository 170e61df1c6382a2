#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed `vantorel` command: --help and --version, refusals that stop before any window
# (one line, exit status 2), and the folder the program is started in, found from the
# launcher's own place in an install that lies elsewhere than its prefix.
#
#   launcher_test.sh BUILD_DIR VERSION SAMPLE_COLLECTION
set -euo pipefail
build=$1
version=$2
sample=$3

source "$(dirname "$0")/../support/test_session.sh"

# Installed under a DESTDIR, so the prefix the files were installed for does not exist.
DESTDIR=$work/destdir cmake --install "$build" --prefix /opt/vantorel-test >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }
root=$work/destdir/opt/vantorel-test
launcher=$root/bin/vantorel
program=$root/libexec/vantorel/Vantorel
[[ -x $launcher && -x $program ]] || { echo "FAIL: the install lacks $launcher or $program"; exit 1; }

# No display and no platform plugin: a program started by mistake fails loudly, so a refusal
# that prints one line and exits 2 did stop before any window.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$work/caller/coll" "$work/caller/-odd" "$work/caller/empty"
cp -R "$sample/." "$work/caller/coll/"
touch "$work/caller/a-file"
cd "$work/caller"

# run ARGS...: the launcher's stdout, stderr and exit status in $out, $err and $status.
run() {
    status=0
    "$launcher" "$@" >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

for args in --help -h; do
    run $args
    [[ $status -eq 0 && $out == "usage: vantorel [FOLDER]"* && -z $err ]] ||
        problem "vantorel $args: status $status, out '$out', err '$err'"
done
run --version
[[ $status -eq 0 && $out == "vantorel $version" && -z $err ]] ||
    problem "vantorel --version: status $status, out '$out', err '$err'"
check_version=$("$root/bin/vantorel-check" --version) || problem "vantorel-check --version failed"
[[ $check_version == "vantorel-check $version" ]] || problem "vantorel-check --version: '$check_version'"

# Arguments (split on "|"), then what the one line must say.
refusals=(
    "--bogus|unknown option '--bogus'"
    "-x|unknown option '-x'"
    "missing|'missing': no such folder"
    "a-file|'a-file': not a folder"
    "coll|empty|only one FOLDER may be given"
    "--|--help|'--help': no such folder"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r -a fields <<<"$refusal"
    message=${fields[-1]}
    unset 'fields[-1]'
    run "${fields[@]}"
    lines=$(wc -l <"$work/err")
    [[ $status -eq 2 && -z $out && $lines -eq 1 && $err == "vantorel: "*"$message"* ]] ||
        problem "vantorel ${fields[*]}: status $status, out '$out', $lines line(s) of err '$err'"
done

# start LAUNCHER EXPECTED_FOLDER ARGS...: the launcher must become the program, working in
# EXPECTED_FOLDER; its output is left in $work/start.out.
start() {
    local launcher=$1 expected=$2
    shift 2
    QT_QPA_PLATFORM=offscreen "$launcher" "$@" >"$work/start.out" 2>"$work/start.err" &
    local pid=$!
    pids+=("$pid")
    local exe=""
    for _ in $(seq 100); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || break
        [[ $exe == "$program" ]] && break
        sleep 0.1
    done
    if [[ $exe != "$program" ]]; then
        problem "vantorel $* did not start the program: $(cat "$work/start.err")"
    else
        local cwd
        cwd=$(readlink "/proc/$pid/cwd")
        [[ $cwd == "$expected" ]] || problem "vantorel $*: the program works in '$cwd', not '$expected'"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

start "$launcher" "$work/caller/coll" coll
start "$launcher" "$work/caller/-odd" -- -odd
start "$launcher" "$work/caller/empty" empty # no list files: the program shows its error boxes
ln -s "$launcher" "$work/linked-vantorel"
start "$work/linked-vantorel" "$work/caller/coll" "$work/caller/coll"

# Without FOLDER: the user's collection, copied from the sample the first time only.
own=$XDG_DATA_HOME/vantorel/collection
start "$launcher" "$own"
grep -q "copied the sample collection to $own" "$work/start.out" || problem "the first start did not say it copied"
diff -r "$sample" "$own" >/dev/null || problem "the user's collection is not a copy of the sample"
printf 'Kept Game\r\n' >>"$own/pclist.txt"
start "$launcher" "$own"
[[ ! -s $work/start.out ]] || problem "a later start printed: $(cat "$work/start.out")"
grep -q 'Kept Game' "$own/pclist.txt" || problem "a later start replaced the user's collection"
# A relative XDG_DATA_HOME counts as unset.
XDG_DATA_HOME=relative start "$launcher" "$HOME/.local/share/vantorel/collection"

# A plain file where the collection's parent folder should be: one line with the reason.
mkdir -p "$work/plain-data"
touch "$work/plain-data/vantorel"
XDG_DATA_HOME=$work/plain-data run
lines=$(wc -l <"$work/err")
[[ $status -eq 2 && $lines -eq 1 && $err == "vantorel: cannot create $work/plain-data/vantorel: File exists" ]] ||
    problem "vantorel with a file in the collection's place: status $status, $lines line(s) of err '$err'"

# The installed sample is never opened as a collection, however the path leads there: given as
# FOLDER, through a link, or as the user's own collection.
installed_sample=$root/share/vantorel/sample
ln -s "$installed_sample" "$work/caller/sample-link"
mkdir -p "$work/linked-data/vantorel"
ln -s "$installed_sample" "$work/linked-data/vantorel/collection"
for case in "$installed_sample|" "sample-link|" "$installed_sample/Cheats|" "|$work/linked-data"; do
    IFS='|' read -r folder data_home <<<"$case"
    before=$(cat "$installed_sample/pclist.txt")
    XDG_DATA_HOME=${data_home:-$XDG_DATA_HOME} run ${folder:+"$folder"}
    lines=$(wc -l <"$work/err")
    [[ $status -eq 2 && -z $out && $lines -eq 1 && $err == "vantorel: "*"is the installed sample collection"* ]] ||
        problem "vantorel on the sample (${folder:-XDG_DATA_HOME=$data_home}): status $status, $lines line(s) of err '$err'"
    [[ $(cat "$installed_sample/pclist.txt") == "$before" ]] || problem "the installed sample was changed"
done
exit "$failed"
