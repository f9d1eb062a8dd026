#!/usr/bin/env bash
# Plays the balance runs again and writes their results into tools/balance/README.md (between its
# "<!-- run:NAME -->" and "<!-- end -->" lines) and tools/balance/heatmap.png. Run from anywhere
# after building the tools: bash tools/balance/regenerate.sh [BUILD_DIR] (default build/default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/default}"
tool="$build/tools/balance/zarvok-balance"
jobs="${BALANCE_JOBS:-4}"
[ -x "$tool" ] || { echo "no $tool: build the tools first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Tuned on the seeds from 1000 (2000, 3000); the seeds from 777777 were never used for tuning. The
# tables play 200 seeds each, enough to tell one stage from the next.
"$tool" --jobs "$jobs" --seeds 200 --seed 1000 >"$out/tuning"
"$tool" --jobs "$jobs" --seeds 200 --seed 777777 >"$out/check"
"$tool" --jobs "$jobs" --seeds 20 --seed 777777 --policies sensible \
  --players 1,2,3,4,5,6,7,8,9,10,11,12 --heat-map "$here/heatmap.png" >"$out/heatmap"

python3 - "$here/README.md" "$out" <<'PY'
import re, sys, pathlib
readme = pathlib.Path(sys.argv[1])
out = pathlib.Path(sys.argv[2])
text = readme.read_text()
for name in ("tuning", "check", "heatmap"):
    body = (out / name).read_text().rstrip("\n")
    pattern = re.compile(r"(<!-- run:%s -->\n).*?(<!-- end -->)" % name, re.S)
    if not pattern.search(text):
        sys.exit("README.md has no <!-- run:%s --> block" % name)
    text = pattern.sub(lambda m: m.group(1) + "```\n" + body + "\n```\n" + m.group(2), text)
readme.write_text(text)
PY
echo "wrote $here/README.md and $here/heatmap.png"
