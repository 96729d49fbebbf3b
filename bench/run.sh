#!/usr/bin/env bash
# Benchmarks hankaku-cli against the system-call floor and the tools users
# would pick instead. Arguments go to run_bench.py, for example:
#
#   bash bench/run.sh                      # 200,000 entries, 5 runs each
#   bash bench/run.sh --entries 100000 --runs 9 --scaling
#
# The trees go to /dev/shm (tmpfs) unless BENCH_DIR says otherwise, so that
# the disk's own noise stays out of the numbers.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh

hankaku_install_packages "${HANKAKU_NATIVE_PACKAGES[@]}" python3 rename time libbenchmark-dev
hankaku_build native
out=build/native/bench
cc -O2 -Wall -Wextra -Werror -o "$out/floor" bench/floor.c
"$out/micro_bench" --benchmark_min_time=0.2 >&2
scratch=${BENCH_DIR:-/dev/shm/hankaku-bench}
# hankaku-cli keeps a journal of each run; these go beside the trees, not
# into the home of whoever runs the benchmark.
export XDG_STATE_HOME="$scratch/state"
python3 bench/run_bench.py --cli build/native/cli/hankaku-cli --floor "$out/floor" --dir "$scratch" "$@"
rm -rf "$scratch"
