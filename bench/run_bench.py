#!/usr/bin/env python3
"""Times hankaku-cli against the system-call floors and the tools a user would
pick instead, side by side on fresh copies of generated trees.

Every timed run gets its own copy of the tree (the copy is not timed), the
tools take turns in each round, each round in a different order, and every
tool must leave exactly the same tree. Prints Markdown tables: median wall
time, median peak RSS (GNU time) and each tool's ratio to the floors.

Suites (--suite, any number of them):
  peers          hankaku-cli, the floor, Python os.walk and Perl rename; with
                 --scaling also growth and memory per entry
  local          the floors and hankaku-cli on several tree shapes, on tmpfs
                 and on the local disk
  latency        the same tools with every file-server call delayed
                 (latency_shim)
  two-cpus       the same tools on two CPUs (taskset)
  share          hankaku-cli on an sshfs share, which run.sh starts
  share-smb      the floors and hankaku-cli on a Samba share through smbnetfs,
                 which run.sh starts (scripts/lib/samba.sh)
  slow-link      hankaku-cli's default against the parallel floor at several
                 thread counts (--floor-threads), every call delayed by the
                 shim as on an office link and a VPN (--link-latency-us)
  delayed-sshfs  the same tools on sshfs behind a delayed link, which run.sh
                 makes between two network namespaces of its own
  delayed-smb    the same tools on the Samba share of scripts/lib/samba.sh
                 behind that link
  one-thread     hankaku-cli --jobs 1 against the single-thread floor on the
                 trees of many small folders
  memory         hankaku-cli's peak memory per entry from 1,000,000 to
                 4,000,000 entries (memory_sweep.py)
"""
import argparse
import collections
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

# The tree shapes (make_tree.py's presets) each suite takes unless --shapes
# names others: the local suites' 200,000-entry trees, and the slow links'
# small ones, a tree with a widest folder of 145 entries and one of narrow
# folders only, in which the threads find little work in any one folder.
SHAPES = make_tree.PRESETS
LOCAL_SHAPES = ["generated", "many-folders", "small-folders", "shallow", "deep"]
LINK_SHAPES = ["slim-wide", "narrow-folders"]
ONE_THREAD_SHAPES = ["small-folders", "many-folders"]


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


Timing = collections.namedtuple("Timing", "wall rss status user system")


def timed(command, prefix=(), cwd=None, output=None):
    """The command's wall seconds, peak RSS in KiB, exit status and user and
    system CPU seconds, as a Timing.

    GNU time reports the RSS: measured from here, it would include this
    process's own memory, which the child has until it executes the tool.
    `prefix` (env, taskset) goes between GNU time and the tool, so that it
    applies to the tool alone. Standard output goes to `output`, a path.
    """
    report = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hankaku-bench-rss-%d" % os.getpid())
    sink = open(output, "wb") if output else subprocess.DEVNULL
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", report] + list(prefix) +
                            command, stdout=sink, stderr=subprocess.DEVNULL, cwd=cwd).returncode
    elapsed = time.perf_counter() - start
    if output:
        sink.close()
    with open(report) as f:
        rss, user, system = f.read().split()[-3:]
    os.remove(report)
    return Timing(elapsed, int(rss), status, float(user), float(system))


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

    def close(self):
        """Called once the runs are done, or one has failed."""


def measure(name, copies, runs, commands, prefix=(), same_tree=True):
    """Runs every command `runs` times on fresh copies; returns the results.

    Each command must leave the same tree run after run, and with
    `same_tree` all of them the same tree as each other.
    """
    results = {tool: {"times": [], "rss": [], "user": [], "system": [], "digest": None}
               for tool in commands}
    for round_index in range(runs):
        order = list(commands)
        order = order[round_index % len(order):] + order[:round_index % len(order)]
        copies.prepare(len(order))
        for index, tool in enumerate(order):
            timing = timed(commands[tool](copies.begin(index)), prefix)
            copies.end(index)
            if timing.status != 0:
                raise SystemExit("%s: %s failed with status %d" % (name, tool, timing.status))
            results[tool]["times"].append(timing.wall)
            results[tool]["rss"].append(timing.rss)
            results[tool]["user"].append(timing.user)
            results[tool]["system"].append(timing.system)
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


