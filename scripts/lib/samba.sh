# A Samba share on the loopback address, mounted through FUSE: the SMB
# server users' names come from, here. Debian's smbd serves two shares of
# folders beneath a folder of the caller's, one that compares names without
# regard to case as Windows does ("caseless") and one that does not
# ("cased"); Debian's smbnetfs mounts them. Both run as children of the
# shell that sources this file, which stops them by their process IDs.
#
#   source scripts/lib/samba.sh
#   hankaku_samba_start DIR   # exports the HANKAKU_SMB_* variables below
#   ...
#   hankaku_samba_stop DIR
#
# HANKAKU_SMB_CASELESS and HANKAKU_SMB_CASED are the shares' folders as the
# mount shows them; HANKAKU_SMB_CASELESS_DATA and HANKAKU_SMB_CASED_DATA the
# same folders on the local disk, where a test makes a large tree quickly
# (then gives it to HANKAKU_SMB_USER, as whom smbd reaches the files).
#
# smbd needs root. Fails, saying why, where it cannot run.

# How long the server and the mount are given to come up, in tenths of a
# second.
HANKAKU_SAMBA_WAIT=300

# Why a share cannot be had here, or nothing where it can.
hankaku_samba_unavailable() {
  [ "$(id -u)" -eq 0 ] || { echo "smbd needs root"; return; }
  [ -c /dev/fuse ] || { echo "no /dev/fuse to mount the share through"; return; }
  command -v smbd >/dev/null || { echo "smbd is not installed"; return; }
  command -v smbnetfs >/dev/null || { echo "smbnetfs is not installed"; return; }
  command -v fusermount >/dev/null || command -v fusermount3 >/dev/null ||
    echo "no fusermount to unmount the share with"
}

