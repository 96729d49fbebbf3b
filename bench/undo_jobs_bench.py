#!/usr/bin/env python3
"""Times hankaku-cli --undo on one thread and at the default --jobs, side by
side on fresh copies of one tree.

Each round copies the tree (not timed), runs hankaku-cli on it with a
journal (not timed), and takes the run back with --undo at one of the
thread counts, which must leave exactly the tree of before; the thread
counts take turns going first. The journals go to a state folder beside the
trees. Prints a Markdown table: median wall and CPU time and peak RSS of
each undo, and the ratio of the default's wall time to one thread's.
"""
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from journal_bench import fresh_copy, parse_arguments, timed, trees  # noqa: E402
from run_bench import tree_digest  # noqa: E402

SETTINGS = (("--jobs 1", ["--jobs", "1"]), ("default", []))


def measure(cli, pristine, scratch, runs):
    state = os.path.join(scratch, "state")
    os.environ["XDG_STATE_HOME"] = state
    copy = os.path.join(scratch, "run")
    original = tree_digest(pristine)
    wall = {name: [] for name, _ in SETTINGS}
    cpu = {name: [] for name, _ in SETTINGS}
    rss = {name: [] for name, _ in SETTINGS}
    for round_index in range(runs):
        order = SETTINGS if round_index % 2 == 0 else SETTINGS[::-1]
        for name, options in order:
            shutil.rmtree(state, ignore_errors=True)
            fresh_copy(pristine, copy)
            subprocess.run([cli, "--quiet", copy], check=True, stderr=subprocess.DEVNULL)
            elapsed, busy, peak = timed([cli, "--undo", "--quiet"] + options + [copy])
            if tree_digest(copy) != original:
                raise SystemExit("--undo %s did not give back the tree of before" % name)
            wall[name].append(elapsed)
            cpu[name].append(busy)
            rss[name].append(peak)
    shutil.rmtree(copy, ignore_errors=True)
    shutil.rmtree(state, ignore_errors=True)
    return wall, cpu, rss


def main():
    args = parse_arguments(__doc__)
    names = [name for name, _ in SETTINGS]
    print("Machine: %d cores; %d runs each, medians." % (os.cpu_count(), args.runs))
    print("\n| medium | tree | restored | wall: %s (s) | default ÷ one | CPU: %s (s) "
          "| peak RSS: %s (MiB) |" % ((" / ".join(names),) * 3))
    print("| --- | --- | ---: | --- | ---: | --- | --- |")
    for scratch, medium, shape, pristine, renames in trees(args):
        wall, cpu, rss = measure(args.cli, pristine, scratch, args.runs)
        walls = [statistics.median(wall[n]) for n in names]
        print("| %s | %s | %s | %s | %.2f× | %s | %s |" % (
            medium, shape, renames, " / ".join("%.3f" % w for w in walls), walls[1] / walls[0],
            " / ".join("%.3f" % statistics.median(cpu[n]) for n in names),
            " / ".join("%.1f" % (statistics.median(rss[n]) / 1024) for n in names)))


if __name__ == "__main__":
    main()
