#!/usr/bin/env bash
# Soak of versus over the network (not part of CI): pairs of zarvok-netsoak processes play whole
# matches with rollback between two network namespaces joined by a bridge, over four link
# profiles. Delay and jitter come from vde_wirefilter on the first namespace's link (both
# directions), loss from nftables in both namespaces (each drops that share of arriving UDP).
# Checks every match: both traces byte-identical, a local replay of each equal, no desync, no crash.
# Needs root, vde2 (vde_switch, wirefilter) and nftables.
#
#   bash scripts/netplay-soak.sh [SECONDS_PER_MATCH] [PAIRS_PER_PROFILE] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-120}
PAIRS=${2:-50}
OUT=${3:-/tmp/zarvok-netsoak}
BIN=${ZARVOK_NETSOAK:-$PWD/build/default/tools/netsoak/zarvok-netsoak}
[ -x "$BIN" ] || { echo "netplay-soak: build zarvok-netsoak first ($BIN)" >&2; exit 2; }
for tool in vde_switch wirefilter nft ip; do
  command -v "$tool" >/dev/null || { echo "netplay-soak: $tool is missing (apt-get install vde2 nftables iproute2)" >&2; exit 2; }
done

# name, one-way delay (ms), jitter (ms, +-), loss (per mille, each direction)
PROFILES=("0ms 0 0 0" "60ms-rtt 30 0 0" "120ms-20ms-2pct 60 10 20" "200ms-40ms-5pct 100 20 50")

rm -rf "$OUT" && mkdir -p "$OUT"
declare -a PIDFILES=()
cleanup() {
  # The vde hubs by their pid; each wirefilter pipeline by its own process group (setsid made it).
  for f in "${PIDFILES[@]}"; do
    [ -s "$f" ] || continue
    case "$f" in
      *wf.pid) kill -- "-$(cat "$f")" 2>/dev/null || true ;;
      *) kill "$(cat "$f")" 2>/dev/null || true ;;
    esac
  done
  for i in "${!PROFILES[@]}"; do
    ip netns del "zsA$i" 2>/dev/null || true
    ip netns del "zsB$i" 2>/dev/null || true
    for l in "zsbr$i" "zsal$i" "zsAo$i" "zsBo$i" "zst1$i" "zst2$i"; do ip link del "$l" 2>/dev/null || true; done
  done
}
trap cleanup EXIT
cleanup

wait_for_link() {
  for _ in $(seq 100); do ip link show "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "netplay-soak: $1 did not appear" >&2; return 1
}

setup_profile() {  # index delay jitter loss
  local i=$1 delay=$2 jitter=$3 loss=$4 dir="$OUT/vde$i"
  ip netns add "zsA$i"; ip netns add "zsB$i"
  ip link add "zsbr$i" type bridge; ip link set "zsbr$i" up
  ip link add "zsAo$i" type veth peer name eth0 netns "zsA$i"
  ip link add "zsBo$i" type veth peer name eth0 netns "zsB$i"
  ip link set "zsBo$i" master "zsbr$i" up
  if [ "$delay" -gt 0 ]; then
    # A's link: veth -> local bridge -> tap of a vde hub -> wirefilter -> tap on the shared bridge.
    mkdir -p "$dir"
    ip link add "zsal$i" type bridge; ip link set "zsal$i" up
    ip link set "zsAo$i" master "zsal$i" up
    ip tuntap add dev "zst1$i" mode tap
    vde_switch --daemon --hub --tap "zst1$i" --sock "$dir/sw" --pidfile "$dir/sw.pid" </dev/null >"$dir/sw.log" 2>&1
    PIDFILES+=("$dir/sw.pid")
    ip link set "zst1$i" master "zsal$i" up
    setsid -f sh -c "echo \$\$ > $dir/wf.pid; sleep infinity | wirefilter -v $dir/sw:tap://zst2$i -d $delay+$jitter" \
      </dev/null >"$dir/wf.log" 2>&1
    wait_for_link "zst2$i"
    sleep 0.2
    PIDFILES+=("$dir/wf.pid")
    ip link set "zst2$i" master "zsbr$i" up
  else
    ip link set "zsAo$i" master "zsbr$i" up
  fi
  ip -n "zsA$i" addr add "10.77.$i.1/24" dev eth0; ip -n "zsA$i" link set eth0 up; ip -n "zsA$i" link set lo up
  ip -n "zsB$i" addr add "10.77.$i.2/24" dev eth0; ip -n "zsB$i" link set eth0 up; ip -n "zsB$i" link set lo up
  if [ "$loss" -gt 0 ]; then
    for ns in "zsA$i" "zsB$i"; do
      ip netns exec "$ns" nft -f - <<NFT
table inet soak {
  chain in { type filter hook input priority 0; meta l4proto udp numgen random mod 1000 < $loss drop; }
}
NFT
    done
  fi
}

