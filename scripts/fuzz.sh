#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang's libFuzzer with ASan and UBSan) and runs them all
# at once, each for a bounded time on a corpus seeded from fuzz/corpus/ and the shipped files.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      default: 10 seconds, every target
# The corpora grow in build/fuzz/corpus/<target>; a crash is saved as build/fuzz/crash-<target>-*
# and fails the run. Needs the default build's Resources (the tutorial pages' fonts and pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-10}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(character settings input web_page particles replies service_request http_request
  replay_file replay_text controls online_conf upload_address)
JOBS=${JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

# Seeds: the files of fuzz/corpus/<target>/ and, where the game ships such files, those too.
seed() {
  local target=$1 dir=build/fuzz/corpus/$1
  mkdir -p "$dir"
  [ -d "fuzz/corpus/$target" ] && cp -n fuzz/corpus/"$target"/* "$dir"/ 2>/dev/null || true
  case $target in
    character) cp -n assets/xml/*.xml tests/model/fixtures/*.xml "$dir"/ ;;
    web_page) cp -n assets/tutorial/*.html tests/services/fixtures/tutorial/*.html "$dir"/ ;;
    particles) cp -n assets/particles/*.plist tests/services/fixtures/particles/*.plist "$dir"/ ;;
  esac
}

# Every target runs at the same time (each is one process with its own time limit), so the whole
# run takes about SECONDS_EACH however many targets there are.
declare -A pids
for target in "${TARGETS[@]}"; do
  seed "$target"
  build/fuzz/fuzz/fuzz_"$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/crash-"$target"- \
    build/fuzz/corpus/"$target" >"build/fuzz/fuzz_$target.log" 2>&1 &
  pids[$target]=$!
done
echo "fuzzing ${TARGETS[*]}: ${SECONDS_EACH}s each, all at once"

failed=0
for target in "${TARGETS[@]}"; do
  log=build/fuzz/fuzz_$target.log
  if wait "${pids[$target]}"; then
    echo "fuzz_$target:"
  else
    echo "fuzz_$target FAILED; see $log"
    tail -40 "$log"
    failed=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/  /"
done
exit $failed