def pristine_tree(args, folder, entries, shape, seed=None):
    pristine = os.path.join(folder, "pristine")
    in_parallel(["rm -rf '%s'" % pristine])
    make_tree.write_tree(pristine, entries, args.seed if seed is None else seed, shape)
    return pristine


def suite_shapes(args, default):
    """The shapes of --shapes, or the suite's own."""
    return args.shapes or default


def suite_local(args, threads):
    """Every shape, on tmpfs and on the local disk."""
    tools = engine_tools(args, threads)
    for shape_name in suite_shapes(args, LOCAL_SHAPES):
        description, shape = SHAPES[shape_name]
        for place, folder in (("tmpfs", args.dir), ("local disk", args.disk_dir)):
            pristine = pristine_tree(args, folder, args.entries, shape)
            results = measure(shape_name, Copies(pristine, folder), args.runs, tools)
            print(engine_table("%s, %s: %d entries" % (shape_name, place, args.entries), results,
                               "Shape: %s." % description), flush=True)
            in_parallel(["rm -rf '%s'" % pristine])


def shim_prefix(args, us):
    """The latency shim at `us` a call, the journals' state folder left
    undelayed: it lies on the local disk, not on the share."""
    return ["env", "LD_PRELOAD=" + args.shim, "HANKAKU_LATENCY_US=%d" % us,
            "HANKAKU_LATENCY_LOCAL=" + os.environ["XDG_STATE_HOME"]]


def suite_latency(args, threads):
    prefix = shim_prefix(args, args.latency_us)
    tools = engine_tools(args, threads)
    for shape_name in suite_shapes(args, LOCAL_SHAPES):
        description, shape = SHAPES[shape_name]
        pristine = pristine_tree(args, args.dir, args.small_entries, shape)
        results = measure(shape_name, Copies(pristine, args.dir), args.runs, tools, prefix)
        print(engine_table("%s, tmpfs, %d µs per call: %d entries" % (
            shape_name, args.latency_us, args.small_entries), results,
            "Shape: %s." % description), flush=True)
        in_parallel(["rm -rf '%s'" % pristine])


def suite_two_cpus(args, _threads):
    tools = engine_tools(args, 2)
    for shape_name in suite_shapes(args, LOCAL_SHAPES):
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

    def __init__(self, pristine, backing, mount, sshfs):
        super().__init__(pristine, backing)
        self.mount = mount
        self.sshfs = sshfs.split()

    def begin(self, index):
        subprocess.run(["sshfs"] + self.sshfs + [self.mount], check=True)
        return os.path.join(self.mount, "run%d" % index)

    def end(self, index):
        subprocess.run(["fusermount3", "-u", self.mount], check=True)

    def close(self):
        if os.path.ismount(self.mount):
            subprocess.run(["fusermount3", "-u", self.mount])


def suite_share(args, threads):
    """hankaku-cli on the sshfs share, and the same run on tmpfs for its output."""
    description, shape = SHAPES["generated"]
    pristine = pristine_tree(args, args.dir, args.small_entries, shape)
    tools = engine_tools(args, threads, quiet=False)
    cli_tools = {tool: command for tool, command in tools.items() if tool.startswith("hankaku")}
    share = ShareCopies(pristine, args.share_backing, args.share_mount, args.sshfs)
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
                status = timed(command(os.path.basename(root)), cwd=os.path.dirname(root),
                               output=output).status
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
        share.close()
    print(engine_table("sshfs on the loopback address: %d entries" % args.small_entries, results,
                       "Shape: %s. Every hankaku-cli printed the same %d lines and left the same "
                       "tree as on tmpfs." % (description, lines)), flush=True)
    in_parallel(["rm -rf '%s'" % pristine])


def link_tools(args):
    """The parallel floor at each of --floor-threads, and hankaku-cli by
    default and at the largest of them."""
    def floor_on(threads):
        return lambda root: [args.floor, "-j", str(threads), root]

    tools = {"floor, %d threads" % t: floor_on(t) for t in args.floor_threads}
    most = max(args.floor_threads)
    tools["hankaku-cli (default jobs)"] = lambda root: [args.cli, "--quiet", root]
    tools["hankaku-cli --jobs %d" % most] = (
        lambda root: [args.cli, "--quiet", "--jobs", str(most), root])
    return tools