# A TCP port on 127.0.0.1 that nothing listens on now.
hankaku_samba_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Whether something accepts connections on 127.0.0.1 port $1.
hankaku_samba_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Waits until the command "$@" succeeds, HANKAKU_SAMBA_WAIT tenths of a
# second at most, failing early once the process $1 has ended.
hankaku_samba_await() {
  local pid=$1 tries
  shift
  for ((tries = 0; tries < HANKAKU_SAMBA_WAIT; tries++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Whether the folder $1 is where a smbnetfs mount is.
hankaku_samba_mounted() {
  awk -v point="$1" '{ for (i = 7; $i != "-"; i++) {} if ($5 == point && $(i + 1) == "fuse.smbnetfs") found = 1 }
    END { exit !found }' /proc/self/mountinfo
}

# Writes smbd's configuration for the port $2 beneath the folder $1.
hankaku_samba_write_config() {
  local dir=$1 port=$2 user=$3 share
  {
    cat <<EOF
[global]
  interfaces = lo
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  server role = standalone server
  workgroup = WORKGROUP
  server min protocol = SMB3_11
  map to guest = never
  passdb backend = tdbsam:$dir/state/passdb.tdb
  private dir = $dir/state
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  pid directory = $dir/run
  ncalrpc dir = $dir/run/ncalrpc
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
EOF
    # As a Windows server keeps names: DOS attributes kept in extended
    # attributes, no 8.3 forms made up for long names, no Unix extensions.
    for share in caseless cased; do
      cat <<EOF
[$share]
  path = $dir/data/$share
  read only = no
  force user = $user
  case sensitive = $([ "$share" = cased ] && echo yes || echo no)
  store dos attributes = yes
  mangled names = no
EOF
    done
  } >"$dir/smb.conf"
}

# Starts smbd and mounts its shares beneath the folder $1 (made if missing).
hankaku_samba_start() {
  local dir=$1 reason user password port tries
  reason=$(hankaku_samba_unavailable)
  [ -z "$reason" ] || { echo "error: no Samba share: $reason" >&2; return 1; }
  mkdir -p "$dir"
  dir=$(realpath -e "$dir")
  mkdir -p "$dir"/{state,lock,cache,run,log,mnt,.smb,data/caseless,data/cased}
  chmod 700 "$dir/state" "$dir/.smb"

  # A user of the run's own, whom the shares are served as.
  user=hksmb$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    { echo "error: no Samba share: cannot make the user $user" >&2; return 1; }
  echo "$user" >"$dir/user"
  chown "$user" "$dir/data/caseless" "$dir/data/cased"
  # smbd reaches the shares' folders as that user, through DIR.
  chmod 711 "$dir"
  runuser -u "$user" -- test -w "$dir/data/caseless" || {
    echo "error: no Samba share: the user $user cannot reach $dir/data: a folder above it is closed to others" >&2
    hankaku_samba_stop "$dir"
    return 1
  }
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')

  # The port is free when asked, which another program may take before
  # smbd does: then smbd ends, and another port is tried.
  for ((tries = 0; tries < 3; tries++)); do
    port=$(hankaku_samba_free_port)
    hankaku_samba_write_config "$dir" "$port" "$user"
    [ "$tries" -gt 0 ] || printf '%s\n%s\n' "$password" "$password" |
      smbpasswd -c "$dir/smb.conf" -a -s "$user" >/dev/null || {
      echo "error: no Samba share: smbpasswd refused the user $user" >&2
      hankaku_samba_stop "$dir"
      return 1
    }
    smbd --foreground --debug-stdout --debuglevel=1 --configfile="$dir/smb.conf" \
      </dev/null >>"$dir/log/smbd.out" 2>&1 &
    echo $! >"$dir/smbd.pid"
    hankaku_samba_await "$!" hankaku_samba_port_open "$port" && break
    hankaku_samba_stop_process "$dir/smbd.pid"
  done
  hankaku_samba_port_open "$port" || {
    echo "error: no Samba share: smbd did not listen on 127.0.0.1:$port; its log:" >&2
    tail -n 20 "$dir/log/smbd.out" >&2
    hankaku_samba_stop "$dir"
    return 1
  }

  # smbnetfs reads its configuration and libsmbclient's from $HOME/.smb. The
  # charset is said, as the locale of a test run may not say UTF-8.
  cat >"$dir/.smb/smb.conf" <<EOF
[global]
  client min protocol = SMB3_11
EOF
  cat >"$dir/.smb/smbnetfs.conf" <<EOF
smb_query_browsers "false"
use_libsecret "false"
local_charset "UTF-8"
log_file "$dir/log/smbnetfs.log"
include "smbnetfs.auth"
EOF
  printf 'auth "%s" "%s"\n' "$user" "$password" >"$dir/.smb/smbnetfs.auth"
  chmod 600 "$dir/.smb"/*
  HOME=$dir smbnetfs "$dir/mnt" -f -o "config=$dir/.smb/smbnetfs.conf" \
    </dev/null >>"$dir/log/smbnetfs.out" 2>&1 &
  echo $! >"$dir/smbnetfs.pid"
  # smbnetfs shows a server by a name looked up, the port after a colon.
  local share=$dir/mnt/127.0.0.1:$port
  if ! hankaku_samba_await "$!" hankaku_samba_mounted "$dir/mnt" ||
    ! hankaku_samba_await "$!" test -d "$share/caseless/." ||
    ! hankaku_samba_await "$!" test -d "$share/cased/."; then
    echo "error: no Samba share: smbnetfs did not mount $share; its log:" >&2
    tail -n 20 "$dir/log/smbnetfs.out" "$dir/log/smbnetfs.log" >&2 2>/dev/null
    hankaku_samba_stop "$dir"
    return 1
  fi

  export HANKAKU_SMB_USER=$user
  export HANKAKU_SMB_CASELESS=$share/caseless HANKAKU_SMB_CASED=$share/cased
  export HANKAKU_SMB_CASELESS_DATA=$dir/data/caseless HANKAKU_SMB_CASED_DATA=$dir/data/cased
}

# Ends the process whose ID the file $1 holds, if it is there: asked to end,
# then killed if it has not ended in a while; its file removed.
hankaku_samba_stop_process() {
  local pid tries
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  kill -TERM "$pid" 2>/dev/null || true
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$1"
}

# Unmounts and stops what hankaku_samba_start started beneath the folder $1,
# however far it got, and removes the run's user; the folder stays.
hankaku_samba_stop() {
  local dir=$1 user
  [ -d "$dir" ] || return 0
  dir=$(realpath -e "$dir")
  if hankaku_samba_mounted "$dir/mnt"; then
    fusermount -u "$dir/mnt" 2>/dev/null || umount -l "$dir/mnt" || true
  fi
  hankaku_samba_stop_process "$dir/smbnetfs.pid"
  # smbd's own group: the server, its helpers and a child per connection.
  if [ -f "$dir/smbd.pid" ]; then
    local group
    group=$(cat "$dir/smbd.pid")
    hankaku_samba_stop_process "$dir/smbd.pid"
    kill -KILL -- "-$group" 2>/dev/null || true
  fi
  if [ -f "$dir/user" ]; then
    user=$(cat "$dir/user")
    userdel "$user" 2>/dev/null || true
    rm -f "$dir/user"
  fi
  unset HANKAKU_SMB_USER HANKAKU_SMB_CASELESS HANKAKU_SMB_CASED \
    HANKAKU_SMB_CASELESS_DATA HANKAKU_SMB_CASED_DATA
  ! hankaku_samba_mounted "$dir/mnt" || {
    echo "error: the Samba share stays mounted at $dir/mnt" >&2
    return 1
  }
}
