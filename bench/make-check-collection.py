#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Make a large, clean collection for timing vantorel-check.

Usage: bench/make-check-collection.py TARGET_DIR [GAMES_PER_TYPE]

Writes GAMES_PER_TYPE games (default 100000) for each of the six machine types into
TARGET_DIR, which must not exist yet (put it under /tmp, never in the repository). The
collection is what the program itself would write, and varied the way real ones are:

  - list files with CR LF breaks, in the order of adding (not sorted);
  - names of 12 to 40 characters, one in twenty with a Windows-1252 letter outside ASCII
    (stored as UTF-8 on disk), one in ten listed in another letter case than on disk, one in
    fifty in a sub-folder ("Series 017\\Name"), reached through "\\" in the list;
  - cheat files of a few hundred bytes.

It holds no findings, so `vantorel-check TARGET_DIR` prints seven lines and exits 0.
The output is fully determined by the arguments. Standard library only.
"""

import os
import random
import sys

TYPES = [
    ("PC", "pclist.txt"),
    ("N64", "N64list.txt"),
    ("PSX2", "psx2list.txt"),
    ("PSX", "psxlist.txt"),
    ("DC", "DClist.txt"),
    ("GB", "GBList.txt"),
]

WORDS = ("Ashen Tower Rally Moss Kart Derby Starwell Ranger Bramble Knights Neon Drift "
         "Hollow Crown Saga Ember Shrine Ice Fang Tidewake Arena Pocket Pixie Quest Copperline "
         "Tycoon Zephyr Gutter Punk Racer Iron Lantern Velvet Comet Quiet Harbor").split()
ACCENTED = ["L\u00e9gende", "Ch\u00e2teau", "Fu\u00dfball", "\u00c9toile", "Se\u00f1or", "\u0152uvre"]


def game_names(rng, count):
    seen = set()
    names = []
    while len(names) < count:
        words = [rng.choice(WORDS) for _ in range(rng.randint(2, 4))]
        if rng.random() < 0.05:
            words.insert(rng.randrange(len(words) + 1), rng.choice(ACCENTED))
        name = " ".join(words) + " " + str(len(names) + 1)
        if rng.random() < 0.02:
            name = "Series %03d\\%s" % (rng.randrange(100), name)
        if name.lower() not in seen:
            seen.add(name.lower())
            names.append(name)
    return names


def swap_case(name):
    """The name in the other letter case, letter by letter where Windows-1252 has the pair."""
    out = []
    for c in name:
        swapped = c.swapcase()
        try:
            ok = len(swapped) == 1 and swapped.swapcase() == c and len(swapped.encode("cp1252")) == 1
        except UnicodeEncodeError:
            ok = False
        out.append(swapped if ok else c)
    return "".join(out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.split("\n\n")[1])
    target = sys.argv[1]
    per_type = int(sys.argv[2]) if len(sys.argv) == 3 else 100000
    os.makedirs(target)
    rng = random.Random(4036)
    for caption, list_name in TYPES:
        folder = os.path.join(target, "Cheats", caption)
        os.makedirs(folder)
        listed = []
        for name in game_names(rng, per_type):
            on_disk = name.replace("\\", "/")
            if "/" in on_disk:
                os.makedirs(os.path.join(folder, os.path.dirname(on_disk)), exist_ok=True)
            body = "\r\n".join("Code %d: %08X %04X" % (k, rng.getrandbits(32), rng.getrandbits(16))
                               for k in range(rng.randint(3, 12)))
            text = (name + "\r\n" * 5 + body + "\r\n").encode("cp1252")
            with open(os.path.join(folder, on_disk + ".vrl"), "wb") as f:
                f.write(text)
            listed.append(swap_case(name) if rng.random() < 0.1 else name)
        with open(os.path.join(target, list_name), "wb") as f:
            f.write("".join(n + "\r\n" for n in listed).encode("cp1252"))


if __name__ == "__main__":
    main()
