#!/usr/bin/env bash
# PostgreSQL score writes round after round, each round on a new database with a new service (as
# every run of run.sh starts), with the server's own count and timing of its WAL flushes: shows
# whether a slow round is the service or the disk's flushes.
# Usage: taskset -c 13,14 bash bench/ranking/postgres-rounds.sh [rounds, default 6] [seconds, default 4] [connections, default 8]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-6}
SECONDS_EACH=${2:-4}
CONNECTIONS=${3:-8}
BIN=${ZARVOK_RANKING_BIN:-build/release/server/zarvok-ranking}
[ -x "$BIN" ] || BIN=build/default/server/zarvok-ranking
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort | tail -1 || true)
[ -n "$PGBIN" ] || { echo "needs PostgreSQL (apt-get install postgresql)"; exit 2; }
KEY=BenchKey0001
tmp=$(mktemp -d)
chmod 755 "$tmp"
mkdir -p "$tmp/pg"
PGRUN=""
if [ "$(id -u)" -eq 0 ]; then chown nobody "$tmp/pg"; PGRUN="runuser -u nobody --"; fi
service=""
cleanup() {
  [ -n "$service" ] && { kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; }
  $PGRUN "$PGBIN/pg_ctl" -D "$tmp/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
PGPORT=$(free_port)
pg_sql() { psql -qtA -h 127.0.0.1 -p "$PGPORT" -U zarvok -d postgres -c "$1"; }
$PGRUN "$PGBIN/initdb" -D "$tmp/pg/data" -U zarvok --auth=trust -E UTF8 --no-locale >/dev/null
$PGRUN "$PGBIN/pg_ctl" -D "$tmp/pg/data" -o "-k $tmp/pg -p $PGPORT -h 127.0.0.1 -c max_connections=200 -c track_wal_io_timing=on" \
  -l "$tmp/pg/log" -w start >/dev/null
echo "PostgreSQL writes at $CONNECTIONS connections, $SECONDS_EACH s a round; cores $(taskset -pc $$ | awk -F': ' '{print $2}');" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| round | writes/s | latency p50 | p99 | WAL flushes | mean flush | writes a flush |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for r in $(seq "$ROUNDS"); do
  pg_sql "CREATE DATABASE bench$r" >/dev/null
  port=$(free_port)
  "$BIN" --port "$port" --app-key "$KEY" --database "postgresql://zarvok@127.0.0.1:$PGPORT/bench$r" --threads 128 \
    --register-limit 0 --submit-limit 0 --address-connections 0 >/dev/null 2>&1 &
  service=$!
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/genrateranking_zarvok02?app_key=$KEY" >/dev/null && break; sleep 0.1; done
  reply=$(curl -sf "http://127.0.0.1:$port/makeuser_zarvok02?app_key=$KEY&nickname=bench")
  id=$(python3 -c 'import json,sys;print(json.loads(sys.argv[1])["id"])' "$reply")
  secret=$(python3 -c 'import json,sys;print(json.loads(sys.argv[1])["secret_id"])' "$reply")
  export BASE_QUERY="/makescore_zarvok02?app_key=$KEY&id=$id&secret_id=$secret&code01=Bench&code02=The%20Boredom"
  # The same start as run.sh: a second of writes on one connection fills the ranking.
  wrk -t 1 -c 1 -d 1s -s bench/ranking/write.lua "http://127.0.0.1:$port" >/dev/null
  pg_sql "SELECT pg_stat_reset_shared('wal')" >/dev/null
  out=$(wrk -t 4 -c "$CONNECTIONS" -d "${SECONDS_EACH}s" --latency -s bench/ranking/write.lua "http://127.0.0.1:$port")
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  wal=$(pg_sql "SELECT wal_sync || ' | ' || round((wal_sync_time / greatest(wal_sync, 1))::numeric, 2) || ' ms | ' ||
    round($rps * $SECONDS_EACH / greatest(wal_sync, 1), 1) FROM pg_stat_wal")
  echo "| $r | $rps | $(awk '/ 50%/ {print $2}' <<<"$out") | $(awk '/ 99%/ {print $2}' <<<"$out") | $wal |"
  kill "$service"; wait "$service" 2>/dev/null || true; service=""
done
