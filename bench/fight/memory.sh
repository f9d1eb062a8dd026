#!/bin/bash
# Resident memory of a whole 12-stage single-player run: headless, then in a window under Xvfb beside
# a bare SDL2 window with the same accelerated renderer. Needs the benchmarks built
# (cmake --preset release -DZARVOK_BUILD_BENCH=ON && cmake --build --preset release) and xvfb-run.
#
#     bash bench/fight/memory.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
build=${1:-build/release}
bench=$build/bench
for program in zarvok_run_memory_bench zarvok_bare_window; do
    [ -x "$bench/$program" ] || { echo "memory.sh: $bench/$program is missing (build with -DZARVOK_BUILD_BENCH=ON)" >&2; exit 2; }
done
export SDL_AUDIODRIVER=dummy
screen="-screen 0 1280x800x24"

echo "## Headless (software renderer)"
SDL_VIDEODRIVER=dummy "$bench/zarvok_run_memory_bench" --headless
echo
echo "## Window under Xvfb"
xvfb-run -a -s "$screen" "$bench/zarvok_run_memory_bench"
echo
echo "## Bare SDL2 window under Xvfb"
xvfb-run -a -s "$screen" "$bench/zarvok_bare_window"
