#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ sources, builds the game and its tests, and
# runs every test: the normal build, then the AddressSanitizer + UndefinedBehaviorSanitizer build of
# the tests and the program (with a scripted run of the program), then each fuzz target for a few
# seconds (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
JOBS=${JOBS:-$(nproc)}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cmake --preset default >/dev/null
cmake --build --preset default -j "$JOBS"
ctest --preset default -j "$JOBS"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS"

bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
