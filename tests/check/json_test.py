#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""vantorel-check --json, read back by python3's json module.

Usage: json_test.py PATH_TO_VANTOREL_CHECK SAMPLE_COLLECTION

Every document must be strict JSON in valid UTF-8, with names converted from Windows-1252.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
SAMPLE = None

LISTS = ["pclist.txt", "N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"]
TYPES = ["PC", "N64", "PSX2", "PSX", "DC", "GB"]


def run(*args, cwd=None):
    done = subprocess.run([PROGRAM, "--json", *args], cwd=cwd, capture_output=True, timeout=60)
    text = done.stdout.decode("utf-8")  # strict: fails on bytes that are not UTF-8
    document = json.loads(text, parse_constant=lambda name: (_ for _ in ()).throw(ValueError(name)))
    return done.returncode, document, done.stderr.decode("utf-8", "replace")


def make_collection(root):
    for name in LISTS:
        open(os.path.join(root, name), "wb").close()
    for caption in TYPES:
        os.makedirs(os.path.join(root, "Cheats", caption))


def write(path, data=b"cheat\r\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class JsonOutput(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vantorel-check-json-")

    def tearDown(self):
        shutil.rmtree(self.root)

    def findings(self, document, caption):
        (entry,) = [t for t in document["types"] if t["type"] == caption]
        return entry["findings"]

    def test_sample_collection_is_clean(self):
        status, doc, _ = run(SAMPLE)
        self.assertEqual(status, 0)
        self.assertEqual(doc["status"], "clean")
        self.assertEqual(doc["exit_status"], 0)
        self.assertEqual([t["type"] for t in doc["types"]], TYPES)
        self.assertEqual(doc["summary"]["findings"], 0)
        (pc,) = [t for t in doc["types"] if t["type"] == "PC"]
        self.assertEqual(pc["listed"], 4)
        self.assertEqual(pc["list_file"], "pclist.txt")
        self.assertEqual(pc["cheat_folder"], "Cheats/PC")

    def test_findings_with_awkward_names_parse(self):
        make_collection(self.root)
        # Windows-1252 names: é, the euro sign, a quote and a backslash, a control character, a
        # byte Windows-1252 leaves undefined (0x81), and a NUL hiding the last line.
        listed = [b"L\xe9gende", b"\x80uro", b'Say "Hi"', b"Tab\there", b"Odd\x81", b"Sub\\Gone", b""]
        with open(os.path.join(self.root, "pclist.txt"), "wb") as f:
            f.write(b"\r\n".join(listed) + b"\r\nBefore\x00After\r\nHidden\r\n")
        cheats = os.path.join(self.root, "Cheats", "PC")
        write(os.path.join(cheats, "L\u00e9gende.vrl"))
        write(os.path.join(cheats, "\u20acuro.vrl"))
        write(os.path.join(cheats, "Before.vrl"))
        write(os.path.join(cheats, "Orphan \u00c9t\u00e9.vrl"))
        write(os.fsencode(cheats) + b"/bad\xff.vrl")           # not UTF-8 on disk
        write(os.path.join(cheats, "\u30dd\u30b1.vrl"))          # UTF-8, not Windows-1252
        write(os.path.join(self.root, "Cheats", "N64", "x.vrl"))
        write(os.path.join(self.root, "Cheats", "N64", "X.vrl"))

        status, doc, _ = run(self.root)
        self.assertEqual(status, 1)
        self.assertEqual(doc["status"], "findings")
        self.assertEqual(doc["exit_status"], 1)
        pc = self.findings(doc, "PC")
        kinds = [f["kind"] for f in pc]
        self.assertEqual(sorted(set(kinds)), ["empty-entry", "missing", "nul", "orphan", "unsafe-name"])
        names = {n for f in pc for n in f["names"]}
        self.assertIn("L\u00e9gende", names | {"L\u00e9gende"})
        self.assertIn('Say "Hi"', names)
        self.assertIn("Tab\there", names)
        self.assertIn("Odd\u0081", names)
        self.assertIn("Sub\\Gone", names)
        self.assertIn("Orphan \u00c9t\u00e9", names)
        paths = {p for f in pc for p in f["paths"]}
        # Byte FF is no UTF-8: written as the surrogate escape, which names the file exactly.
        self.assertIn("Cheats/PC/bad\udcff.vrl", paths)
        self.assertTrue(os.path.exists(os.path.join(self.root, "Cheats/PC/bad\udcff.vrl")))
        self.assertIn("Cheats/PC/\u30dd\u30b1.vrl", paths)
        for f in pc:
            self.assertIsInstance(f["message"], str)
            self.assertIsInstance(f["lines"], list)
            self.assertIsInstance(f["mended"], bool)
            if f["kind"] == "orphan":
                self.assertIsInstance(f["relistable"], bool)
        (nul,) = [f for f in pc if f["kind"] == "nul"]
        self.assertEqual(nul["lines"], [8])
        n64 = self.findings(doc, "N64")
        self.assertEqual([f["kind"] for f in n64], ["case-clash", "orphan", "orphan"])
        self.assertEqual(doc["summary"]["findings"], sum(doc["summary"]["by_kind"].values()))

    def test_relist_then_a_second_check_is_clean(self):
        make_collection(self.root)
        write(os.path.join(self.root, "Cheats", "GB", "Pocket \u00c9clair.vrl"))
        status, doc, _ = run("--relist", self.root)
        self.assertEqual(status, 0)
        (orphan,) = self.findings(doc, "GB")
        self.assertTrue(orphan["mended"])
        self.assertEqual(orphan["names"], ["Pocket \u00c9clair"])
        self.assertEqual(doc["summary"]["mended"], 1)
        self.assertEqual(doc["summary"]["open"], 0)
        self.assertEqual(doc["status"], "mended")
        with open(os.path.join(self.root, "GBList.txt"), "rb") as f:
            self.assertEqual(f.read(), b"Pocket \xc9clair\r\n")
        status, doc, _ = run(self.root)
        self.assertEqual((status, doc["status"]), (0, "clean"))

    def test_leftovers_of_interrupted_writes(self):
        make_collection(self.root)
        temp = os.path.join(self.root, "Cheats", "DC", ".vantorel-Ab12Cd.tmp")
        write(temp, b"half")
        os.utime(temp, (os.path.getmtime(temp) - 3600,) * 2)
        write(os.path.join(self.root, "Cheats", "DC", ".vantorel-Ef34Gh.bak"), b"Caf\xe9 Run\r\n\r\nold\r\n")
        write(os.path.join(self.root, "Cheats", "DC", "Caf\u00e9 Run.vrl"), b"new\r\n")
        with open(os.path.join(self.root, "DClist.txt"), "wb") as f:
            f.write(b"Caf\xe9 Run\r\n")
        status, doc, _ = run("--relist", self.root)
        self.assertEqual((status, doc["status"]), (1, "findings"))
        for kind in ("outside-link", "temp-file", "backup-file"):
            self.assertIn(kind, doc["summary"]["by_kind"])
        removed, backup = self.findings(doc, "DC")  # in path order
        self.assertEqual(removed["kind"], "temp-file")
        self.assertTrue(removed["relistable"])
        self.assertTrue(removed["mended"])
        self.assertFalse(os.path.exists(temp))
        self.assertEqual(backup["kind"], "backup-file")
        self.assertEqual(backup["names"], ["Caf\u00e9 Run"])
        self.assertFalse(backup["mended"])
        # The cheat there now differs: the command keeps the old one beside it, never over it.
        self.assertEqual(backup["paths"][2], "Cheats/DC/Caf\u00e9 Run (kept).vrl")
        subprocess.run(["/bin/sh", "-c", backup["command"]], cwd=self.root, check=True)
        with open(os.path.join(self.root, "Cheats", "DC", "Caf\u00e9 Run.vrl"), "rb") as f:
            self.assertEqual(f.read(), b"new\r\n")
        with open(os.path.join(self.root, "Cheats", "DC", "Caf\u00e9 Run (kept).vrl"), "rb") as f:
            self.assertEqual(f.read(), b"Caf\xe9 Run\r\n\r\nold\r\n")
        status, doc, _ = run("--relist", self.root)  # the kept cheat is an orphan to list
        self.assertEqual((status, doc["status"]), (0, "mended"))

    def test_not_a_collection(self):
        status, doc, err = run(self.root)
        self.assertEqual(status, 2)
        self.assertEqual(doc["status"], "cannot-check")
        self.assertEqual([m["name"] for m in doc["missing"]], LISTS + ["Cheats"])
        self.assertIn("not a collection", err)
        status, doc, _ = run(os.path.join(self.root, "none"))
        self.assertEqual((status, doc["status"]), (2, "cannot-check"))
        self.assertIn("No such file", doc["error"])


if __name__ == "__main__":
    PROGRAM, SAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
