#!/usr/bin/env python3
"""Times two builds of hankaku-cli side by side, in one run, on the same trees.

For each place (a tmpfs and the local disk) and each tree shape, both builds
convert fresh copies of the tree (a real run) and read the original (a dry
run), alternately, REPEATS times each; the table gives the median wall time,
the ratio of the new build to the old, and the median peak resident memory. Copies
are made before the clock starts.

    python3 bench/compare_builds.py --old OLD/hankaku-cli --new NEW/hankaku-cli \\
        --tmpfs /dev/shm --disk /var/tmp
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def make_shapes(root, entries):
    """The benchmark's mixed tree, and one wide folder of full-width files."""
    mixed = os.path.join(root, "mixed")
    subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), "--entries",
                    str(entries), "--seed", "1", mixed], check=True)
    wide = os.path.join(root, "wide")
    os.mkdir(wide)
    for i in range(entries):
        name = "".join(chr(ord(c) + 0xFEE0) for c in "file%06d.txt" % i)
        open(os.path.join(wide, name), "w").close()
    return {"mixed": mixed, "wide": wide}


def timed(binary, arguments):
    """Wall seconds and peak resident KiB of one run, its output discarded.

    The peak comes from GNU time, whose own small process forks the run: a
    child forked or spawned from this script would count the script's memory
    as its own peak.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M", binary]
                                + arguments, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        elapsed = time.perf_counter() - start
        peak_kib = int(report.read().split()[-1])
    if status not in (0, 1):
        raise SystemExit("%s %s failed" % (binary, arguments))
    return elapsed, peak_kib


def measure(builds, tree, repeats):
    results = {(name, mode): [] for name in builds for mode in ("real", "dry")}
    for _ in range(repeats):
        for name, binary in builds.items():
            copy = tree + ".copy"
            shutil.copytree(tree, copy, symlinks=True)
            results[(name, "real")].append(timed(binary, ["--quiet", copy]))
            shutil.rmtree(copy)
            results[(name, "dry")].append(timed(binary, ["--dry-run", tree]))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--tmpfs", default="/dev/shm")
    parser.add_argument("--disk", default="/var/tmp")
    parser.add_argument("--entries", type=int, default=50000)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    builds = {"old": os.path.abspath(args.old), "new": os.path.abspath(args.new)}

    print("| place | tree | run | old median s | new median s | new/old | old median peak MiB | new median peak MiB |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for place, base in (("tmpfs", args.tmpfs), ("disk", args.disk)):
        root = tempfile.mkdtemp(prefix="hankaku-compare-", dir=base)
        try:
            for shape, tree in make_shapes(root, args.entries).items():
                results = measure(builds, tree, args.repeats)
                for mode in ("real", "dry"):
                    old = results[("old", mode)]
                    new = results[("new", mode)]
                    old_s = statistics.median(t for t, _ in old)
                    new_s = statistics.median(t for t, _ in new)
                    print("| %s | %s | %s | %.3f | %.3f | %.2f | %.1f | %.1f |" % (
                        place, shape, mode, old_s, new_s, new_s / old_s,
                        statistics.median(m for _, m in old) / 1024,
                        statistics.median(m for _, m in new) / 1024))
                    sys.stdout.flush()
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
