#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Long runs of the collection's write safety, for the figures rather than the test suite.

  bench/write_safety.py concurrency BUILD [--processes 2] [--adds 1000] [--pause MS] [--no-relist]
      Several add_names processes add to one PC list at once while vantorel-check --relist runs
      in a loop beside them (with an orphan cheat planted before each run, so that --relist has
      something to write). Counts the adds requested, the names found, duplicates and losses.

  bench/write_safety.py kills BUILD [--kills 200]
      The in-place extension path: the collection folder read-only, the list writable, as the
      user nobody (root ignores permission bits). An adder is killed with SIGKILL at a random
      moment, again and again; after each kill the list must still start with every byte it had.
      Counts lists shorter than before, lists whose old bytes changed, and partial last lines.

BUILD is the build folder (build/ of the default preset)."""
import argparse
import os
import pwd
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

LISTS = ["pclist.txt", "N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"]
TYPES = ["PC", "N64", "PSX2", "PSX", "DC", "GB"]


def make_collection(pc_list=b""):
    root = tempfile.mkdtemp(prefix="vantorel-write-safety-")
    for name in LISTS:
        with open(os.path.join(root, name), "wb") as f:
            f.write(pc_list if name == "pclist.txt" else b"")
    for t in TYPES:
        os.makedirs(os.path.join(root, "Cheats", t))
    return root


def entries(root):
    with open(os.path.join(root, "pclist.txt"), "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return data, [line.decode("cp1252") for line in lines]


def concurrency(build, processes, adds, pause, relist):
    adder = os.path.join(build, "bench", "add_names")
    check = os.path.join(build, "src", "check", "vantorel-check")
    root = make_collection()
    start = time.monotonic()
    procs = [subprocess.Popen([adder, f"P{k} ", str(adds), str(pause)], cwd=root, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True) for k in range(processes)]
    orphans = []
    relists = relists_locked_out = relists_changed = 0
    repaired = set()
    while any(p.poll() is None for p in procs):
        if not relist:
            time.sleep(0.05)
            continue
        name = f"Orphan {len(orphans)}"
        with open(os.path.join(root, "Cheats", "PC", name + ".vrl"), "wb") as f:
            f.write(name.encode() + b"\r\n\r\n\r\n\r\n\r\nplanted\r\n")
        orphans.append(name)
        run = subprocess.run([check, "--relist", root], capture_output=True, text=True)
        relists += 1
        relists_locked_out += "Cannot create file" in run.stdout + run.stderr
        relists_changed += "changed while it was checked" in run.stdout + run.stderr
        # An add's name that --relist appended: its cheat was written but the list lost the name.
        repaired.update(re.findall(r'game "(P\d+ \d+)" is not listed; appended', run.stdout))
    failed = 0
    for p in procs:
        out, err = p.communicate()
        failed += int(out.strip() or 0)
        if err:
            sys.stderr.write(err)
    elapsed = time.monotonic() - start
    for _ in range(3 if relist else 0):  # the orphans planted last, once nothing else writes
        run = subprocess.run([check, "--relist", root], capture_output=True, text=True)
        repaired.update(re.findall(r'game "(P\d+ \d+)" is not listed; appended', run.stdout))
    _, listed = entries(root)
    requested = [f"P{k} {i}" for k in range(processes) for i in range(adds)]
    counts = {}
    for name in listed:
        counts[name] = counts.get(name, 0) + 1
    found = sum(1 for n in requested if counts.get(n, 0) >= 1)
    duplicates = sum(counts.get(n, 0) - 1 for n in requested + orphans if counts.get(n, 0) > 1)
    orphans_listed = sum(1 for n in orphans if counts.get(n, 0) >= 1)
    print(f"processes {processes} x adds {adds}, {pause} ms apart: adds requested {len(requested)}, failed {failed}, "
          f"names found {found}, lost {len(requested) - found}, duplicates {duplicates}, "
          f"lost by the adds but appended again by --relist {len(repaired)}")
    print(f"--relist runs beside them {relists} (waited out {relists_locked_out}, list changed since "
          f"the check {relists_changed}); orphans planted {len(orphans)}, listed {orphans_listed}; "
          f"list entries {len(listed)}; {elapsed:.1f} s")
    shutil.rmtree(root)
    ok = found == len(requested) and not repaired and duplicates == 0 and orphans_listed == len(orphans)
    return 0 if ok else 1


def kills(build, count):
    adder = os.path.join(build, "bench", "add_names")
    old_list = b"".join(b"Old game %05d\r\n" % i for i in range(1600))  # 24,000 bytes
    root = make_collection(old_list)
    command = [adder]
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for folder, dirs, files in os.walk(root):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, nobody.pw_uid, nobody.pw_gid)
        command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups", adder]
    os.chmod(root, 0o555)  # no temporary file beside the list: adds extend it in place
    shorter = changed = partial = added = 0
    rng = random.Random(9)
    for k in range(count):
        before, _ = entries(root)
        p = subprocess.Popen(command + [f"K{k}-", "1000000"], cwd=root, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.005, 0.05))
        p.kill()
        p.wait()
        after, _ = entries(root)
        shorter += len(after) < len(before)
        changed += not after.startswith(before)
        tail = [t for t in re.split(rb"\r\n", after[len(before):]) if t]
        added += len(tail)
        # The adder's names run K<k>-0, K<k>-1, ...: a last one out of that order was cut short.
        if tail and tail != [b"K%d-%d" % (k, i) for i in range(len(tail))]:
            partial += 1
    temps = sum(1 for n in os.listdir(os.path.join(root, "Cheats", "PC")) if n.endswith(".tmp"))
    print(f"kills {count}: lists shorter than their old bytes {shorter}, old bytes changed {changed}, "
          f"lists with a partial last line {partial}; names added {added}; "
          f"temporary files left in Cheats/PC {temps}")
    os.chmod(root, 0o755)
    shutil.rmtree(root)
    return 0 if shorter == 0 and changed == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="run", required=True)
    c = sub.add_parser("concurrency")
    c.add_argument("build")
    c.add_argument("--processes", type=int, default=2)
    c.add_argument("--adds", type=int, default=1000)
    c.add_argument("--pause", type=int, default=0, help="milliseconds between one process's adds")
    c.add_argument("--no-relist", dest="relist", action="store_false", help="no --relist loop beside the adds")
    k = sub.add_parser("kills")
    k.add_argument("build")
    k.add_argument("--kills", type=int, default=200)
    args = parser.parse_args()
    if args.run == "concurrency":
        return concurrency(os.path.abspath(args.build), args.processes, args.adds, args.pause, args.relist)
    return kills(os.path.abspath(args.build), args.kills)


if __name__ == "__main__":
    sys.exit(main())
