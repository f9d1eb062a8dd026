#!/usr/bin/env bash
# Side-by-side service benchmark: bench/ranking/run.sh against another build of the service (an
# older one) and against this build, alternating, in one command; each run prints its own table.
# Usage: bash bench/ranking/compare.sh OTHER_BINARY [seconds per measurement, default 5] [rounds, default 2]
set -euo pipefail
cd "$(dirname "$0")/../.."
OTHER=${1:?usage: compare.sh OTHER_BINARY [seconds] [rounds]}
SECONDS_EACH=${2:-5}
ROUNDS=${3:-2}
[ -x "$OTHER" ] || { echo "not an executable: $OTHER"; exit 2; }
for round in $(seq "$ROUNDS"); do
  echo "### Round $round: other build ($OTHER)"
  ZARVOK_RANKING_BIN=$OTHER bash bench/ranking/run.sh "$SECONDS_EACH"
  echo
  echo "### Round $round: this build"
  ZARVOK_RANKING_BIN= bash bench/ranking/run.sh "$SECONDS_EACH"
  echo
done
