#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""(Re)create the sample cheat collection in examples/collection.

Usage: scripts/make-sample-collection.py [TARGET_DIR]

TARGET_DIR defaults to examples/collection next to this script's parent
folder. The output is fully determined by the data below: running the
script twice gives byte-identical files.

Layout written:
  <target>/<list file>                 one game name per line, in the order
                                       the games were added (not sorted)
  <target>/Cheats/<type>/<name>.vrl    game name, five CR LF pairs, the cheat
                                       body with CR LF line breaks, one final
                                       CR LF

Text inside the files is Windows-1252; the file names on disk are UTF-8.
The PSX list is deliberately stored with bare LF line breaks, to exercise
readers that must accept both conventions.

Standard library only.
"""

import os
import shutil
import sys

CRLF = b"\r\n"
LF = b"\n"

# (folder under Cheats, list file name, line break used by the list file)
TYPES = [
    ("PC", "pclist.txt", CRLF),
    ("N64", "N64list.txt", CRLF),
    ("PSX2", "psx2list.txt", CRLF),
    ("PSX", "psxlist.txt", LF),
    ("DC", "DClist.txt", CRLF),
    ("GB", "GBList.txt", CRLF),
]

# Games per type, in the order they were added to the list. Every name and
# every cheat text below is made up for this sample.
GAMES = {
    "PC": [
        ("Ashen Tower", [
            "God mode: during play type ASHENWARD and press Enter.",
            "All spells: open the console with ~ and enter grimoire.all 1",
            "Skip floor: hold Shift and press F9 on any staircase.",
            "Note: achievements are disabled while any code is active.",
        ]),
        ("zephyr Rally", [
            "Unlock all tracks: enter your driver name as GALEFORCE.",
            "Rocket start: hold the brake and accelerator together until the",
            "second light turns amber, then release the brake.",
            "Bonus car (Paper Kite): finish the Cliffside cup in first place",
            "without touching a wall.",
        ]),
        ("L\u00e9gende de Brumeval", [
            "Infinite mist charges: at the map screen press M, I, S, T, then Esc.",
            "Extra gold: pause and type BRUMEOR; each entry adds 500 gold.",
            "Hidden chapter: in the chapel, ring the left bell three times",
            "and the right bell once.",
        ]),
        ("Copperline Tycoon", [
            "Money: press Ctrl+Alt+C, then type sparkfund 50000",
            "Instant build: Ctrl+Alt+C, then quickrivet on",
            "All eras: start a new game with the company name Brassworks.",
        ]),
    ],
    "N64": [
        ("Moss Kart Derby", [
            "Infinite lives: at the title screen press Up, Up, Left, Right, B.",
            "PlayFinch codes:",
            "Always first place   8103A2C4 0001",
            "Infinite mushrooms   8012F0B6 0009",
            "Unlock Bog Cup       8103A310 00FF",
        ]),
        ("Starwell Ranger 64", [
            "Level select: on the file screen hold Z and press C-Up, C-Down,",
            "C-Left, C-Right, Start.",
            "PlayFinch codes:",
            "Infinite shields     8107D4E2 0064",
            "Max star shards      8007D501 0063",
            "Moon jump (hold L)   D00A1C31 0020",
            "                     8107D4A8 4220",
        ]),
        ("bramble Knights", [
            "Play as the Thorn King: beat the game once, then press L, R, L, R",
            "on the character screen.",
            "Big head mode: pause and press C-Up four times, then A.",
            "PlayFinch code for infinite health: 810B6C12 03E8",
        ]),
    ],
    "PSX2": [
        ("Hollow Crown Saga", [
            "Max level party: at the world map hold L1+R2 and press",
            "Triangle, Square, Circle, Cross.",
            "Pocket Rewind codes (enter the master code first):",
            "Master code          EC8A3F10 1456E7A5",
            "Infinite HP          2C5B18E4 0000270F",
            "Infinite MP          2C5B18E8 000003E7",
            "All crown shards     1C5B2A40 0000FFFF",
        ]),
        ("Neon Drift Unlimited", [
            "All cars: on the main menu press Right, Right, Left, R1, L1, Square.",
            "Night track mirror mode: finish every night race with an A rank.",
            "Unlimited nitro: pause and press Up, Down, Up, Down, Circle.",
        ]),
    ],
    "PSX": [
        ("Gutterpunk Racer", [
            "Every course: at the title screen press L2, R2, L2, R2, Up, Start.",
            "PlayFinch codes:",
            "Infinite boost       8009C3A2 0064",
            "Always first         300A1B40 0001",
            "Secret bike Rustbat  8009D114 0007",
        ]),
        ("Ember Shrine", [
            "Stage select: on the password screen enter FIRE, ASH, FIRE, COAL.",
            "Extra continues: at the game over screen hold Select and press",
            "Circle nine times.",
            "Debug room: enter the password KILNKILN.",
        ]),
        ("Ice Fang", [
            "Invincibility: pause, then press Down, Up, Square, Square, Triangle.",
            "Ninety-nine frost bombs: PlayFinch 800B22F0 0063",
            "Unlock the Glacier Wolf costume by clearing all stages on Hard.",
        ]),
    ],
    "DC": [
        ("Tidewake Arena", [
            "All fighters: on the title screen hold L+R and press",
            "A, B, X, Y, Start.",
            "Alternate outfits: highlight a fighter and press Y instead of A.",
            "PatchWeaver codes:",
            "Infinite time        0C2D14A0 00000063",
            "Player 1 max power   0C2D15F8 000000C8",
            "Player 2 no power    0C2D1BF8 00000000",
            "Extra arena (Sunken Pier): win 50 versus matches.",
        ]),
    ],
    "GB": [
        ("Pocket Pixie Quest", [
            "Infinite hearts: PlayFinch 01090ED0",
            "Walk through walls: PlayFinch 0101A2C6",
            "Sound test: on the title screen press Select, Select, B, A.",
        ]),
    ],
}

FORBIDDEN = set('?*:"<>|\\/')
RESERVED = {"CON", "PRN", "AUX", "NUL"} | \
    {"COM%d" % i for i in range(1, 10)} | {"LPT%d" % i for i in range(1, 10)}


def check_name(name):
    """Refuse names that could not be stored as a file on common systems."""
    if not name or name != name.rstrip(". "):
        raise ValueError("bad game name (empty or ends in dot/space): %r" % name)
    for ch in name:
        if ch in FORBIDDEN or ord(ch) < 32 or ord(ch) == 127:
            raise ValueError("bad character %r in game name %r" % (ch, name))
    if name.split(".")[0].strip().upper() in RESERVED:
        raise ValueError("reserved device name: %r" % name)
    name.encode("cp1252")  # must be representable in Windows-1252


def cheat_bytes(name, body):
    if not 3 <= len(body) <= 12:
        raise ValueError("body of %r should have 3 to 12 lines" % name)
    text = name.encode("cp1252") + CRLF * 5
    text += CRLF.join(line.encode("cp1252") for line in body) + CRLF
    return text


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def prepare_target(target):
    """Empty the target folder, refusing to delete anything unexpected."""
    if not os.path.isdir(target):
        os.makedirs(target)
        return
    expected = {n.encode("ascii") for _, n, _ in TYPES} | {b"Cheats"}
    extra = sorted(set(os.listdir(target)) - expected)
    if extra:
        sys.exit("refusing to clear %s: unexpected entries %s" % (
            os.fsdecode(target), ", ".join(os.fsdecode(e) for e in extra)))
    for entry in os.listdir(target):
        path = os.path.join(target, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(os.path.dirname(here), "examples", "collection")
    target = sys.argv[1] if len(sys.argv) > 1 else default
    # Work with byte paths so file names are UTF-8 whatever the locale says.
    target_b = os.path.abspath(target).encode("utf-8")

    seen = set()
    for folder, _, _ in TYPES:
        for name, _ in GAMES[folder]:
            check_name(name)
            key = (folder, name.casefold())
            if key in seen:
                raise ValueError("duplicate game %r in %s" % (name, folder))
            seen.add(key)

    prepare_target(target_b)
    count = 0
    for folder, list_name, eol in TYPES:
        games = GAMES[folder]
        if not games:
            raise ValueError("type %s needs at least one game" % folder)
        cheat_dir = os.path.join(target_b, b"Cheats", folder.encode("ascii"))
        os.makedirs(cheat_dir)
        listing = b"".join(name.encode("cp1252") + eol for name, _ in games)
        write(os.path.join(target_b, list_name.encode("ascii")), listing)
        for name, body in games:
            file_name = name.encode("utf-8") + b".vrl"
            write(os.path.join(cheat_dir, file_name), cheat_bytes(name, body))
            count += 1
    print("wrote %d games in %d types to %s" % (count, len(TYPES), target))


if __name__ == "__main__":
    main()
