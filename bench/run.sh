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
#   bash bench/run.sh --suite slow-link delayed-sshfs delayed-smb one-thread memory
#
# The trees go to /dev/shm (tmpfs) unless BENCH_DIR says otherwise, and for
# the local and memory suites also to the local disk, /var/tmp unless
# BENCH_DISK_DIR says otherwise. The share suite starts its own sshd on
# 127.0.0.1 and a free port, with host and user keys made for the run,
# mounts it with sshfs for each run, and stops and removes it all at the end,
# also on failure. The share-smb suite starts smbd and smbnetfs as the tests
# do (scripts/lib/samba.sh, as root), beneath a folder in /var/tmp, and
# stops them at the end. The delayed-sshfs suite starts an sshd in a
# network namespace of its own, behind a link delayed by LINK_DELAY_MS
# milliseconds each way (1 unless set: a round trip of 2 ms) to a second
# namespace, whose ssh the sshfs uses (bench/delayed_link.sh); both
# namespaces go at the end too. The delayed-smb suite starts the Samba share
# and reaches it over the same link. Both need root, for the namespaces;
# share-smb and delayed-smb are run apart, as each mounts the share its way.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/setup.sh
source scripts/lib/samba.sh

args=()
baseline=
share=false
share_smb=false
delayed=false
delayed_smb=false
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline)
      baseline=$2
      shift 2
      continue
      ;;
    share) share=true ;;
    share-smb) share_smb=true ;;
    delayed-sshfs) delayed=true ;;
    delayed-smb) delayed_smb=true ;;
  esac
  args+=("$1")
  shift
done

packages=("${HANKAKU_NATIVE_PACKAGES[@]}" python3 rename time libbenchmark-dev util-linux)
if $share_smb && $delayed_smb; then
  echo "bench/run.sh: run the share-smb and delayed-smb suites apart" >&2
  exit 2
fi
if $share || $delayed; then packages+=(openssh-server openssh-client sshfs fuse3); fi
if $delayed || $delayed_smb; then packages+=(vde2 iproute2); fi
if $share_smb || $delayed_smb; then packages+=("${HANKAKU_SAMBA_PACKAGES[@]}"); fi
if $delayed_smb; then packages+=(socat); fi
hankaku_install_packages "${packages[@]}"
hankaku_build native
out=build/native/bench
cc -O2 -Wall -Wextra -Werror -pthread -o "$out/floor" bench/floor.c
cc -O2 -Wall -Wextra -Werror -fPIC -shared -o "$out/latency_shim.so" bench/latency_shim.c -ldl
"$out/micro_bench" --benchmark_min_time=0.2 >&2

if [ -n "$baseline" ]; then
  # The earlier hankaku-cli, from the commit's own files, in a build folder
  # of its own. One built from the same commit already is used as it is: a
  # benchmark run under the machine's lock builds nothing that was built
  # before it (a branch's name may have moved meanwhile, so the commit it
  # was built from is kept beside it).
  baseline_cli=build/baseline-$baseline/build/cli/hankaku-cli
  commit=$(git rev-parse --verify "$baseline^{commit}")
  if [ ! -x "$baseline_cli" ] || [ "$(cat "build/baseline-$baseline/commit" 2>/dev/null)" != "$commit" ]; then
    source_dir=build/baseline-$baseline/src
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    git archive "$baseline" | tar -x -C "$source_dir"
    cmake -S "$source_dir" -B "build/baseline-$baseline/build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
    cmake --build "build/baseline-$baseline/build" --target hankaku-cli >&2
    echo "$commit" >"build/baseline-$baseline/commit"
  fi
  args+=(--baseline-cli "$baseline_cli" --baseline-name "$baseline")
fi

scratch=${BENCH_DIR:-/dev/shm/hankaku-bench}
disk=${BENCH_DISK_DIR:-/var/tmp/hankaku-bench}
source bench/delayed_link.sh
share_dirs=()
samba=
cleanup() {
  # Everything is tried, whatever has already gone.
  set +e
  local dir
  for dir in "${share_dirs[@]}"; do
    mountpoint -q "$dir/mount" && fusermount3 -u "$dir/mount"
    [ -s "$dir/sshd.pid" ] && kill "$(cat "$dir/sshd.pid")"
    rm -rf "$dir"
  done
  [ -z "$samba" ] || { hankaku_samba_stop "$samba"; rm -rf --one-file-system "$samba"; }
  delayed_link_stop
  rm -rf "$scratch" "$disk"
}
trap cleanup EXIT

