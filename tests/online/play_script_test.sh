#!/usr/bin/env bash
# scripts/play.sh ends with the game's exit status: 0 after a normal session, whether the ranking
# service it started was still running (it is stopped) or had stopped first (its port taken).
# Usage: play_script_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
blocker_pid=
cleanup() {
  [ -n "$blocker_pid" ] && kill "$blocker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZARVOK_PLAY_NO_BUILD=1 ZARVOK_PLAY_BUILD_DIR="$build_dir"
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
failed=0

# A normal session: the service runs throughout and is stopped after the game.
port=$(free_port)
ZARVOK_PLAY_RANKING_PORT=$port bash "$source_dir/scripts/play.sh" --headless --frames 30 >"$work/normal.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "a normal session ended with $status"; cat "$work/normal.log"; failed=1
fi
if pgrep -f -- "--port $port " >/dev/null; then
  echo "the service outlived the session"; failed=1
fi

# The service stops first: its port is taken, so it cannot listen and ends at once.
# The blocker picks its own port and says which, so no other test can take it in between.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1])); __import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(120)' "$work/port" &
blocker_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
ZARVOK_PLAY_RANKING_PORT=$port bash "$source_dir/scripts/play.sh" --headless --frames 30 >"$work/stopped.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "a session whose service stopped first ended with $status"; cat "$work/stopped.log"; failed=1
fi
grep -q "cannot listen" "$work/stopped.log" || { echo "the service did not stop first"; cat "$work/stopped.log"; failed=1; }

# A game that fails still fails the script.
port=$(free_port)
ZARVOK_PLAY_RANKING_PORT=$port bash "$source_dir/scripts/play.sh" --no-such-option >"$work/bad.log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  echo "a game refusing its options ended the script with 0"; failed=1
fi
exit "$failed"
