#!/usr/bin/env python3
"""Times two builds of hankaku-cli.exe side by side under Wine.

Each run converts a fresh copy of one generated tree (and a dry run reads
the template), the two builds taking turns, on tmpfs and on the local disk,
for two tree shapes. Prints the median wall time and peak memory of each
build and their ratio.

  python3 bench/wine_cli_bench.py --base OLD.exe --new NEW.exe \\
      --dirs /dev/shm/hk-wine /var/tmp/hk-wine --entries 20000 --runs 5
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def wide(root, entries):
    """One folder; every other file's name converts."""
    os.makedirs(root)
    for i in range(entries):
        name = f"ｆｉｌｅ＃{i}.txt" if i % 2 == 0 else f"file#{i}.txt"
        open(os.path.join(root, name), "w").close()


def nested(root, entries):
    """Three levels of ten folders, the files spread over the last level."""
    os.makedirs(root)
    leaves = []
    for a in range(10):
        for b in range(10):
            for c in range(10):
                leaf = os.path.join(root, f"ＤＩＲ{a}", f"dir{b}", f"Ｄ{c}")
                os.makedirs(leaf)
                leaves.append(leaf)
    for i in range(entries - 1110):
        name = f"ｍｅｍｏ＃{i}" if i % 2 == 0 else f"memo#{i}"
        open(os.path.join(leaves[i % len(leaves)], name), "w").close()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run(exe, folder, dry_run, env):
    """Wall seconds and peak resident kilobytes of one run."""
    args = ["/usr/bin/time", "-f", "%M", "wine", exe, "--quiet"]
    if dry_run:
        args.append("--dry-run")
    # Files, not pipes: a wineserver started by the run would hold a pipe open.
    with tempfile.TemporaryFile("w+") as err:
        start = time.perf_counter()
        done = subprocess.run(args + [windows_path(folder)], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=err)
        seconds = time.perf_counter() - start
        err.seek(0)
        lines = err.read().strip().splitlines()
    if done.returncode not in (0, 1):
        raise SystemExit(f"{exe} failed: {lines}")
    return seconds, int(lines[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--dirs", nargs="+", required=True)
    parser.add_argument("--entries", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    # So that a stopped run still ends its wineserver and removes its trees.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    prefix = tempfile.mkdtemp(prefix="hk-wine-bench-")
    env = dict(os.environ, WINEPREFIX=os.path.join(prefix, "prefix"), WINEDEBUG="-all",
               HOME=prefix, WINEDLLOVERRIDES="mscoree=;mshtml=")
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineboot", "-i"], env=env, **quiet)
    subprocess.run(["wineserver", "-w"], env=env, **quiet)
    # A wineserver that stays, so that no run pays for starting one.
    subprocess.run(["wineserver", "-p"], env=env, **quiet)
    builds = {"base": options.base, "new": options.new}
    print("| file system | shape | run | base (s) | new (s) | new/base | base peak (MB) | new peak (MB) |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    try:
        for scratch in options.dirs:
            kind = subprocess.run(["stat", "-f", "-c", "%T", os.path.dirname(scratch)],
                                  capture_output=True, text=True).stdout.strip()
            for shape in (wide, nested):
                shutil.rmtree(scratch, ignore_errors=True)
                template = os.path.join(scratch, "template")
                shape(template, options.entries)
                for dry_run in (True, False):
                    times = {name: [] for name in builds}
                    peaks = {name: [] for name in builds}
                    for _ in range(options.runs):
                        for name, exe in builds.items():
                            folder = template
                            if not dry_run:
                                folder = os.path.join(scratch, "copy")
                                shutil.rmtree(folder, ignore_errors=True)
                                shutil.copytree(template, folder)
                            seconds, peak = run(exe, folder, dry_run, env)
                            times[name].append(seconds)
                            peaks[name].append(peak)
                    base = statistics.median(times["base"])
                    new = statistics.median(times["new"])
                    print(f"| {kind} | {shape.__name__} {options.entries:,} | "
                          f"{'dry run' if dry_run else 'real run'} | {base:.2f} | {new:.2f} | "
                          f"{new / base:.2f} | {statistics.median(peaks['base']) / 1024:.0f} | "
                          f"{statistics.median(peaks['new']) / 1024:.0f} |", flush=True)
                shutil.rmtree(scratch, ignore_errors=True)
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    main()
