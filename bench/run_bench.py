#!/usr/bin/env python3
"""Times hankaku-cli against the system-call floor and the tools a user would
pick instead, side by side on fresh copies of one generated tree.

Every timed run gets its own copy of the tree (the copy is not timed), the
tools take turns in each round, and every tool must leave exactly the same
tree. Prints a Markdown table: median wall time, median peak RSS and each
tool's ratio to the floor.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_tree  # noqa: E402

PROTECTED = "￥／：＊？＜＞｜｛｝％（）＆”～＼"
CONVERTIBLE = [chr(cp) for cp in range(0xFF01, 0xFF5E) if chr(cp) not in PROTECTED] + ["\u3000"]


def perl_expression():
    """A tr/// for Perl rename that converts what hankaku converts."""
    source = "".join("\\x{%X}" % ord(c) for c in CONVERTIBLE)
    target = "".join("\\x{%X}" % (0x20 if c == "\u3000" else ord(c) - 0xFEE0) for c in CONVERTIBLE)
    return "tr/%s/%s/" % (source, target)


def tools(cli, floor):
    walk = os.path.join(HERE, "peer_os_walk.py")
    return {
        "floor (getdents64 + renameat2 by descriptor)": lambda root: [floor, root],
        "hankaku-cli --quiet": lambda root: [cli, "--quiet", root],
        "Python os.walk(topdown=False)": lambda root: [sys.executable, walk, root],
        "find -depth | Perl rename": lambda root: [
            "sh", "-c", 'find "$1" -mindepth 1 -depth -print0 | rename -0 -d -u utf8 -e "$2"',
            "sh", root, perl_expression()],
    }


def tree_digest(root):
    """What a run left: every relative path, sorted, as one hash."""
    paths = []
    for folder, subfolders, files in os.walk(os.fsencode(root)):
        for name in subfolders + files:
            paths.append(os.path.relpath(os.path.join(folder, name), os.fsencode(root)))
    return hashlib.sha256(b"\0".join(sorted(paths))).hexdigest()


def timed(command):
    """Wall seconds and peak RSS in KiB of the command and its children.

    GNU time reports the RSS: measured from here, it would include this
    process's own memory, which the child has until it executes the tool.
    """
    report = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hankaku-bench-rss-%d" % os.getpid())
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(command[:3]))
    with open(report) as f:
        rss = int(f.read().split()[-1])
    os.remove(report)
    return elapsed, rss


def measure(name, pristine, scratch, runs, commands, same_tree=True):
    """Runs every command `runs` times on fresh copies; returns the results.

    Each command must leave the same tree run after run, and with
    `same_tree` all of them the same tree as each other.
    """
    results = {tool: {"times": [], "rss": [], "digest": None} for tool in commands}
    for round_index in range(runs):
        order = list(commands)
        order = order[round_index % len(order):] + order[:round_index % len(order)]
        for tool in order:
            copy = os.path.join(scratch, "run")
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["cp", "-a", pristine, copy], check=True)
            elapsed, rss = timed(commands[tool](copy))
            digest = tree_digest(copy)
            result = results[tool]
            if result["digest"] not in (None, digest):
                raise SystemExit("%s: %s left a different tree than before" % (name, tool))
            result["digest"] = digest
            result["times"].append(elapsed)
            result["rss"].append(rss)
    digests = {result["digest"] for result in results.values()}
    if same_tree and len(digests) != 1:
        raise SystemExit("%s: the tools left different trees" % name)
    return results


def make_flat(root, folders, per_folder):
    """`folders` folders of `per_folder` files each, every name converting."""
    os.makedirs(root)
    for f in range(folders):
        folder = os.path.join(root, "ｄｉｒ%d" % f)
        os.mkdir(folder)
        for i in range(per_folder):
            os.close(os.open(os.path.join(folder, "ｆｉｌｅ＿%d．ｔｘｔ" % i), os.O_CREAT, 0o644))


def table(title, results, entries):
    floor = statistics.median(next(iter(results.values()))["times"])
    lines = ["", "### " + title, "",
             "| tool | median wall (s) | ratio to floor | median peak RSS (MiB) |",
             "| --- | ---: | ---: | ---: |"]
    for tool, result in results.items():
        median = statistics.median(result["times"])
        lines.append("| %s | %.3f | %.2f× | %.1f |" % (
            tool, median, median / floor, statistics.median(result["rss"]) / 1024))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--dir", required=True, help="scratch folder (tmpfs is best)")
    parser.add_argument("--entries", type=int, nargs="+", default=[200_000])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scaling", action="store_true",
                        help="also time hankaku-cli alone at 100,000 and 1,000,000 entries, "
                             "a wide against a narrow folder, and its memory per entry")
    args = parser.parse_args()
    commands = tools(args.cli, args.floor)
    os.makedirs(args.dir, exist_ok=True)

    print("Machine: %d cores; scratch folder %s; %d runs each, medians." % (
        os.cpu_count(), args.dir, args.runs))
    for entries in args.entries:
        pristine = os.path.join(args.dir, "tree-%d-%d" % (entries, args.seed))
        if not os.path.isdir(pristine):
            make_tree.write_tree(pristine, entries, args.seed)
        results = measure(str(entries), pristine, args.dir, args.runs, commands)
        print(table("%d entries, every tool" % entries, results, entries))
        shutil.rmtree(pristine)

    if args.scaling:
        scaling(args, {k: v for k, v in commands.items() if k.startswith(("floor", "hankaku"))})
    shutil.rmtree(os.path.join(args.dir, "run"), ignore_errors=True)


def scaling(args, commands):
    cli = {"hankaku-cli --quiet": commands["hankaku-cli --quiet"]}
    print("\n### Growth and memory of hankaku-cli\n")
    print("| tree | entries | median wall (s) | per entry (µs) | peak RSS (MiB) | bytes per entry above baseline |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    empty = os.path.join(args.dir, "empty")
    os.makedirs(empty, exist_ok=True)
    _, baseline = timed(commands["hankaku-cli --quiet"](empty))
    os.rmdir(empty)
    shapes = [("generated", 100_000, None), ("generated", 1_000_000, None),
              ("100 folders × 1,000 files", 100_000, (100, 1000)),
              ("1 folder × 100,000 files", 100_000, (1, 100_000))]
    for name, entries, flat in shapes:
        pristine = os.path.join(args.dir, "shape")
        shutil.rmtree(pristine, ignore_errors=True)
        if flat:
            make_flat(pristine, *flat)
            entries = flat[0] * (flat[1] + 1)
        else:
            make_tree.write_tree(pristine, entries, args.seed)
        result = measure(name, pristine, args.dir, max(3, args.runs // 2), cli)["hankaku-cli --quiet"]
        median = statistics.median(result["times"])
        rss = statistics.median(result["rss"])
        print("| %s | %d | %.3f | %.2f | %.1f | %.0f |" % (
            name, entries, median, median / entries * 1e6, rss / 1024,
            (rss - baseline) * 1024 / entries))
        shutil.rmtree(pristine)
    print("\nBaseline peak RSS (empty folder): %.1f MiB" % (baseline / 1024))


if __name__ == "__main__":
    main()