# start_share ADDRESS PORT [COMMAND...]: a share as an office would have one,
# on this machine: sshd on ADDRESS:PORT, started through COMMAND (ip netns
# exec) when one is given, its files on tmpfs, in a folder of its own that
# cleanup removes. Sets share_dir to that folder and sshfs_args to sshfs's
# arguments before the mount point: its default options, and the keys.
start_share() {
  local address=$1 port=$2
  shift 2
  share_dir=$(mktemp -d /dev/shm/hankaku-share-XXXXXX)
  share_dirs+=("$share_dir")
  mkdir "$share_dir/files" "$share_dir/mount"
  ssh-keygen -q -t ed25519 -N '' -f "$share_dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$share_dir/user_key"
  echo "[$address]:$port $(cut -d' ' -f1,2 "$share_dir/host_key.pub")" >"$share_dir/known_hosts"
  cat >"$share_dir/sshd_config" <<EOF
ListenAddress $address:$port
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
  "$@" /usr/sbin/sshd -f "$share_dir/sshd_config" -E "$share_dir/sshd.log"
  for _ in $(seq 50); do [ -s "$share_dir/sshd.pid" ] && break; sleep 0.1; done
  sshfs_args="-p $port -o IdentityFile=$share_dir/user_key,UserKnownHostsFile=$share_dir/known_hosts,BatchMode=yes $(id -un)@$address:$share_dir/files"
}

if $share; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  start_share 127.0.0.1 "$port"
  args+=(--share-backing "$share_dir/files" --share-mount "$share_dir/mount" --sshfs "$sshfs_args")
fi

if $delayed || $delayed_smb; then
  delay=${LINK_DELAY_MS:-1}
  mkdir -p "$scratch"
  delayed_link_start "$(mktemp -d "$scratch/link-XXXXXX")" "$delay"
  round_trip=$(delayed_link_round_trip)
  args+=(--delayed-link "a link of $delay ms each way (a round trip of $round_trip ms measured)")
fi

if $delayed; then
  # The namespace is the sshd's alone: any port is free there (but 22,
  # which known_hosts would name otherwise).
  start_share "$LINK_SERVER_ADDRESS" 2222 ip netns exec "$LINK_SERVER"
  # sshfs stays in this namespace, where the benchmark sees its mount; its
  # ssh goes into the client's.
  printf '#!/bin/sh\nexec ip netns exec %s ssh "$@"\n' "$LINK_CLIENT" >"$share_dir/ssh"
  chmod +x "$share_dir/ssh"
  args+=(--delayed-backing "$share_dir/files" --delayed-mount "$share_dir/mount"
    --delayed-sshfs "-o ssh_command=$share_dir/ssh $sshfs_args")
fi

if $delayed_smb; then
  samba=$(mktemp -d "$scratch/samba-XXXXXX")
  hankaku_samba_start "$samba"
  # smbd listens on 127.0.0.1 alone: smbnetfs is sent to it the long way, by
  # a server name of 127.0.0.1 and the detour's port in place of smbd's.
  server=${HANKAKU_SMB_CASELESS%/caseless}
  delayed_link_detour "${server##*:}"
  args+=(--smb-backing "$HANKAKU_SMB_CASELESS_DATA" --smb-user "$HANKAKU_SMB_USER"
    --smb-mount "${server%:*}:$LINK_DETOUR_PORT/caseless")
fi

if $share_smb; then
  samba=$(mktemp -d /var/tmp/hankaku-smb-XXXXXX)
  hankaku_samba_start "$samba"
  args+=(--smb-mount "$HANKAKU_SMB_CASELESS" --smb-backing "$HANKAKU_SMB_CASELESS_DATA"
    --smb-user "$HANKAKU_SMB_USER")
fi

# hankaku-cli keeps a journal of each run; these go beside the trees, not
# into the home of whoever runs the benchmark.
export XDG_STATE_HOME="$scratch/state"
python3 bench/run_bench.py --cli build/native/cli/hankaku-cli --floor "$out/floor" \
  --shim "$out/latency_shim.so" --dir "$scratch" --disk-dir "$disk" "${args[@]}"
