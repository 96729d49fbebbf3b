#!/usr/bin/env python3
"""Times hankaku-cli against the system-call floors and the tools a user would
pick instead, side by side on fresh copies of generated trees.

Every timed run gets its own copy of the tree (the copy is not timed), the
tools take turns in each round, each round in a different order, and every
tool must leave exactly the same tree. Prints Markdown tables: median wall
time, median peak RSS (GNU time) and each tool's ratio to the floors.

Suites (--suite, any number of them):
  peers     hankaku-cli, the floor, Python os.walk and Perl rename; with
            --scaling also growth and memory per entry
  local     the floors and hankaku-cli on several tree shapes, on tmpfs and
            on the local disk
  latency   the same tools with every file-server call delayed (latency_shim)
  two-cpus  the same tools on two CPUs (taskset)
  share     hankaku-cli on an sshfs share, which run.sh starts
  share-smb the floors and hankaku-cli on a Samba share through smbnetfs,
            which run.sh starts (scripts/lib/samba.sh)
"""
import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_tree  # noqa: E402

PROTECTED = "￥／：＊？＜＞｜｛｝％（）＆”～＼"
CONVERTIBLE = [chr(cp) for cp in range(0xFF01, 0xFF5E) if chr(cp) not in PROTECTED] + ["\u3000"]

# The tree shapes of the local suite: name → (description, shape).
SHAPES = {
    "generated": ("make_tree.py's own: 12 levels, a fifth in one folder, 8% of the rest folders",
                  make_tree.Shape()),
    "many-folders": ("10% of the rest folders (16,000 at 200,000 entries), short names",
                     make_tree.Shape(folders=0.10, names="short")),
    "shallow": ("3 levels, 2% in one folder, 4% folders, long names, 90% convert",
                make_tree.Shape(depth=3, wide=0.02, folders=0.04, names="long", converts=0.9)),
    "deep": ("40 levels, nearly every item near a recent folder, short names",
             make_tree.Shape(depth=40, near=0.95, folders=0.10, names="short", wide=0.05)),
}


def perl_expression():
    """A tr/// for Perl rename that converts what hankaku converts."""
    source = "".join("\\x{%X}" % ord(c) for c in CONVERTIBLE)
    target = "".join("\\x{%X}" % (0x20 if c == "\u3000" else ord(c) - 0xFEE0) for c in CONVERTIBLE)
    return "tr/%s/%s/" % (source, target)


def cli_has_jobs(cli):
    return "--jobs" in subprocess.run([cli, "--help"], capture_output=True, text=True).stdout


def engine_tools(args, threads, quiet=True):
    """The floors and hankaku-cli: name → function of the root to a command."""
    flag = ["--quiet"] if quiet else []
    tools = {
        "floor, 1 thread": lambda root: [args.floor, root],
        "floor, %d threads" % threads: lambda root: [args.floor, "-j", str(threads), root],
    }
    if cli_has_jobs(args.cli):
        tools["hankaku-cli --jobs 1"] = lambda root: [args.cli, "--jobs", "1"] + flag + [root]
        tools["hankaku-cli (default jobs)"] = lambda root: [args.cli] + flag + [root]
    else:
        tools["hankaku-cli"] = lambda root: [args.cli] + flag + [root]
    if args.baseline_cli:
        tools["hankaku-cli before (%s)" % args.baseline_name] = (
            lambda root: [args.baseline_cli] + flag + [root])
    return tools


def peer_tools(args):
    walk = os.path.join(HERE, "peer_os_walk.py")
    return {
        "floor (getdents64 + renameat2 by descriptor)": lambda root: [args.floor, root],
        "hankaku-cli --quiet": lambda root: [args.cli, "--quiet", root],
        "Python os.walk(topdown=False)": lambda root: [sys.executable, walk, root],
        "find -depth \\| Perl rename": lambda root: [
            "sh", "-c", 'find "$1" -mindepth 1 -depth -print0 | rename -0 -d -u utf8 -e "$2"',
            "sh", root, perl_expression()],
    }


def digest_command(root):
    """A shell command printing a hash of what a run left: every relative
    path beneath `root`, sorted bytewise."""
    return "find '%s' -mindepth 1 -printf '%%P\\0' | LC_ALL=C sort -z | sha256sum" % root


