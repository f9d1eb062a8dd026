#!/usr/bin/python3
"""Searches the computer's side of the single-player run's opponents with zarvok-balance.

For each stage it climbs from the opponent's present CPU values (the CPU_TUNING table of
tools/charagen/characters.py): a candidate changes one to three of the think styles, the suitable
distances and the script lines of either control set, is written as that opponent's character file
into a scratch copy of assets/xml, and is played by zarvok-balance against player characters 1, 3,
8 and 12 with every player style. A candidate is kept when it scores no worse than the best so
far. The score asks for the sensible player's win rate on a straight line from 86 % at stage 1 to
32 % at stage 12, the expert's at 62 % or more, the idle player's at 0 %, and, past stage 4, the
masher's, turtle's and sweeper's at 33 % or less, and each player character's best sweeper move at
38 % or less (margins below the goals, for seeds not tuned on).

Only the computer plays these values, so the player's version of every fighter stays as it is. The
stages are independent (each opponent meets the player at one stage only) and are searched in
processes of their own. The search is repeatable: the same files, seeds and --trials give the same
result.

    tools/balance/tune.py [--stages 1,2,...] [--trials 80] [--seeds 80] [--seed 1000] [--jobs 12]
                          [--goal STAGE=PCT ...] [--build build/default] [--write]

--write puts the best values into CPU_TUNING (then run charagen.py and regenerate.sh); without it
the tool prints them.
"""
import argparse
import concurrent.futures
import copy
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "charagen"))
import charagen  # noqa: E402
from characters import CHARACTERS, CPU_TUNING  # noqa: E402

# The opponents of the single-player run, stage 1 to 12 (character numbers).
STAGE_CPU = [6, 12, 3, 1, 10, 2, 4, 8, 11, 5, 7, 9]
POLICIES = ["idle", "masher", "turtle", "sweeper", "sensible", "expert"]
SUITABLE = [0, -40, -80, -100, -120, -150, -200, -300, -700]
MIN_LINES, MAX_LINES = 3, 9


def sensible_goal(stage):
    return 86.0 - (stage - 1) * 54.0 / 11.0


def score(stage, rates, goal):
    """Lower is better; 0 when every goal is met with its margin."""
    s = 3.0 * abs(rates["sensible"] - goal) + 50.0 * rates["idle"]
    s += 3.0 * max(0, 62 - rates["expert"])
    weight = 3.0 if stage > 4 else 1.0
    for name in ("masher", "turtle") + (("sweeper",) if stage > 4 else ()):
        s += weight * max(0, rates[name] - 33)
    if stage > 4:  # and no player character's one move above 40 %
        s += sum(max(0, v - 38) for v in rates.get("sweeper_each", []))
    return s


class Stage:
    def __init__(self, stage, args):
        self.stage = stage
        self.args = args
        self.cpu = STAGE_CPU[stage - 1]
        self.data = next(c for c in CHARACTERS if c["number"] == self.cpu)
        self.rng = random.Random(stage * 101 + args.seed)
        self.goal = args.goals.get(stage, sensible_goal(stage))
        self.blows, self.openers = [], []
        for st in self.data["sets"]:
            moves = [mv for mv in st["gestures"].values() if mv is not None]
            self.blows.append(sorted({mv.key for mv in moves if mv.is_attack}))
            self.openers.append(sorted({mv.key for mv in moves if not mv.is_attack} | {"advance"}))

    def evaluate(self, cand, work):
        d = copy.deepcopy(self.data)
        d["ai"] = dict(d["ai"], suitable=tuple(cand["suitable"]), think=tuple(cand["think"]))
        for st, lines in zip(d["sets"], cand["scripts"]):
            st["scripts"] = lines
        with open(os.path.join(work, d["file"]), "w", encoding="utf-8", newline="") as f:
            f.write(charagen.xml_text(charagen.Character(d)))
        out = subprocess.run([self.args.tool, "--dir", work, "--seeds", str(self.args.seeds), "--seed",
                              str(self.args.seed), "--stages", str(self.stage), "--policies", ",".join(POLICIES),
                              "--players", "1,3,8,12"], capture_output=True, text=True, check=True).stdout
        lines = out.splitlines()
        row = next(line for line in lines if re.match(r"\s*%d\s+%d\s*\|" % (self.stage, self.cpu), line))
        rates = dict(zip(POLICIES, (int(v) for v in re.findall(r"(\d+)%", row))))
        # The sweeper's best move per player character, from the list under the table.
        best = next(line for line in lines[lines.index(row) + 1:] if re.match(r"\s*%d\s*\|" % self.stage, line))
        rates["sweeper_each"] = [int(v) for v in re.findall(r"(\d+)%", best)]
        return rates

    def line(self, i):
        line = [self.rng.choice(self.openers[i])] if self.rng.random() < 0.4 else []
        for _ in range(self.rng.choice([1, 1, 2, 2, 3])):
            line.append(self.rng.choice(self.blows[i]))
        return line

    def mutate(self, c):
        c = copy.deepcopy(c)
        for _ in range(self.rng.choice([1, 1, 2, 3])):
            i = self.rng.randrange(2)
            lines = c["scripts"][i]
            kind = self.rng.randrange(7)
            if kind == 0:
                lines[self.rng.randrange(len(lines))] = self.line(i)
            elif kind == 1 and len(lines) < MAX_LINES:
                lines.append(self.line(i))
            elif kind == 2 and len(lines) > MIN_LINES:
                lines.pop(self.rng.randrange(len(lines)))
            elif kind == 3 and len(lines) < MAX_LINES:
                lines.append(list(self.rng.choice(lines)))
            elif kind == 4:
                c["think"][i] = self.rng.randrange(3)
            elif kind == 5:
                c["suitable"][i] = self.rng.choice(SUITABLE)
            elif kind == 6:
                ln = lines[self.rng.randrange(len(lines))]
                ln[self.rng.randrange(len(ln))] = self.rng.choice(self.blows[i] + self.openers[i])
        return c

    def search(self):
        work = tempfile.mkdtemp(prefix=f"zarvok-tune{self.stage}-")
        try:
            shutil.copytree(os.path.join(ROOT, "assets", "xml"), work, dirs_exist_ok=True)
            best = {"suitable": list(self.data["ai"]["suitable"]), "think": list(self.data["ai"]["think"]),
                    "scripts": [copy.deepcopy(st["scripts"]) for st in self.data["sets"]]}
            for i in range(2):
                while len(best["scripts"][i]) < MIN_LINES:
                    best["scripts"][i].append(self.line(i))
            rates = self.evaluate(best, work)
            first, best_score = rates, score(self.stage, rates, self.goal)
            for _ in range(self.args.trials):
                if best_score == 0:
                    break
                cand = self.mutate(best)
                r = self.evaluate(cand, work)
                s = score(self.stage, r, self.goal)
                if s <= best_score:
                    best, rates, best_score = cand, r, s
            return {"stage": self.stage, "key": self.data["key"], "first": first, "rates": rates,
                    "score": best_score, "tuning": best}
        finally:
            shutil.rmtree(work, ignore_errors=True)


