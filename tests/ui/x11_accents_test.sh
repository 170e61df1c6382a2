#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In a real X server, a game whose name has accents on capitals (Å, É, Š) is shown: Edit1 and
# the first line of Memo1 hold the same name in the same font, so their ink must be equally
# high. A text area that clips its lines to the font's ascent cuts the accents' tops.
#
#   x11_accents_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")

for tool in Xvfb openbox xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/test_session.sh"

start_xvfb
start_openbox window_manager_running

mkdir -p "$work/collection/Cheats/"{PC,N64,PSX2,PSX,DC,GB}
cd "$work/collection"
name=$'\xc5\xc9\x8a Vault'
printf '%s\r\n' "$name" >pclist.txt
printf '%s\r\n' "$name" >"Cheats/PC/$(printf '%s' "$name" | iconv -f CP1252 -t UTF-8).vrl"
touch N64list.txt psx2list.txt psxlist.txt DClist.txt GBList.txt
unset QT_QPA_PLATFORM
"$program" >"$work/program.log" 2>&1 &
pids+=("$!")
wait_for find_window "Vantorel - Lanterfold Edition" || fail "the main window did not open: $(cat "$work/program.log")"
main=$(find_window "Vantorel - Lanterfold Edition")
activate "$main" "the main window"

# Edit1, RadioButton1, then the list: its first Down chooses the game.
xdotool key --delay 100 Tab Tab Down
shot="$work/shot.png"
# The height of the ink in a part of the screenshot: the trimmed box of what is not white.
ink_height() { convert "$shot" -crop "$1" +repage -fuzz 10% -trim -format '%h' info:; }
# The client starts below the menu bar: the first row under the top that is the window's black.
menu_bar=""
shown() {
    import -window "$main" "$shot" 2>/dev/null || return 1
    menu_bar=$(convert "$shot" -crop 1x80+2+0 +repage txt:- | awk -F'[,:]' '/#000000/ {print $2; exit}')
    [[ -n $menu_bar ]] || return 1
    # Memo1 is shown once its first line holds ink (client x 168, y 32).
    [[ $(ink_height "150x14+$((168 + 2))+$((menu_bar + 32 + 1))") -gt 3 ]]
}
wait_for shown || fail "the cheat was not shown"
sleep 0.5
import -window "$main" "$shot"
edit=$(ink_height "140x17+$((8 + 3))+$((menu_bar + 8 + 2))")
memo=$(ink_height "200x40+170+$((menu_bar + 33))") # the cheat's one line, and nothing below it
[[ $edit -gt 5 ]] || fail "no ink found in Edit1 ($edit rows)"
[[ $memo == "$edit" ]] || fail "Memo1 draws the name $memo rows high, Edit1 $edit (cut accents)"
echo "PASS: Memo1 draws Å, É and Š as high as Edit1 does ($memo rows)"