def tree_digest(root):
    """What a run left beneath `root`, as digest_command prints it."""
    return subprocess.run(digest_command(root), shell=True, check=True, capture_output=True,
                          text=True).stdout


def in_parallel(commands):
    """Runs shell commands at once, outside any timing; returns their outputs."""
    processes = [subprocess.Popen(command, shell=True, stdout=subprocess.PIPE)
                 for command in commands]
    outputs = [process.communicate()[0] for process in processes]
    if any(process.returncode != 0 for process in processes):
        raise SystemExit("failed: %s" % commands)
    return outputs


def timed(command, prefix=(), cwd=None, output=None):
    """Wall seconds, peak RSS in KiB and exit status of the command.

    GNU time reports the RSS: measured from here, it would include this
    process's own memory, which the child has until it executes the tool.
    `prefix` (env, taskset) goes between GNU time and the tool, so that it
    applies to the tool alone. Standard output goes to `output`, a path.
    """
    report = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hankaku-bench-rss-%d" % os.getpid())
    sink = open(output, "wb") if output else subprocess.DEVNULL
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + list(prefix) + command,
                            stdout=sink, stderr=subprocess.DEVNULL, cwd=cwd).returncode
    elapsed = time.perf_counter() - start
    if output:
        sink.close()
    with open(report) as f:
        rss = int(f.read().split()[-1])
    os.remove(report)
    return elapsed, rss, status


class Copies:
    """Fresh copies of a pristine tree, one for each run of a round, made all
    at once before the round and checked all at once after it."""

    def __init__(self, pristine, scratch):
        self.pristine, self.scratch = pristine, scratch

    def copy(self, index):
        return os.path.join(self.scratch, "run%d" % index)

    def prepare(self, count):
        in_parallel(["rm -rf '%s' && cp -r '%s' '%s'" % (
            self.copy(i), self.pristine, self.copy(i)) for i in range(count)])

    def begin(self, index):
        """The folder the tool of run `index` is given."""
        return self.copy(index)

    def end(self, index):
        """Called when run `index` is done."""

    def digests(self, count):
        return in_parallel([digest_command(self.copy(i)) for i in range(count)])

    def clear(self, count):
        in_parallel(["rm -rf '%s'" % self.copy(i) for i in range(count)])


def measure(name, copies, runs, commands, prefix=(), same_tree=True):
    """Runs every command `runs` times on fresh copies; returns the results.

    Each command must leave the same tree run after run, and with
    `same_tree` all of them the same tree as each other.
    """
    results = {tool: {"times": [], "rss": [], "digest": None} for tool in commands}
    for round_index in range(runs):
        order = list(commands)
        order = order[round_index % len(order):] + order[:round_index % len(order)]
        copies.prepare(len(order))
        for index, tool in enumerate(order):
            elapsed, rss, status = timed(commands[tool](copies.begin(index)), prefix)
            copies.end(index)
            if status != 0:
                raise SystemExit("%s: %s failed with status %d" % (name, tool, status))
            results[tool]["times"].append(elapsed)
            results[tool]["rss"].append(rss)
        for tool, digest in zip(order, copies.digests(len(order))):
            if results[tool]["digest"] not in (None, digest):
                raise SystemExit("%s: %s left a different tree than before" % (name, tool))
            results[tool]["digest"] = digest
    copies.clear(len(commands))
    if same_tree and len({result["digest"] for result in results.values()}) != 1:
        raise SystemExit("%s: the tools left different trees" % name)
    return results


def engine_table(title, results, note=""):
    """The engine tools' medians, with ratios to the floors that were run."""
    medians = {tool: statistics.median(r["times"]) for tool, r in results.items()}
    floors = [tool for tool in results if tool.startswith("floor")]
    lines = ["", "### " + title, ""]
    if note:
        lines += [note, ""]
    lines += ["| tool | median wall (s) | " + " | ".join("÷ " + f for f in floors) +
              " | median peak RSS (MiB) |",
              "| --- | ---: | " + " | ".join("---:" for _ in floors) + " | ---: |"]
    for tool, result in results.items():
        lines.append("| %s | %.3f | %s | %.1f |" % (
            tool, medians[tool], " | ".join("%.2f×" % (medians[tool] / medians[f]) for f in floors),
            statistics.median(result["rss"]) / 1024))
    return "\n".join(lines)