def tuning_text(tuning):
    """The CPU_TUNING table as characters.py writes it, in the roster's order."""
    def lines_text(lines):
        out, cur = [], " " * 12 + "["
        for n, ln in enumerate(lines):
            piece = "[" + ", ".join(f'"{k}"' for k in ln) + "]" + ("," if n < len(lines) - 1 else "],")
            if len(cur) + len(piece) + 1 > 116:
                out.append(cur.rstrip())
                cur = " " * 13
            cur += piece + " "
        out.append(cur.rstrip())
        return out

    body = ["CPU_TUNING = {"]
    for c in CHARACTERS:
        t = tuning.get(c["key"])
        if t is None:
            continue
        body.append(f'    "{c["key"]}": {{"suitable": {tuple(t["suitable"])}, "think": {tuple(t["think"])}, '
                    f'"scripts": [')
        for lines in t["scripts"]:
            body += lines_text(lines)
        body.append("    ]},")
    body.append("}")
    return "\n".join(body) + "\n"


def main():
    ap = argparse.ArgumentParser(description="Searches the CPU values of the run's opponents.")
    ap.add_argument("--stages", default="1,2,3,4,5,6,7,8,9,10,11,12")
    ap.add_argument("--trials", type=int, default=80, help="candidates tried per stage")
    ap.add_argument("--seeds", type=int, default=80)
    ap.add_argument("--seed", type=int, default=1000, help="first seed (the tables' tuning seeds)")
    ap.add_argument("--jobs", type=int, default=min(12, os.cpu_count() or 1))
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--goal", action="append", default=[], metavar="STAGE=PCT",
                    help="another goal for the sensible player's win rate at a stage (repeatable)")
    ap.add_argument("--write", action="store_true", help="write the result into characters.py")
    args = ap.parse_args()
    args.goals = {int(k): float(v) for k, v in (g.split("=") for g in args.goal)}
    args.tool = os.path.join(args.build, "tools", "balance", "zarvok-balance")
    if not os.access(args.tool, os.X_OK):
        sys.exit(f"no {args.tool}: build the tools first")
    stages = [int(s) for s in args.stages.split(",")]
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(Stage.search, [Stage(s, args) for s in stages]))
    tuning = {k: {"suitable": v["suitable"], "think": v["think"], "scripts": v["scripts"]}
              for k, v in CPU_TUNING.items()}
    for r in results:
        print(f"stage {r['stage']:2d} {r['key']:13s} score {r['score']:6.1f}  before {json.dumps(r['first'])}\n"
              f"{'':27s}after  {json.dumps(r['rates'])}")
        tuning[r["key"]] = r["tuning"]
    text = tuning_text(tuning)
    if not args.write:
        print(text, end="")
        return
    path = os.path.join(ROOT, "tools", "charagen", "characters.py")
    with open(path, encoding="utf-8") as f:
        source = f.read()
    source, n = re.subn(r"CPU_TUNING = \{\n.*?\n\}\n", lambda m: text, source, count=1, flags=re.S)
    if n != 1:
        sys.exit(f"{path} has no CPU_TUNING table to replace")
    with open(path, "w", encoding="utf-8") as f:
        f.write(source)
    print(f"wrote CPU_TUNING into {os.path.relpath(path, ROOT)}; now run tools/charagen/charagen.py")


if __name__ == "__main__":
    main()