for i in "${!PROFILES[@]}"; do
  read -r name delay jitter loss <<<"${PROFILES[$i]}"
  setup_profile "$i" "$delay" "$jitter" "$loss"
  echo "netplay-soak: $name: link up"
done

echo "netplay-soak: ${#PROFILES[@]} profiles x $PAIRS matches of $SECS s at once"
pids=()
for i in "${!PROFILES[@]}"; do
  read -r name _ <<<"${PROFILES[$i]}"
  mkdir -p "$OUT/$name"
  for k in $(seq 1 "$PAIRS"); do
    port=$((47000 + k))
    ip netns exec "zsA$i" "$BIN" --host "$port" --bind "10.77.$i.1" --seconds "$SECS" --seed "$((i * 1000 + k))" \
      --trace "$OUT/$name/$k.A.trace" --stats "$OUT/$name/$k.A.json" 2>"$OUT/$name/$k.A.err" &
    pids+=($!)
  done
done
sleep 1
for i in "${!PROFILES[@]}"; do
  read -r name _ <<<"${PROFILES[$i]}"
  for k in $(seq 1 "$PAIRS"); do
    port=$((47000 + k))
    ip netns exec "zsB$i" "$BIN" --join "10.77.$i.1:$port" --seconds "$SECS" \
      --trace "$OUT/$name/$k.B.trace" --stats "$OUT/$name/$k.B.json" 2>"$OUT/$name/$k.B.err" &
    pids+=($!)
  done
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
echo "netplay-soak: $failed processes ended badly"

# Per match: identical traces, both replay locally.
for i in "${!PROFILES[@]}"; do
  read -r name _ <<<"${PROFILES[$i]}"
  for k in $(seq 1 "$PAIRS"); do
    a="$OUT/$name/$k.A.trace" b="$OUT/$name/$k.B.trace"
    if [ -s "$a" ] && cmp -s "$a" "$b" && "$BIN" --replay "$a" >/dev/null && "$BIN" --replay "$b" >/dev/null; then
      echo ok >"$OUT/$name/$k.check"
    else
      echo differ >"$OUT/$name/$k.check"
    fi
  done
done
/usr/bin/python3 - "$OUT" "$SECS" "${PROFILES[@]}" <<'PY'
import json, os, statistics, sys
out, secs, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
print(f"| profile | matches | all checks | desyncs | input delay | rollbacks/s | depth median | depth p99 | frames waited / match | bytes/s sent | bytes/s received |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for p in profiles:
    name = p.split()[0]
    folder = os.path.join(out, name)
    stats, good, desync, matches = [], 0, 0, 0
    for f in sorted(os.listdir(folder)):
        if f.endswith(".check"):
            matches += 1
            good += open(os.path.join(folder, f)).read().strip() == "ok"
        if f.endswith(".json"):
            s = json.load(open(os.path.join(folder, f)))
            stats.append(s)
            desync += s["desync"]
    med = lambda key: statistics.median(s[key] for s in stats) if stats else 0
    print(f"| {name} | {matches} | {good} | {desync} | {med('delay'):.0f} | {med('rollbacks_per_s'):.2f} | "
          f"{med('depth_median'):.0f} | {max((s['depth_p99'] for s in stats), default=0):.0f} | "
          f"{med('frames_waited'):.0f} | {med('bytes_sent_per_s'):.0f} | {med('bytes_received_per_s'):.0f} |")
PY