def pristine_tree(args, folder, entries, shape):
    pristine = os.path.join(folder, "pristine")
    in_parallel(["rm -rf '%s'" % pristine])
    make_tree.write_tree(pristine, entries, args.seed, shape)
    return pristine


def suite_local(args, threads):
    """Every shape, on tmpfs and on the local disk."""
    tools = engine_tools(args, threads)
    for shape_name in args.shapes:
        description, shape = SHAPES[shape_name]
        for place, folder in (("tmpfs", args.dir), ("local disk", args.disk_dir)):
            pristine = pristine_tree(args, folder, args.entries, shape)
            results = measure(shape_name, Copies(pristine, folder), args.runs, tools)
            print(engine_table("%s, %s: %d entries" % (shape_name, place, args.entries), results,
                               "Shape: %s." % description), flush=True)
            in_parallel(["rm -rf '%s'" % pristine])


def suite_latency(args, threads):
    prefix = ["env", "LD_PRELOAD=" + args.shim, "HANKAKU_LATENCY_US=%d" % args.latency_us]
    tools = engine_tools(args, threads)
    for shape_name in args.shapes:
        description, shape = SHAPES[shape_name]
        pristine = pristine_tree(args, args.dir, args.small_entries, shape)
        results = measure(shape_name, Copies(pristine, args.dir), args.runs, tools, prefix)
        print(engine_table("%s, tmpfs, %d µs per call: %d entries" % (
            shape_name, args.latency_us, args.small_entries), results,
            "Shape: %s." % description), flush=True)
        in_parallel(["rm -rf '%s'" % pristine])


def suite_two_cpus(args, _threads):
    tools = engine_tools(args, 2)
    for shape_name in args.shapes:
        description, shape = SHAPES[shape_name]
        pristine = pristine_tree(args, args.dir, args.entries, shape)
        results = measure(shape_name, Copies(pristine, args.dir), args.runs, tools,
                          ["taskset", "-c", "0,1"])
        print(engine_table("%s, tmpfs, CPUs 0 and 1 only: %d entries" % (
            shape_name, args.entries), results, "Shape: %s." % description), flush=True)
        in_parallel(["rm -rf '%s'" % pristine])


class ShareCopies(Copies):
    """Copies made on the server's side of the share (fast, and not what is
    measured); the share is mounted afresh for each run, so that no cache of
    the client's holds anything from the copy before."""

    def __init__(self, pristine, args):
        super().__init__(pristine, args.share_backing)
        self.mount = args.share_mount
        self.sshfs = args.sshfs.split()

    def begin(self, index):
        subprocess.run(["sshfs"] + self.sshfs + [self.mount], check=True)
        return os.path.join(self.mount, "run%d" % index)

    def end(self, index):
        subprocess.run(["fusermount3", "-u", self.mount], check=True)


def suite_share(args, threads):
    """hankaku-cli on the sshfs share, and the same run on tmpfs for its output."""
    description, shape = SHAPES["generated"]
    pristine = pristine_tree(args, args.dir, args.small_entries, shape)
    tools = engine_tools(args, threads, quiet=False)
    cli_tools = {tool: command for tool, command in tools.items() if tool.startswith("hankaku")}
    share = ShareCopies(pristine, args)
    try:
        results = measure("share", share, args.runs, tools)
        # What each hankaku-cli printed on the share and on tmpfs, given the
        # same relative folder: it must be the same, as must the tree.
        outputs = {}
        for place, copies in (("share", share), ("tmpfs", Copies(pristine, args.dir))):
            copies.prepare(len(cli_tools))
            for index, (tool, command) in enumerate(cli_tools.items()):
                root = copies.begin(index)
                output = os.path.join(args.dir, "output")
                _, _, status = timed(command(os.path.basename(root)), cwd=os.path.dirname(root),
                                     output=output)
                copies.end(index)
                if status != 0:
                    raise SystemExit("share: %s failed with status %d on %s" % (tool, status, place))
                with open(output, "rb") as f:
                    outputs[tool, place] = f.read()
                os.remove(output)
            for tool, digest in zip(cli_tools, copies.digests(len(cli_tools))):
                outputs[tool, place + " tree"] = digest
            copies.clear(len(cli_tools))
        for tool in cli_tools:
            if (outputs[tool, "share"], outputs[tool, "share tree"]) != (
                    outputs[tool, "tmpfs"], outputs[tool, "tmpfs tree"]):
                raise SystemExit("share: %s printed or left something else than on tmpfs" % tool)
        lines = len(outputs[next(iter(cli_tools)), "share"].splitlines())
    finally:
        if os.path.ismount(share.mount):
            subprocess.run(["fusermount3", "-u", share.mount])
    print(engine_table("sshfs on the loopback address: %d entries" % args.small_entries, results,
                       "Shape: %s. Every hankaku-cli printed the same %d lines and left the same "
                       "tree as on tmpfs." % (description, lines)), flush=True)
    in_parallel(["rm -rf '%s'" % pristine])


