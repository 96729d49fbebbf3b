#!/usr/bin/env python3
"""Times hankaku-cli with --kana --nfc beside its default conversion, side by
side on fresh copies of the same trees, in each scratch folder given (tmpfs
and a local disk, say).

The two commands take turns in every round, each round in a different
order; each must leave the same tree run after run. Prints a Markdown table per scratch folder: for each tree
shape, the renames each command makes, median wall time, median peak RSS and
the ratio of the two medians.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_tree  # noqa: E402
from run_bench import Copies, make_flat, measure  # noqa: E402


def make_kana_flat(root, folders, per_folder):
    """Names every one of which --kana or --nfc changes: half-width katakana,
    and kana decomposed as a Mac writes them."""
    os.makedirs(root)
    for f in range(folders):
        folder = os.path.join(root, "ﾌｫﾙﾀﾞ%d" % f)
        os.mkdir(folder)
        for i in range(per_folder):
            name = ("ﾌｧｲﾙ ﾘｽﾄ_%d.xlsx" if i % 2 else "か\u3099いと\u3099_%d.txt") % i
            os.close(os.open(os.path.join(folder, name), os.O_CREAT, 0o644))


SHAPES = [
    ("generated (bench/make_tree.py, seed 1)", lambda root: make_tree.write_tree(root, 200_000, 1)),
    ("100 folders × 1,000 files, full-width ASCII only", lambda root: make_flat(root, 100, 1000)),
    ("100 folders × 1,000 files, half-width and decomposed kana",
     lambda root: make_kana_flat(root, 100, 1000)),
]


def renames(command, pristine, scratch):
    """How many items the command renames, from its summary, on a fresh copy."""
    copy = os.path.join(scratch, "run")
    shutil.rmtree(copy, ignore_errors=True)
    subprocess.run(["cp", "-a", pristine, copy], check=True)
    err = subprocess.run(command(copy), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True).stderr
    return int(re.search(r"(\d+) renamed", err).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--dir", required=True, nargs="+", help="scratch folders")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--shapes", type=int, nargs="+", default=list(range(len(SHAPES))),
                        help="which tree shapes, by number from 0 (default: all)")
    args = parser.parse_args()
    commands = {
        "default": lambda root: [args.cli, "--quiet", root],
        "--kana --nfc": lambda root: [args.cli, "--quiet", "--kana", "--nfc", root],
    }
    print("Machine: %d cores; %d runs each, medians." % (os.cpu_count(), args.runs))
    for scratch in args.dir:
        os.makedirs(scratch, exist_ok=True)
        print("\n### Scratch folder %s\n" % scratch)
        print("| tree | entries | renamed: default / --kana --nfc | median wall (s): default | "
              "--kana --nfc | ratio | median peak RSS (MiB): default | --kana --nfc |")
        print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
        for shape, make in (SHAPES[i] for i in args.shapes):
            pristine = os.path.join(scratch, "pristine")
            shutil.rmtree(pristine, ignore_errors=True)
            make(pristine)
            entries = sum(len(d) + len(f) for _, d, f in os.walk(pristine))
            counts = [renames(commands[name], pristine, scratch) for name in commands]
            results = measure(shape, Copies(pristine, scratch), args.runs, commands, same_tree=False)
            medians = [statistics.median(results[name]["times"]) for name in commands]
            rss = [statistics.median(results[name]["rss"]) / 1024 for name in commands]
            print("| %s | %d | %d / %d | %.3f | %.3f | %.2f× | %.1f | %.1f |" % (
                shape, entries, counts[0], counts[1], medians[0], medians[1],
                medians[1] / medians[0], rss[0], rss[1]), flush=True)
            shutil.rmtree(pristine)
        shutil.rmtree(os.path.join(scratch, "run"), ignore_errors=True)


if __name__ == "__main__":
    main()
