#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window. Extra arguments go to the game.
# The online ranking service starts first on loopback (SQLite in the user's data folder, the built
# game as the verifier of uploaded replays) and is stopped when the game ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

RANKING_PORT=8642
# The built game verifies the replays of submitted runs, so a finished run gets its mark.
./build/default/server/zarvok-ranking --host 127.0.0.1 --port "$RANKING_PORT" --app-key ZarvokLocal1 \
  --verifier ./build/default/desktop/zarvok --verifier-resources ./build/default/Resources &
ranking_pid=$!
trap 'kill "$ranking_pid" 2>/dev/null; wait "$ranking_pid" 2>/dev/null || true' EXIT
# Wait (at most 5 s) until it listens; if it stopped (say, the port is taken by a service that
# already runs), the game goes on and uses whatever answers there.
for _ in $(seq 50); do
  kill -0 "$ranking_pid" 2>/dev/null || break
  (exec 3<>"/dev/tcp/127.0.0.1/$RANKING_PORT") 2>/dev/null && break
  sleep 0.1
done

./build/default/desktop/zarvok "$@"