class SmbShareCopies(Copies):
    """Copies made on the server's side of the Samba share (fast, and not what
    is measured), given to the user smbd serves them as. Each round's copies
    have names of their own, so that nothing smbnetfs or the kernel holds of
    an earlier copy is met; the round before's are removed first."""

    def __init__(self, pristine, args):
        super().__init__(pristine, args.smb_backing)
        self.mount, self.user, self.round = args.smb_mount, args.smb_user, 0

    def copy(self, index):
        return os.path.join(self.scratch, "round%d-run%d" % (self.round, index))

    def prepare(self, count):
        self.clear(count)
        self.round += 1
        super().prepare(count)
        in_parallel(["chown -R '%s' '%s'" % (self.user, self.copy(i)) for i in range(count)])

    def begin(self, index):
        return os.path.join(self.mount, os.path.basename(self.copy(index)))


def suite_share_smb(args, threads):
    """The floors and hankaku-cli on the Samba share, case ignored as Windows does."""
    description, shape = SHAPES["generated"]
    pristine = pristine_tree(args, args.dir, args.small_entries, shape)
    results = measure("share-smb", SmbShareCopies(pristine, args), args.runs,
                      engine_tools(args, threads))
    print(engine_table("Samba through smbnetfs on the loopback address: %d entries" %
                       args.small_entries, results,
                       "Shape: %s. The share refuses RENAME_NOREPLACE and hard links; every "
                       "tool left the same tree." % description), flush=True)
    in_parallel(["rm -rf '%s'" % pristine])


def make_flat(root, folders, per_folder):
    """`folders` folders of `per_folder` files each, every name converting."""
    os.makedirs(root)
    for f in range(folders):
        folder = os.path.join(root, "ｄｉｒ%d" % f)
        os.mkdir(folder)
        for i in range(per_folder):
            os.close(os.open(os.path.join(folder, "ｆｉｌｅ＿%d．ｔｘｔ" % i), os.O_CREAT, 0o644))


def peer_table(title, results):
    floor = statistics.median(next(iter(results.values()))["times"])
    lines = ["", "### " + title, "",
             "| tool | median wall (s) | ratio to floor | median peak RSS (MiB) |",
             "| --- | ---: | ---: | ---: |"]
    for tool, result in results.items():
        median = statistics.median(result["times"])
        lines.append("| %s | %.3f | %.2f× | %.1f |" % (
            tool, median, median / floor, statistics.median(result["rss"]) / 1024))
    return "\n".join(lines)


def suite_peers(args, _threads):
    commands = peer_tools(args)
    pristine = os.path.join(args.dir, "tree-%d-%d" % (args.entries, args.seed))
    make_tree.write_tree(pristine, args.entries, args.seed)
    results = measure(str(args.entries), Copies(pristine, args.dir), args.runs, commands)
    print(peer_table("%d entries, every tool" % args.entries, results), flush=True)
    in_parallel(["rm -rf '%s'" % pristine])
    if args.scaling:
        scaling(args, commands["hankaku-cli --quiet"])