def link_table(title, results, note):
    """Each tool's median against the best of the floors."""
    medians = {tool: statistics.median(r["times"]) for tool, r in results.items()}
    best = min((tool for tool in results if tool.startswith("floor")), key=medians.get)
    lines = ["", "### " + title, "", note, "",
             "| tool | median wall (s) | ÷ best floor (%s) | median CPU, user + system (s) |" %
             best, "| --- | ---: | ---: | ---: |"]
    for tool, result in results.items():
        lines.append("| %s | %.3f | %.2f× | %.2f |" % (
            tool, medians[tool], medians[tool] / medians[best],
            statistics.median(u + s for u, s in zip(result["user"], result["system"]))))
    return "\n".join(lines)


def link_trees(args, entries):
    """Each shape of the slow links' trees: its name, description and
    pristine copy on tmpfs, made in turn and removed after use."""
    for shape_name in suite_shapes(args, LINK_SHAPES):
        description, shape = SHAPES[shape_name]
        pristine = pristine_tree(args, args.dir, entries, shape, args.link_seed)
        yield shape_name, description, pristine
        in_parallel(["rm -rf '%s'" % pristine])


def suite_slow_link(args, _threads):
    """Every call delayed by the shim, at each of --link-latency-us."""
    tools = link_tools(args)
    for shape_name, description, pristine in link_trees(args, args.link_entries):
        for us in args.link_latency_us:
            prefix = shim_prefix(args, us)
            results = measure(shape_name, Copies(pristine, args.dir), args.runs, tools, prefix)
            print(link_table("%s, tmpfs, %g ms per call: %d entries, seed %d" % (
                shape_name, us / 1000, args.link_entries, args.link_seed), results,
                "Shape: %s." % description), flush=True)


class SmbCopies(Copies):
    """Copies made in the Samba share's folder on the server's side (fast, and
    not what is measured), given to the user smbd serves them as; the tools
    reach them through the mount. Each round's copies have names of their
    own, so that nothing smbnetfs or the kernel holds of an earlier copy is
    met; the round before's are removed first."""

    def __init__(self, pristine, backing, mount, user):
        super().__init__(pristine, backing)
        self.mount, self.user, self.round = mount, user, 0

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
    results = measure("share-smb", SmbCopies(pristine, args.smb_backing, args.smb_mount,
                                              args.smb_user), args.runs,
                      engine_tools(args, threads))
    print(engine_table("Samba through smbnetfs on the loopback address: %d entries" %
                       args.small_entries, results,
                       "Shape: %s. The share refuses RENAME_NOREPLACE and hard links; every "
                       "tool left the same tree." % description), flush=True)
    in_parallel(["rm -rf '%s'" % pristine])


def behind_link(args, share, entries, make_copies, note):
    """The slow links' tools on each of their trees on a share behind run.sh's
    delayed link; `make_copies` gives the share's Copies of a pristine tree."""
    tools = link_tools(args)
    for shape_name, description, pristine in link_trees(args, entries):
        copies = make_copies(pristine)
        try:
            results = measure(shape_name, copies, args.runs, tools)
        finally:
            copies.close()
        print(link_table("%s, %s behind %s: %d entries, seed %d" % (
            shape_name, share, args.delayed_link, entries, args.link_seed), results,
            "Shape: %s. %s" % (description, note)), flush=True)


def suite_delayed_sshfs(args, _threads):
    """sshfs to an sshd behind run.sh's delayed link."""
    behind_link(args, "sshfs", args.link_entries, lambda pristine: ShareCopies(
        pristine, args.delayed_backing, args.delayed_mount, args.delayed_sshfs),
        "Mounted afresh for each run.")


def suite_delayed_smb(args, _threads):
    """The Samba share of scripts/lib/samba.sh, reached over run.sh's delayed
    link."""
    behind_link(args, "the Samba share (smbnetfs)", args.smb_entries, lambda pristine: SmbCopies(
        pristine, args.smb_backing, args.smb_mount, args.smb_user),
        "One mount for all runs; smbd on 127.0.0.1, reached through the link and back.")


