#!/usr/bin/env python3
"""Times hankaku-cli's runs with and without the journal, side by side on
fresh copies of one tree, and the --undo of each journaled run.

Each round copies the tree (not timed) for a run with --no-journal and for a
journaled run, in alternating order; the journaled copy is then taken back
with --undo, which must leave exactly the tree of before. The journals go to
a state folder beside the trees, so that they are written to the same
medium. Prints a Markdown table: median wall and CPU time and peak RSS of
each, the journaled run's ratios to the run without one, and the undo's to
the run it takes back.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_tree  # noqa: E402
from run_bench import make_flat, tree_digest  # noqa: E402


def timed(command):
    """Wall seconds, CPU seconds (user + system) and peak RSS in KiB, as GNU
    time reports them for the command. The CPU time is the steadier figure
    on a machine shared with other work."""
    report = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hankaku-journal-bench-%d" % os.getpid())
    status = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", report] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(command))
    with open(report) as f:
        wall, user, system, rss = f.read().split()[-4:]
    os.remove(report)
    return float(wall), float(user) + float(system), int(rss)


def fresh_copy(pristine, copy):
    shutil.rmtree(copy, ignore_errors=True)
    subprocess.run(["cp", "-a", pristine, copy], check=True)


def measure(cli, pristine, scratch, runs):
    state = os.path.join(scratch, "state")
    os.environ["XDG_STATE_HOME"] = state
    copy = os.path.join(scratch, "run")
    original = tree_digest(pristine)
    results = {"no journal": [], "journal": [], "undo": []}
    cpu = {key: [] for key in results}
    rss = {key: [] for key in results}
    journal_bytes = []
    converted = None
    for round_index in range(runs):
        order = ["no journal", "journal"] if round_index % 2 == 0 else ["journal", "no journal"]
        for kind in order:
            shutil.rmtree(state, ignore_errors=True)
            fresh_copy(pristine, copy)
            options = ["--quiet"] + (["--no-journal"] if kind == "no journal" else [])
            elapsed, busy, peak = timed([cli] + options + [copy])
            results[kind].append(elapsed)
            cpu[kind].append(busy)
            rss[kind].append(peak)
            digest = tree_digest(copy)
            if converted not in (None, digest):
                raise SystemExit("the runs left different trees")
            converted = digest
            if kind == "journal":
                folder = os.path.join(state, "hankaku")
                journal_bytes.append(sum(os.path.getsize(os.path.join(folder, name))
                                         for name in os.listdir(folder)))
                elapsed, busy, peak = timed([cli, "--undo", "--quiet", copy])
                results["undo"].append(elapsed)
                cpu["undo"].append(busy)
                rss["undo"].append(peak)
                if tree_digest(copy) != original:
                    raise SystemExit("--undo did not give back the tree of before")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.rmtree(state, ignore_errors=True)
    return results, cpu, rss, statistics.median(journal_bytes)


# The trees both journal benchmarks measure: the generator's default shape,
# and a flat one of wide folders.
SHAPES = [("generated, 200,000 entries", None), ("100 folders × 2,000 files", (100, 2000))]


def parse_arguments(description):
    """The command line both journal benchmarks take."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--dirs", nargs="+", required=True,
                        help="scratch folders, one per medium (tmpfs, local disk)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    return parser.parse_args()


def trees(args):
    """Each tree of SHAPES in each scratch folder in turn, made afresh:
    yields the folder's file system type, the shape's name, the tree's
    path and how many renames a run of it makes. Removes the scratch
    folders when done."""
    for scratch in args.dirs:
        os.makedirs(scratch, exist_ok=True)
        medium = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", scratch],
                                capture_output=True, text=True, check=True).stdout.split()[0]
        for name, flat in SHAPES:
            pristine = os.path.join(scratch, "tree")
            shutil.rmtree(pristine, ignore_errors=True)
            if flat:
                make_flat(pristine, *flat)
            else:
                make_tree.write_tree(pristine, 200_000, args.seed)
            renames = subprocess.run([args.cli, "--dry-run", "--quiet", pristine],
                                     capture_output=True, text=True).stderr.split()[1]
            yield scratch, medium, name, pristine, renames
            shutil.rmtree(pristine)
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    args = parse_arguments(__doc__)
    print("Machine: %d cores; %d runs each, medians." % (os.cpu_count(), args.runs))
    print("\n| medium | tree | renames | wall: no journal / journal / --undo (s) | journal ÷ none "
          "| CPU: no journal / journal / --undo (s) | journal ÷ none | undo ÷ run (wall) "
          "| journal (MiB) | peak RSS: no journal / journal / --undo (MiB) |")
    print("| --- | --- | ---: | --- | ---: | --- | ---: | ---: | ---: | --- |")
    for scratch, medium, name, pristine, renames in trees(args):
        results, cpu, rss, size = measure(args.cli, pristine, scratch, args.runs)
        kinds = ("no journal", "journal", "undo")
        wall = [statistics.median(results[k]) for k in kinds]
        busy = [statistics.median(cpu[k]) for k in kinds]
        print("| %s | %s | %s | %s | %.3f× | %s | %.3f× | %.2f× | %.1f | %s |" % (
            medium, name, renames, " / ".join("%.3f" % w for w in wall), wall[1] / wall[0],
            " / ".join("%.3f" % b for b in busy), busy[1] / busy[0], wall[2] / wall[1],
            size / 2**20, " / ".join("%.1f" % (statistics.median(rss[k]) / 1024) for k in kinds)))


if __name__ == "__main__":
    main()