def scaling(args, command):
    cli = {"hankaku-cli --quiet": command}
    print("\n### Growth and memory of hankaku-cli\n")
    print("| tree | entries | median wall (s) | per entry (µs) | peak RSS (MiB) | bytes per entry above baseline |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    empty = os.path.join(args.dir, "empty")
    os.makedirs(empty, exist_ok=True)
    _, baseline, _ = timed(command(empty))
    os.rmdir(empty)
    shapes = [("generated", 100_000, None), ("generated", 1_000_000, None),
              ("100 folders × 1,000 files", 100_000, (100, 1000)),
              ("1 folder × 100,000 files", 100_000, (1, 100_000))]
    for name, entries, flat in shapes:
        pristine = os.path.join(args.dir, "shape")
        in_parallel(["rm -rf '%s'" % pristine])
        if flat:
            make_flat(pristine, *flat)
            entries = flat[0] * (flat[1] + 1)
        else:
            make_tree.write_tree(pristine, entries, args.seed)
        result = measure(name, Copies(pristine, args.dir), max(3, args.runs // 2),
                         cli)["hankaku-cli --quiet"]
        median = statistics.median(result["times"])
        rss = statistics.median(result["rss"])
        print("| %s | %d | %.3f | %.2f | %.1f | %.0f |" % (
            name, entries, median, median / entries * 1e6, rss / 1024,
            (rss - baseline) * 1024 / entries))
        in_parallel(["rm -rf '%s'" % pristine])
    print("\nBaseline peak RSS (empty folder): %.1f MiB" % (baseline / 1024))


SUITES = {"peers": suite_peers, "local": suite_local, "latency": suite_latency,
          "two-cpus": suite_two_cpus, "share": suite_share, "share-smb": suite_share_smb}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--baseline-cli", help="an earlier hankaku-cli to measure beside")
    parser.add_argument("--baseline-name", default="baseline")
    parser.add_argument("--floor", required=True)
    parser.add_argument("--shim", help="latency_shim.so, for the latency suite")
    parser.add_argument("--dir", required=True, help="scratch folder on tmpfs")
    parser.add_argument("--disk-dir", help="scratch folder on the local disk, for the local suite")
    parser.add_argument("--suite", nargs="+", choices=SUITES, default=["peers"])
    parser.add_argument("--shapes", nargs="+", choices=SHAPES, default=list(SHAPES))
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--small-entries", type=int, default=20_000,
                        help="entries of the latency and share suites' trees")
    parser.add_argument("--latency-us", type=int, default=200)
    parser.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)),
                        help="threads of the parallel floor (default: the CPUs this may run on)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scaling", action="store_true",
                        help="peers: also time hankaku-cli alone at 100,000 and 1,000,000 "
                             "entries, a wide against a narrow folder, and its memory per entry")
    parser.add_argument("--share-mount", help="share: where sshfs mounts the share")
    parser.add_argument("--share-backing", help="share: the server's folder behind the share")
    parser.add_argument("--sshfs", help="share: sshfs's arguments before the mount point")
    parser.add_argument("--smb-mount", help="share-smb: the share's folder through smbnetfs")
    parser.add_argument("--smb-backing", help="share-smb: the server's folder behind the share")
    parser.add_argument("--smb-user", help="share-smb: the user smbd serves the share as")
    args = parser.parse_args()
    for tool in ("cli", "baseline_cli", "floor", "shim"):  # some runs are from another folder
        if getattr(args, tool):
            setattr(args, tool, os.path.abspath(getattr(args, tool)))
    os.makedirs(args.dir, exist_ok=True)
    if args.disk_dir:
        os.makedirs(args.disk_dir, exist_ok=True)
    # The journals of the runs go to a state folder of the benchmark's own,
    # on the local disk as a user's would be, not among the user's own.
    state = os.path.join(args.disk_dir or args.dir, "state")
    os.makedirs(state, exist_ok=True)
    os.environ["XDG_STATE_HOME"] = state

    print("Machine: %d cores, %d for this run; %d runs each, medians, rounds in turn." % (
        os.cpu_count(), len(os.sched_getaffinity(0)), args.runs))
    for suite in args.suite:
        SUITES[suite](args, args.threads)


if __name__ == "__main__":
    main()
