# A network link with a fixed delay, for the benchmarks of shares behind a
# slow link; sourced by bench/run.sh. This kernel has no netem, so the delay
# is Debian's vde2 wirefilter's, in user space: two network namespaces of
# the benchmark's own, each with a tap device on a vde_switch of its own,
# and wirefilter between the two switches, delaying what passes each way.
# The two ends have loopback addresses (127.77.0.1 and 127.77.0.2, which
# route_localnet lets a device other than lo carry), and nothing outside
# the two namespaces is given an address or a route.

LINK_CLIENT_ADDRESS=127.77.0.1
LINK_SERVER_ADDRESS=127.77.0.2
LINK_CLIENT=
LINK_SERVER=
link_dir=

# delayed_link_start DIR MS: the link, with MS milliseconds each way (twice
# that for a round trip); its switches' sockets and process ids go to DIR.
# Sets LINK_CLIENT and LINK_SERVER to the namespaces' names.
delayed_link_start() {
  link_dir=$1
  local delay=$2 side ns address device
  LINK_CLIENT=hankaku-bench-client-$$
  LINK_SERVER=hankaku-bench-server-$$
  for side in client server; do
    if [ $side = client ]; then
      ns=$LINK_CLIENT address=$LINK_CLIENT_ADDRESS
    else
      ns=$LINK_SERVER address=$LINK_SERVER_ADDRESS
    fi
    device=hkb-$side
    ip netns add "$ns"
    ip netns exec "$ns" vde_switch --daemon --sock "$link_dir/$side.switch" --tap "$device" \
      --pidfile "$link_dir/$side.pid"
    for _ in $(seq 50); do ip -n "$ns" link show "$device" >/dev/null 2>&1 && break; sleep 0.1; done
    ip netns exec "$ns" sysctl -qw net.ipv4.conf.all.route_localnet=1 \
      "net.ipv4.conf.$device.route_localnet=1"
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$address/30" dev "$device"
    ip -n "$ns" link set "$device" up
  done
  wirefilter --daemon --pidfile "$link_dir/wirefilter.pid" --delay "$delay" \
    -v "$link_dir/client.switch:$link_dir/server.switch"
  for _ in $(seq 50); do [ -s "$link_dir/wirefilter.pid" ] && break; sleep 0.1; done
}

# delayed_link_detour PORT: a way to 127.0.0.1:PORT of this namespace that
# goes over the link and back, for a server that listens on the loopback
# address alone: socat takes each connection on 127.0.0.1 at a free port of
# this namespace, which it sets LINK_DETOUR_PORT to, and carries it from the
# client's namespace to the server's, where a second socat carries it back
# to PORT. The two socats add far less than the link's delay.
delayed_link_detour() {
  local target=$1 here=/proc/$$/ns/net
  LINK_DETOUR_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ip netns exec "$LINK_SERVER" socat "TCP-LISTEN:$target,bind=$LINK_SERVER_ADDRESS,fork,reuseaddr" \
    "EXEC:nsenter --net=$here socat STDIO TCP\:127.0.0.1\:$target" &
  echo $! >"$link_dir/detour-server.pid"
  socat "TCP-LISTEN:$LINK_DETOUR_PORT,bind=127.0.0.1,fork,reuseaddr" \
    "EXEC:ip netns exec $LINK_CLIENT socat STDIO TCP\:$LINK_SERVER_ADDRESS\:$target" &
  echo $! >"$link_dir/detour-client.pid"
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$LINK_DETOUR_PORT") 2>/dev/null && break; sleep 0.1; done
}

# The median round trip over the link in milliseconds, as a UDP echo sees it.
delayed_link_round_trip() {
  local port=7777 server
  ip netns exec "$LINK_SERVER" python3 bench/udp_echo.py serve "$LINK_SERVER_ADDRESS" $port &
  server=$!
  sleep 0.5
  ip netns exec "$LINK_CLIENT" python3 bench/udp_echo.py time "$LINK_SERVER_ADDRESS" $port
  wait $server
}

# Stops what delayed_link_start started and removes the namespaces; safe to
# call at any point of it.
delayed_link_stop() {
  local pid_file ns pids=()
  [ -n "$link_dir" ] || return 0
  for pid_file in "$link_dir"/detour-*.pid "$link_dir"/wirefilter.pid "$link_dir"/client.pid \
    "$link_dir"/server.pid; do
    if [ -s "$pid_file" ]; then pids+=("$(cat "$pid_file")"); fi
  done
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    # Gone before their namespaces and sockets are.
    for _ in $(seq 50); do kill -0 "${pids[@]}" 2>/dev/null || break; sleep 0.1; done
  fi
  for ns in $LINK_CLIENT $LINK_SERVER; do
    if [ -e "/run/netns/$ns" ]; then ip netns del "$ns"; fi
  done
  link_dir=
}
