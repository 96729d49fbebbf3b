"""The memory suite of run_bench.py: hankaku-cli's peak RSS above its
baseline, per entry, as the tree grows.

For each series of trees (--memory-series) and size (--memory-entries; trees above 1,000,000 entries on
the local disk, --disk-dir, the others on tmpfs) the tree is made once, then
at the default thread count and at --jobs 1 in turn: a dry run, a run that
keeps its journal, and the --undo of that run, which gives the tree back as
it was (checked once all are done). The baseline is the peak RSS of a run on
an empty folder at the same thread count. Prints the bytes per entry above
the baseline, and how that memory grows from the smallest tree against how
its entries, folders and renames grow.
"""
import dataclasses
import os
import statistics

import make_tree
from run_bench import in_parallel, timed, tree_digest


def renames_held(entries):
    """few-converts with as many renames at every size as at 1,000,000
    entries: memory that grows with the renames stays flat here, and only
    what grows with the entries or folders shows."""
    description, shape = make_tree.PRESETS["few-converts"]
    return dataclasses.replace(shape, converts=min(1.0, shape.converts * 1_000_000 / entries))


# The series of trees: name → (description, the shape at a number of entries).
SERIES = {
    "generated": (make_tree.PRESETS["generated"][0],
                  lambda entries: make_tree.PRESETS["generated"][1]),
    "few-converts": (make_tree.PRESETS["few-converts"][0],
                     lambda entries: make_tree.PRESETS["few-converts"][1]),
    "renames-held": ("few-converts with the renames of 1,000,000 entries at every size (50,000)",
                     renames_held),
}
THREADS = [("default threads", []), ("--jobs 1", ["--jobs", "1"])]
# In this order: the dry run and the run find the tree as it was made, and
# the undo gives it back so.
MODES = [("dry run", ["--dry-run"]), ("run", []), ("undo", ["--undo"])]


def peak_kib(command):
    """The command's peak RSS in KiB; it must succeed."""
    timing = timed(command)
    if timing.status != 0:
        raise SystemExit("memory: %s failed with status %d" % (" ".join(command), timing.status))
    return timing.rss


def baselines(args):
    """The median peak RSS of runs on an empty folder at each thread count."""
    empty = os.path.join(args.dir, "empty")
    os.makedirs(empty, exist_ok=True)
    result = {name: statistics.median(peak_kib([args.cli, "--quiet"] + jobs + [empty])
                                      for _ in range(args.memory_runs))
              for name, jobs in THREADS}
    os.rmdir(empty)
    return result


def measure_tree(args, root):
    """The median peak RSS of each mode at each thread count, over
    --memory-runs rounds: (threads, mode) → KiB."""
    peaks = {}
    for threads, jobs in THREADS:
        for _ in range(args.memory_runs):
            for mode, options in MODES:
                peaks.setdefault((threads, mode), []).append(
                    peak_kib([args.cli, "--quiet"] + options + jobs + [root]))
    return {key: statistics.median(values) for key, values in peaks.items()}


def sweep(args):
    base = baselines(args)
    rows = []
    for shape_name in args.memory_series:
        description, shape_at = SERIES[shape_name]
        for entries in args.memory_entries:
            shape = shape_at(entries)
            folder = args.dir if entries <= 1_000_000 else args.disk_dir
            root = os.path.join(folder, "memory-tree")
            in_parallel(["rm -rf '%s'" % root])
            counts = make_tree.write_tree(root, entries, args.seed, shape)
            before = tree_digest(root)
            peaks = measure_tree(args, root)
            if tree_digest(root) != before:
                raise SystemExit("memory: --undo did not give back the tree of %s" % root)
            in_parallel(["rm -rf '%s'" % root])
            for threads, _ in THREADS:
                above = {mode: (peaks[threads, mode] - base[threads]) * 1024 for mode, _ in MODES}
                rows.append((shape_name, counts, threads, above))
        print("\nShape %s: %s." % (shape_name, description))
    print_rows(rows, base, args.memory_runs)
    print_growth(rows)


def print_rows(rows, base, runs):
    print("\n### Peak RSS above the baseline, bytes per entry\n")
    print("Baseline (a run on an empty folder): %s. One tree per size, made afresh, and the "
          "median of %d round(s) on it (not --runs); the journal kept, on the local disk.\n" % (
              ", ".join("%.1f MiB (%s)" % (kib / 1024, name) for name, kib in base.items()), runs))
    print("| shape | entries | folders | renames | threads | " +
          " | ".join("%s (MiB) | %s per entry" % (mode, mode) for mode, _ in MODES) + " |")
    print("| --- | ---: | ---: | ---: | --- |" + " ---: | ---: |" * len(MODES))
    for shape_name, counts, threads, above in rows:
        print("| %s | %d | %d | %d | %s | " % (shape_name, counts.entries, counts.folders,
                                               counts.converting, threads) +
              " | ".join("%.1f | %.0f B" % (above[mode] / 2**20, above[mode] / counts.entries)
                         for mode, _ in MODES) + " |")


def print_growth(rows):
    """Each size against the smallest of its shape and thread count."""
    print("\n### Growth from the smallest tree\n")
    print("| shape | threads | entries | folders | renames | " +
          " | ".join("%s memory" % mode for mode, _ in MODES) + " |")
    print("| --- | --- | ---: | ---: | ---: |" + " ---: |" * len(MODES))
    smallest = {}
    for shape_name, counts, threads, above in rows:
        if (shape_name, threads) not in smallest:
            smallest[shape_name, threads] = counts, above
            continue
        first_counts, first_above = smallest[shape_name, threads]
        print("| %s | %s | %.2f× | %.2f× | %.2f× | " % (
            shape_name, threads, counts.entries / first_counts.entries,
            counts.folders / first_counts.folders, counts.converting / first_counts.converting) +
            " | ".join("%.2f×" % (above[mode] / first_above[mode]) for mode, _ in MODES) + " |")
