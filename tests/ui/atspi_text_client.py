#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The screen reader's side of atspi_text_test.sh: finds Memo1 of the running program over AT-SPI
# and checks what a screen reader reads of it (text, caret offset, selection, lines) while keys
# sent to the program move the caret, select and type; then reads its primary selection and the
# clipboard as another X program does (xclip). Exits 1 on the first wrong answer.
#   atspi_text_client.py MAIN_WINDOW_ID EXPECTED_TEXT_FILE
import subprocess
import sys
import time

import pyatspi

window = sys.argv[1]
with open(sys.argv[2], "rb") as f:
    expected = f.read().decode("cp1252")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the bus or the object may not be there yet
            pass
        time.sleep(0.1)
    fail(what)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def memo():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for frame in app:
            if frame is not None and frame.name == "Vantorel - Lanterfold Edition":
                found = pyatspi.findDescendant(
                    frame, lambda o: o is not None and o.name == "Cheat text" and o.getRole() == pyatspi.ROLE_TEXT)
                if found is not None:
                    return found
    return None


area = wait_for("Memo1 is not on the accessibility bus", memo)
text = area.queryText()

# The first game, chosen with the keyboard: Edit1, then RadioButton1, then the list.
keys("Tab", "Tab", "Down")
wait_for("the cheat's text is not read back whole: %r" % text.getText(0, -1)[:200],
         lambda: text.getText(0, -1) == expected)
if text.characterCount != len(expected):
    fail("character count %d, not %d" % (text.characterCount, len(expected)))
if text.caretOffset != 0:
    fail("the caret of a loaded cheat is at %d, not 0" % text.caretOffset)

area.queryComponent().grabFocus()
wait_for("Memo1 did not take the focus", lambda: area.getState().contains(pyatspi.STATE_FOCUSED))
keys("ctrl+End")
wait_for("Ctrl+End: the caret is at %d, not %d" % (text.caretOffset, len(expected)),
         lambda: text.caretOffset == len(expected))

# Shift+Up from the end selects the last line, break included.
last = expected.rstrip("\r\n").split("\r\n")[-1] + "\r\n"
keys("shift+Up")
wait_for("the selection is %r, not the last line" % (text.getSelection(0),),
         lambda: text.getNSelections() == 1 and
         tuple(text.getSelection(0)) == (len(expected) - len(last), len(expected)))
keys("ctrl+End")
wait_for("the selection stays after Ctrl+End", lambda: text.getNSelections() == 0)

# A caret set by the screen reader lands between the right characters, past the multi-byte
# ones, and a typed character goes there.
first = expected.split("\r\n")[0]
place = first.index(" ", first.index("\u20ac"))  # just past the euro sign
text.setCaretOffset(place)
wait_for("the caret set to %d reads back as %d" % (place, text.caretOffset), lambda: text.caretOffset == place)
keys("Q")
typed = expected[:place] + "Q" + expected[place:]
wait_for("after typing, the text reads %r" % text.getText(0, 40), lambda: text.getText(0, -1) == typed)
if text.caretOffset != place + 1:
    fail("after typing, the caret is at %d, not %d" % (text.caretOffset, place + 1))
line, start, end = text.getTextAtOffset(place, pyatspi.TEXT_BOUNDARY_LINE_START)
if (line, start, end) != (typed.split("\r\n")[0] + "\r\n", 0, len(first) + 3):
    fail("the caret's line reads %r at %d-%d" % (line, start, end))
word, start, end = text.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START)
if word.strip() != first.split(" ")[0]:
    fail("the first word reads %r" % word)

# Other programs get what Ctrl+A selects and Ctrl+C copies with LF line breaks.
def x_selection(name):
    return subprocess.run(["xclip", "-o", "-selection", name], capture_output=True, timeout=30).stdout


keys("ctrl+a")
wanted = typed.replace("\r\n", "\n").encode("utf-8")
wait_for("the primary selection holds %r" % x_selection("primary")[:80], lambda: x_selection("primary") == wanted)
keys("ctrl+c")
wait_for("the clipboard holds %r" % x_selection("clipboard")[:80], lambda: x_selection("clipboard") == wanted)
print("PASS: a screen reader reads Memo1's text, caret, selection and lines, and follows its edits;"
      " other programs read its selection and copy with LF breaks")
