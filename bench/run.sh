#!/usr/bin/env bash
# Benchmarks hankaku-cli against the system-call floors and the tools users
# would pick instead. Arguments go to run_bench.py (see its --help), except
# --baseline COMMIT, which also measures the hankaku-cli of that commit,
# built on the side. For example:
#
#   bash bench/run.sh                                 # the peers, 200,000 entries
#   bash bench/run.sh --runs 7 --scaling              # and growth and memory
#   bash bench/run.sh --suite local --baseline 8a67d5e
#   bash bench/run.sh --suite latency two-cpus
#   bash bench/run.sh --suite share --baseline 8a67d5e
#   bash bench/run.sh --suite share-smb --runs 3
#
# The trees go to /dev/shm (tmpfs) unless BENCH_DIR says otherwise, and for
# the local suite also to the local disk, /var/tmp unless BENCH_DISK_DIR says
# otherwise. The share suite starts its own sshd on 127.0.0.1 and a free
# port, with host and user keys made for the run, mounts it with sshfs for
# each run, and stops and removes it all at the end, also on failure. The
# share-smb suite starts smbd and smbnetfs as the tests do
# (scripts/lib/samba.sh, as root), beneath a folder in /var/tmp, and
# stops them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
source scripts/lib/samba.sh

args=()
baseline=
share=false
share_smb=false
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline)
      baseline=$2
      shift 2
      continue
      ;;
    share) share=true ;;
    share-smb) share_smb=true ;;
  esac
  args+=("$1")
  shift
done

packages=("${HANKAKU_NATIVE_PACKAGES[@]}" python3 rename time libbenchmark-dev util-linux)
if $share; then packages+=(openssh-server openssh-client sshfs fuse3); fi
if $share_smb; then packages+=("${HANKAKU_SAMBA_PACKAGES[@]}"); fi
hankaku_install_packages "${packages[@]}"
hankaku_build native
out=build/native/bench
cc -O2 -Wall -Wextra -Werror -pthread -o "$out/floor" bench/floor.c
cc -O2 -Wall -Wextra -Werror -fPIC -shared -o "$out/latency_shim.so" bench/latency_shim.c -ldl
"$out/micro_bench" --benchmark_min_time=0.2 >&2

if [ -n "$baseline" ]; then
  # The earlier hankaku-cli, from the commit's own files, in a build folder
  # of its own.
  source_dir=build/baseline-$baseline/src
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  git archive "$baseline" | tar -x -C "$source_dir"
  cmake -S "$source_dir" -B "build/baseline-$baseline/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
  cmake --build "build/baseline-$baseline/build" --target hankaku-cli >&2
  args+=(--baseline-cli "build/baseline-$baseline/build/cli/hankaku-cli" --baseline-name "$baseline")
fi

scratch=${BENCH_DIR:-/dev/shm/hankaku-bench}
disk=${BENCH_DISK_DIR:-/var/tmp/hankaku-bench}
share_dir=
smb_dir=
cleanup() {
  if [ -n "$smb_dir" ]; then
    hankaku_samba_stop "$smb_dir"
    rm -rf --one-file-system "$smb_dir"
  fi
  if [ -n "$share_dir" ]; then
    mountpoint -q "$share_dir/mount" && fusermount3 -u "$share_dir/mount"
    [ -f "$share_dir/sshd.pid" ] && kill "$(cat "$share_dir/sshd.pid")"
    rm -rf "$share_dir"
  fi
  rm -rf "$scratch" "$disk"
}
trap cleanup EXIT

if $share; then
  # A share as an office would have one, on this machine: sshd on the
  # loopback address, its files on tmpfs, sshfs with its default options.
  share_dir=$(mktemp -d /dev/shm/hankaku-share-XXXXXX)
  mkdir "$share_dir/files" "$share_dir/mount"
  ssh-keygen -q -t ed25519 -N '' -f "$share_dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$share_dir/user_key"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$share_dir/host_key.pub")" >"$share_dir/known_hosts"
  cat >"$share_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $share_dir/host_key
AuthorizedKeysFile $share_dir/user_key.pub
PidFile $share_dir/sshd.pid
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  mkdir -p /run/sshd # sshd's privilege separation folder
  /usr/sbin/sshd -f "$share_dir/sshd_config" -E "$share_dir/sshd.log"
  for _ in $(seq 50); do [ -s "$share_dir/sshd.pid" ] && break; sleep 0.1; done
  args+=(--share-backing "$share_dir/files" --share-mount "$share_dir/mount"
    --sshfs "-p $port -o IdentityFile=$share_dir/user_key,UserKnownHostsFile=$share_dir/known_hosts,BatchMode=yes $(id -un)@127.0.0.1:$share_dir/files")
fi

if $share_smb; then
  smb_dir=$(mktemp -d /var/tmp/hankaku-smb-XXXXXX)
  hankaku_samba_start "$smb_dir"
  args+=(--smb-mount "$HANKAKU_SMB_CASELESS" --smb-backing "$HANKAKU_SMB_CASELESS_DATA"
    --smb-user "$HANKAKU_SMB_USER")
fi

# hankaku-cli keeps a journal of each run; these go beside the trees, not
# into the home of whoever runs the benchmark.
export XDG_STATE_HOME="$scratch/state"
python3 bench/run_bench.py --cli build/native/cli/hankaku-cli --floor "$out/floor" \
  --shim "$out/latency_shim.so" --dir "$scratch" --disk-dir "$disk" "${args[@]}"
