#!/usr/bin/env bash
# Service benchmark: wrk on loopback against zarvok-ranking (ranking reads and score writes) and,
# in the same run, against a tuned nginx serving the same ranking JSON as a static file; at 8 and
# 64 connections; on SQLite and on a PostgreSQL server started in a temporary folder. Reads of the
# service and of nginx alternate, round by round, and each figure is the median of the rounds.
# Usage: bash bench/ranking/run.sh [seconds per measurement, default 10] [rounds, default 3]
# Pin it to cores with taskset (taskset -c 13,14 bash bench/ranking/run.sh): every process it
# starts (service, nginx, wrk, PostgreSQL) inherits them.
# Needs a build (build/release, else build/default), wrk and nginx (apt-get install wrk nginx-light).
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDS_EACH=${1:-10}
ROUNDS=${2:-3}
# ZARVOK_RANKING_BIN names another build of the service (an older one, for a side-by-side run).
BIN=${ZARVOK_RANKING_BIN:-build/release/server/zarvok-ranking}
[ -x "$BIN" ] || BIN=build/default/server/zarvok-ranking
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install wrk nginx-light curl)"; exit 2; }
done
KEY=BenchKey0001
tmp=$(mktemp -d)
chmod 755 "$tmp"  # nginx workers and the PostgreSQL user read below it
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  [ -f "$tmp/nginx.pid" ] && kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true
  if [ -d "$tmp/pg" ]; then $PGRUN "$PGBIN/pg_ctl" -D "$tmp/pg/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
pg_sql() { psql -qtA -h 127.0.0.1 -p "$PGPORT" -U zarvok -d postgres -c "$1"; }
median() { python3 -c 'import statistics,sys;print(f"{statistics.median(float(x) for x in sys.argv[1:]):.0f}")' "$@"; }
# Requests per second and a note on errors (non-2xx replies, socket errors) from one wrk run.
measure() { # connections url [script]
  local out
  if [ -n "${3:-}" ]; then out=$(wrk -t 4 -c "$1" -d "${SECONDS_EACH}s" -s "$3" "$2"); else out=$(wrk -t 4 -c "$1" -d "${SECONDS_EACH}s" "$2"); fi
  local rps errs sockerr
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  errs=$(awk '/Non-2xx/ {print $5}' <<<"$out")
  sockerr=$(awk '/Socket errors/ {print $0}' <<<"$out" | xargs)
  echo "$rps ${errs:+non-2xx $errs}${sockerr:+ $sockerr}"
}