def suite_one_thread(args, _threads):
    """hankaku-cli on one thread, with and without its journal, against the
    single-thread floor, on tmpfs and on the local disk."""
    tools = {
        "floor, 1 thread": lambda root: [args.floor, root],
        "hankaku-cli --jobs 1": lambda root: [args.cli, "--quiet", "--jobs", "1", root],
        "hankaku-cli --jobs 1 --no-journal":
            lambda root: [args.cli, "--quiet", "--jobs", "1", "--no-journal", root],
    }
    for shape_name in suite_shapes(args, ONE_THREAD_SHAPES):
        description, shape = SHAPES[shape_name]
        for place, folder in (("tmpfs", args.dir), ("local disk", args.disk_dir)):
            if folder is None:
                continue
            pristine = pristine_tree(args, folder, args.entries, shape)
            counts = tree_counts(pristine)
            results = measure(shape_name, Copies(pristine, folder), args.runs, tools)
            floor = statistics.median(results["floor, 1 thread"]["times"])
            print("\n### %s, %s, one thread: %d entries, %d folders\n" % (
                shape_name, place, args.entries, counts), flush=True)
            print("Shape: %s. Runs: %d each, interleaved.\n" % (description, args.runs))
            print("| tool | median wall (s) | ÷ floor | median user (s) | median system (s) |"
                  " median peak RSS (MiB) |")
            print("| --- | ---: | ---: | ---: | ---: | ---: |")
            for tool, result in results.items():
                median = statistics.median(result["times"])
                print("| %s | %.3f | %.2f× | %.3f | %.3f | %.1f |" % (
                    tool, median, median / floor, statistics.median(result["user"]),
                    statistics.median(result["system"]), statistics.median(result["rss"]) / 1024))
            in_parallel(["rm -rf '%s'" % pristine])


def tree_counts(root):
    """How many folders are beneath `root`."""
    return sum(len(folders) for _, folders, _ in os.walk(root))


def suite_memory(args, _threads):
    import memory_sweep  # it takes its tools from this file

    memory_sweep.sweep(args)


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
    baseline = timed(command(empty)).rss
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
          "two-cpus": suite_two_cpus, "share": suite_share, "share-smb": suite_share_smb,
          "slow-link": suite_slow_link, "delayed-sshfs": suite_delayed_sshfs,
          "delayed-smb": suite_delayed_smb, "one-thread": suite_one_thread,
          "memory": suite_memory}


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
    parser.add_argument("--shapes", nargs="+", choices=SHAPES,
                        help="the tree shapes (default: each suite's own)")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--small-entries", type=int, default=20_000,
                        help="entries of the latency and share suites' trees")
    parser.add_argument("--latency-us", type=int, default=200)
    parser.add_argument("--link-latency-us", type=int, nargs="+", default=[2000, 10000],
                        help="slow-link: the delays per call")
    parser.add_argument("--link-entries", type=int, default=5000,
                        help="entries of the slow links' trees")
    parser.add_argument("--smb-entries", type=int, default=300,
                        help="entries of the delayed-smb suite's trees: smbnetfs makes one "
                             "call at a time")
    parser.add_argument("--link-seed", type=int, default=7)
    parser.add_argument("--floor-threads", type=int, nargs="+", default=[12, 32, 64, 128],
                        help="slow links: the parallel floor's thread counts")
    parser.add_argument("--memory-entries", type=int, nargs="+",
                        default=[1_000_000, 2_000_000, 4_000_000],
                        help="memory: the trees' sizes; those above 1,000,000 go to --disk-dir")
    parser.add_argument("--memory-series", nargs="+", default=["generated", "few-converts",
                                                               "renames-held"],
                        help="memory: the series of trees (memory_sweep.SERIES)")
    parser.add_argument("--memory-runs", type=int, default=1,
                        help="memory: rounds on each tree, for a median peak")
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
    parser.add_argument("--delayed-link", help="delayed suites: what the link is, for the titles")
    parser.add_argument("--delayed-mount", help="delayed-sshfs: where sshfs mounts the share")
    parser.add_argument("--delayed-backing", help="delayed-sshfs: the server's folder")
    parser.add_argument("--delayed-sshfs", help="delayed-sshfs: sshfs's arguments")
    parser.add_argument("--smb-mount", help="share-smb, delayed-smb: the share's folder through smbnetfs")
    parser.add_argument("--smb-backing", help="share-smb, delayed-smb: the same folder on the server's side")
    parser.add_argument("--smb-user", help="share-smb, delayed-smb: the user smbd serves the files as")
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
