#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window. Extra arguments go to the game.
# The online ranking service starts first on loopback (SQLite in the user's data folder, the built
# game as the verifier of uploaded replays) and is stopped when the game ends. The script's exit
# status is the game's.
# For tests: ZARVOK_PLAY_NO_BUILD=1 skips installing and building, ZARVOK_PLAY_BUILD_DIR names the
# build to run (default build/default), ZARVOK_PLAY_RANKING_PORT the service's port (default 8642).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZARVOK_PLAY_BUILD_DIR:-build/default}
if [ "${ZARVOK_PLAY_NO_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)"
fi

RANKING_PORT=${ZARVOK_PLAY_RANKING_PORT:-8642}
# The built game verifies the replays of submitted runs, so a finished run gets its mark; the
# ranking marks unverified rows.
"$build/server/zarvok-ranking" --host 127.0.0.1 --port "$RANKING_PORT" --app-key ZarvokLocal1 \
  --verifier "$build/desktop/zarvok" --verifier-resources "$build/Resources" &
ranking_pid=$!

# Stops the service, if it still runs, and ends with the game's status. The service may have
# stopped first (its port taken by one that already runs, say): that is no failure of the session.
stop_ranking() {
  local status=$?
  if kill -0 "$ranking_pid" 2>/dev/null; then
    kill "$ranking_pid" 2>/dev/null || true
  fi
  wait "$ranking_pid" 2>/dev/null || true
  exit "$status"
}
trap stop_ranking EXIT

# Wait (at most 5 s) until it listens; if it stopped (say, the port is taken by a service that
# already runs), the game goes on and uses whatever answers there.
for _ in $(seq 50); do
  kill -0 "$ranking_pid" 2>/dev/null || break
  (exec 3<>"/dev/tcp/127.0.0.1/$RANKING_PORT") 2>/dev/null && break
  sleep 0.1
done

"$build/desktop/zarvok" "$@"