bench_engine() { # name database
  local port; port=$(free_port)
  # No per-address cap: every wrk connection comes from 127.0.0.1.
  "$BIN" --port "$port" --app-key "$KEY" --database "$2" --threads 128 --register-limit 0 --submit-limit 0 \
    $(if "$BIN" --help | grep -q -- --address-connections; then echo --address-connections 0; fi) >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/genrateranking_zarvok02?app_key=$KEY" >/dev/null && break; sleep 0.1; done
  local reply id secret
  reply=$(curl -sf "http://127.0.0.1:$port/makeuser_zarvok02?app_key=$KEY&nickname=bench")
  id=$(python3 -c 'import json,sys;print(json.loads(sys.argv[1])["id"])' "$reply")
  secret=$(python3 -c 'import json,sys;print(json.loads(sys.argv[1])["secret_id"])' "$reply")
  export BASE_QUERY="/makescore_zarvok02?app_key=$KEY&id=$id&secret_id=$secret&code01=Bench&code02=The%20Boredom"
  # A full ranking of 100 rows first, so reads serve the reply's real size.
  wrk -t 1 -c 1 -d 1s -s bench/ranking/write.lua "http://127.0.0.1:$port" >/dev/null
  # A folder per engine: nginx keeps the descriptor and size of a file it served (open_file_cache).
  mkdir -p "$tmp/www/$1"
  local ngxurl="http://127.0.0.1:$NGINX_PORT/$1/genrateranking_zarvok02?app_key=$KEY"
  curl -sf "http://127.0.0.1:$port/genrateranking_zarvok02?app_key=$KEY" >"$tmp/www/$1/genrateranking_zarvok02"
  curl -sf "$ngxurl" | cmp -s - "$tmp/www/$1/genrateranking_zarvok02" || { echo "nginx does not serve the ranking file"; exit 1; }
  for c in 8 64; do
    local svc=() ngx=() notes=""
    for r in $(seq "$ROUNDS"); do
      local s n serr nerr
      # Alternate which goes first, so neither always gets the cooler machine.
      if [ $((r % 2)) -eq 1 ]; then
        read -r s serr < <(measure "$c" "http://127.0.0.1:$port/genrateranking_zarvok02?app_key=$KEY")
        read -r n nerr < <(measure "$c" "$ngxurl")
      else
        read -r n nerr < <(measure "$c" "$ngxurl")
        read -r s serr < <(measure "$c" "http://127.0.0.1:$port/genrateranking_zarvok02?app_key=$KEY")
      fi
      svc+=("$s"); ngx+=("$n")
      [ -n "$serr$nerr" ] && notes="$notes service: ${serr:-none}, nginx: ${nerr:-none};"
    done
    local wout wr counted sync="-"
    [ "$1" = PostgreSQL ] && pg_sql "SELECT pg_stat_reset_shared('wal')" >/dev/null
    wout=$(wrk -t 4 -c "$c" -d "${SECONDS_EACH}s" -s bench/ranking/write.lua "http://127.0.0.1:$port")
    wr=$(awk '/Requests\/sec/ {print $2}' <<<"$wout")
    counted=$(awk '/places counted/ {printf "%.0f%%", 100 * $3 / ($3 + $6)}' <<<"${wout//,/}")
    wrerr=$(awk '/Non-2xx|Socket errors/' <<<"$wout" | xargs)
    # PostgreSQL's own count and timing of its WAL flushes during the writes: every acknowledged
    # write waits for one, and the disk is shared with whatever else the machine runs.
    [ "$1" = PostgreSQL ] && sync=$(pg_sql "SELECT round((wal_sync_time / greatest(wal_sync, 1))::numeric, 2) || ' ms, ' ||
      round($wr * $SECONDS_EACH / greatest(wal_sync, 1), 1) || ' writes a flush' FROM pg_stat_wal")
    local ms mn ratio
    ms=$(median "${svc[@]}"); mn=$(median "${ngx[@]}")
    ratio=$(python3 -c "print(f'{$ms/$mn:.2f}')")
    printf '| %s | %d | %s | %s | %s | %sx | %.0f | %s | %s | %s |\n' "$1" "$c" "${svc[*]}" "${ngx[*]}" "$ms / $mn" \
      "$ratio" "$wr" "$counted" "$sync" "${notes:-none}${wrerr:+ writes: $wrerr}"
  done
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
}

NGINX_PORT=$(free_port)
mkdir -p "$tmp/www"
# nginx tuned for this one file: two workers each with its own listening socket (reuseport), the
# file sent by sendfile from a cached descriptor, keep-alive without a request limit.
cat >"$tmp/nginx.conf" <<CONF
worker_processes 2;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  open_file_cache max=64 inactive=600s;
  open_file_cache_valid 600s;
  keepalive_requests 1000000000;
  keepalive_timeout 600s;
  server {
    listen 127.0.0.1:$NGINX_PORT reuseport;
    root $tmp/www;
    default_type "application/json; charset=utf-8";
    location / { try_files \$uri =404; }
  }
}
CONF
nginx -c "$tmp/nginx.conf" -p "$tmp"

echo "Ranking service vs nginx (same JSON as a static file), ${SECONDS_EACH} s each, $ROUNDS rounds, wrk -t 4;" \
  "cores $(taskset -pc $$ | awk -F': ' '{print $2}') of $(nproc --all), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| engine | connections | service reads/s by round | nginx reads/s by round | medians | reads vs nginx | writes/s | writes counting a place | WAL flush | errors |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
bench_engine SQLite "$tmp/rank.db"

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort | tail -1 || true)
PGRUN=""
if [ -n "$PGBIN" ]; then
  mkdir -p "$tmp/pg"
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$tmp/pg"; PGRUN="runuser -u nobody --"; fi
  PGPORT=$(free_port)
  $PGRUN "$PGBIN/initdb" -D "$tmp/pg/data" -U zarvok --auth=trust -E UTF8 --no-locale >/dev/null
  $PGRUN "$PGBIN/pg_ctl" -D "$tmp/pg/data" -o "-k $tmp/pg -p $PGPORT -h 127.0.0.1 -c max_connections=200 -c track_wal_io_timing=on" -l "$tmp/pg/log" -w start >/dev/null
  psql -q -h 127.0.0.1 -p "$PGPORT" -U zarvok -d postgres -c "CREATE DATABASE bench" >/dev/null
  bench_engine PostgreSQL "postgresql://zarvok@127.0.0.1:$PGPORT/bench"
else
  echo "(PostgreSQL not installed: its rows are skipped)"
fi
