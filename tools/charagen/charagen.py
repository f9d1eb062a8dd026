# Writes the twelve character files (assets/xml/chara_*.xml), their sprite-sheet layouts
# (assets/fighters/sheets/KEY.json) and the character tutorial pages (assets/tutorial/) from the
# tables in characters.py, so that numbers, pictures and pages stay consistent.
#   /usr/bin/python3 tools/charagen/charagen.py            write everything
#   /usr/bin/python3 tools/charagen/charagen.py --report   also print frame data per move
#   /usr/bin/python3 tools/charagen/charagen.py --check    list files that differ from the tables
#   /usr/bin/python3 tools/charagen/charagen.py --only boxer03   rewrite one character only
# The written files are the game's data and may be edited by hand; --check shows where they and the
# tables have parted, --only keeps a regeneration away from the characters edited by hand.
import argparse
import html
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from characters import CHARACTERS, GESTURES  # noqa: E402
from movelib import ADVANCE  # noqa: E402
from fixed import fixed_motions  # noqa: E402
from inbetween import plan_blow, plan_guard, plan_idle, plan_plain  # noqa: E402
from vocabulary import poses_of  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CELLS = 24
SHEETS = 11


def tween_parts(pose):
    """The library poses an in-between pose name ("A>B@P" or "A>B@P^R") is made of."""
    if ">" not in pose:
        return [pose]
    a, rest = pose.split(">", 1)
    return [a, rest.split("@", 1)[0]]

# Poses placed first: sheet 1 holds the stances (its cell 0 is the fight's first picture), sheet 0
# the reactions and downs; the rest follow on sheet 1, then sheets 2, 3 ...
SHEET1_FIRST = ["stance_a", "stance_a2", "stance_b", "stance_b2", "guard_a", "guard_b", "step_fwd_a", "step_back_a",
                "step_fwd_b", "step_back_b"]
SHEET0_FIRST = ["hit_head", "hit_head2", "hit_heavy", "hit_body", "hit_body2", "hit_low", "hit_crouch", "guard_hit",
                "fall_back", "fall_front", "fall_sweep", "down_0", "down_1", "down_2", "taunt", "recover"]


def resolve_pose(pose, st):
    table = {"@s": st["stance"][0], "@s2": st["stance"][1], "@g": st.get("guard", "guard_a"), "@f": st["step"][0],
             "@b": st["step"][1]}
    return table.get(pose, pose)


class Character:
    """One character with every motion numbered and every frame resolved to a pose."""

    def __init__(self, data):
        self.data = data
        self.motions = {}   # action number -> (Move, set index or None, gesture note)
        self.numbers = [{}, {}]  # per set: move key -> action number
        for act, mv in fixed_motions(data["build"], data["sets"], data.get("can_guard", True)):
            set_index = 0 if 100 <= act < 200 else 1 if act >= 200 else None
            self.motions[act] = (mv, set_index, "")
        for i, st in enumerate(data["sets"]):
            base = 100 * (i + 1)
            fixed_names = {"stance": base, "shuffle": base + 1, "taunt": base + 2, "guard": base + 3}
            self.numbers[i].update(fixed_names)
            nxt = base + 10
            for mv in list(st["gestures"].values()) + st.get("extra", []) + [ADVANCE]:
                if mv is None or mv.key in self.numbers[i]:
                    continue
                self.numbers[i][mv.key] = nxt
                self.motions[nxt] = (mv, i, "")
                nxt += 1
            for code, mv in st["gestures"].items():
                if mv is None:
                    continue
                act = self.numbers[i][mv.key]
                m, s, note = self.motions[act]
                gesture = GESTURES[code][0]
                self.motions[act] = (m, s, gesture if not note else note + ", " + gesture)
        self._check_numbers()
        self.layout = self._layout()

    def _check_numbers(self):
        for act, (mv, _, _) in self.motions.items():
            for name in ("hit", "reach", "kind", "power", "stun", "back", "cost", "foot", "state", "guard", "impact",
                         "crush"):
                if not isinstance(getattr(mv, name), int):
                    raise SystemExit(f"{self.data['key']}: motion {act} {mv.en}: {name} is not a whole number")
            if mv.is_attack and not 1 <= mv.kind <= 7:
                raise SystemExit(f"{self.data['key']}: motion {act} {mv.en}: attack kind {mv.kind} outside 1 to 7")

    def ctrl(self, set_index, code):
        if code == 0:
            return 100 * (set_index + 1)
        mv = self.data["sets"][set_index]["gestures"].get(code)
        return -1 if mv is None else self.numbers[set_index][mv.key]

    def frames(self, act):
        mv, set_index, _ = self.motions[act]
        st = self.data["sets"][set_index if set_index is not None else 0]
        return [(resolve_pose(p, st), c, k) for p, c, k in mv.frames]

    def step_poses(self, act):
        """Per frame entry, the poses its steps show (in-betweens included), or None for an entry
        that shows its own pose throughout. Hit and guard reactions keep one picture per entry:
        their later entries last as long as the hit's stun, which the file cannot know."""
        frames = self.frames(act)
        if 4 <= act <= 10:
            return [None] * len(frames)
        mv, set_index, _ = self.motions[act]
        st = self.data["sets"][set_index if set_index is not None else 0]
        base = 100 * ((set_index or 0) + 1)
        if act == base:
            plans = plan_idle(frames)
        elif act == base + 3 and self.data.get("can_guard", True):
            plans = plan_guard(frames, st["stance"][0])
        elif act <= 2:
            # A down follows a hit reaction: it falls from its own first pose.
            plans = plan_plain(frames, frames[0][0])
        elif mv.is_attack:
            plans = plan_blow(frames, mv.hit, st["stance"][0])
        else:
            plans = plan_plain(frames, st["stance"][0])
        return [None if all(p == pose for p in plan) else plan for plan, (pose, _, _) in zip(plans, frames)]

    def next_of(self, act):
        mv, set_index, _ = self.motions[act]
        if mv.next is not None:
            return mv.next
        return 100 * (set_index + 1)

    def scripts(self, set_index):
        """The set's script lines; a line that does not open by moving in starts with the CPU's
        advance, so that the CPU closes the distance before it strikes."""
        lines = []
        for line in self.data["sets"][set_index]["scripts"]:
            acts = [self.numbers[set_index][k] for k in line]
            if self.motions[acts[0]][0].foot <= 6:
                acts.insert(0, self.numbers[set_index]["advance"])
            lines.append(acts)
        return lines

    def _layout(self):
        used = []
        for act in sorted(self.motions):
            for pose, _, _ in self.frames(act):
                if pose not in used:
                    used.append(pose)
        # In-between poses come after every key pose, so the key poses keep their places.
        for act in sorted(self.motions):
            for plan in self.step_poses(act):
                for pose in plan or []:
                    if pose not in used:
                        used.append(pose)
        vocabulary = poses_of(self.data["style"])
        unknown = [p for p in used if not all(part in vocabulary for part in tween_parts(p))]
        if unknown:
            raise SystemExit(f"{self.data['key']}: poses outside the {self.data['style']} library: {unknown}")
        stances = [p for st in self.data["sets"] for p in st["stance"]]
        sheet1 = []
        for p in stances + SHEET1_FIRST:
            if p in used and p not in sheet1:
                sheet1.append(p)
        sheet0 = [p for p in SHEET0_FIRST if p in used]
        rest = [p for p in used if p not in sheet1 and p not in sheet0]
        while rest and len(sheet1) < CELLS:
            sheet1.append(rest.pop(0))
        while rest and len(sheet0) < CELLS:
            sheet0.append(rest.pop(0))
        sheets = [sheet0, sheet1]
        while rest:
            sheets.append(rest[:CELLS])
            rest = rest[CELLS:]
        if len(sheets) > SHEETS:
            raise SystemExit(f"{self.data['key']}: {len(used)} pictures need {len(sheets)} sheets; "
                             f"a character has {SHEETS}")
        cell_of = {}
        for k, poses in enumerate(sheets):
            for c, p in enumerate(poses):
                cell_of[p] = k * 100 + c
        return sheets, cell_of

    def picture(self, pose):
        return self.layout[1][pose]


def esc(text):
    return html.escape(str(text), quote=False)


def xml_text(ch):
    cd = ch.data
    sheets, _ = ch.layout
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           f"<!-- {cd['name']}: {cd['en']['style']}. {cd['en']['summary']} -->",
           "<!-- Written by tools/charagen/charagen.py; frame entries: count (shown 2 x count + 1 steps, -1 holds),",
           "     numInTexture (sheet x 100 + cell of fighters/" + cd["key"] + "_K.png), ctrlable (1 accepts a command),",
           "     inbetweens (pictures of the entry's first steps, one a step; then numInTexture; a held guard",
           "     shows them in a loop). -->",
           "<character>", "  <setting>"]

    def val(name, value, indent=4):
        out.append(" " * indent + f"<{name}>{esc(value)}</{name}>")

    val("number", cd["number"])
    val("name", cd["name"])
    b = cd["build"]
    for k in ("weight", "hp_max", "hp_rec", "stmn_max", "stmn_rec"):
        val(k, b[k])
    for i, letter in enumerate("AB"):
        out.append(f"    <!-- control set {letter}: {cd['sets'][i]['en']} -->")
        for code, (gesture, key, _) in GESTURES.items():
            act = ch.ctrl(i, code)
            name = ch.motions[act][0].en if act in ch.motions else "no move (ends the chain)"
            out.append(f"    <ctrl{letter}_{key}>{act}</ctrl{letter}_{key}>  <!-- {gesture}: {esc(name)} -->")
    ai = cd["ai"]
    val("maai00", ai["maai"][0])
    val("maai01", ai["maai"][1])
    val("maai_far", ai["maai_far"])
    out.append("    <!-- the CPU presses with its scripts while the player is farther away than minus this value"
               " (0 or more: at any distance); closer in it strikes only when fresh -->")
    val("SuitableDistance00", ai["suitable"][0])
    val("SuitableDistance01", ai["suitable"][1])
    val("AvoidanceDistance00", ai["avoid"][0])
    val("AvoidanceDistance01", ai["avoid"][1])
    val("ThinkStyleA", ai["think"][0])
    val("ThinkStyleB", ai["think"][1])
    for k in range(11):
        val(f"imagefile{k:02d}", f"fighters/{cd['key']}_{k}.png" if k < len(sheets) else "none")
    val("imagedowneffect", f"effects/down_{cd['key']}.png")
    for i, letter in enumerate("AB"):
        out.append(f"    <AiScript{letter}>")
        for line in ch.scripts(i):
            names = ", ".join(ch.motions[a][0].en for a in line)
            out.append(f"      <ai>{','.join(str(a) for a in line)}</ai>  <!-- {esc(names)} -->")
        out.append(f"    </AiScript{letter}>")
    out.append("  </setting>")
    out.append("  <action>")
    for act in sorted(ch.motions):
        mv, set_index, note = ch.motions[act]
        where = f"set {'AB'[set_index]}" if set_index is not None else "fixed"
        label = f"{act} {mv.en} ({where}" + (f"; {note}" if note else "") + ")"
        out.append(f"    <!-- {esc(label)} -->")
        out.append("    <motion>")
        fields = [("actNum", act), ("actName", mv.en), ("motionNum", act), ("consumeStamina", mv.cost),
                  ("hitState", mv.state), ("footInX", mv.foot), ("footInY", 0),
                  ("attackIndex", mv.hit if mv.is_attack else -1), ("attackReach", mv.reach),
                  ("attackTarget", mv.kind), ("attackPower", mv.power), ("attackStopPower", mv.stun),
                  ("attackStopBack", mv.back), ("guardcrush", mv.crush), ("counterBy", f"{mv.counter:.1f}"),
                  ("guardpoint", mv.guard), ("impact", mv.impact), ("next", ch.next_of(act)),
                  ("sound", mv.sound), ("hitsound", mv.hitsound)]
        for k, v in fields:
            val(k, v, 6)
        for (pose, count, ctrl), plan in zip(ch.frames(act), ch.step_poses(act)):
            steps = ""
            if plan is not None:
                pictures = [ch.picture(p) for p in plan]
                while pictures and pictures[-1] == ch.picture(pose):
                    pictures.pop()
                steps = f"<inbetweens>{','.join(str(p) for p in pictures)}</inbetweens>"
            out.append(f"      <item><count>{count}</count><numInTexture>{ch.picture(pose)}</numInTexture>"
                       f"<ctrlable>{ctrl}</ctrlable>{steps}</item>  <!-- {pose} -->")
        out.append("    </motion>")
    out.append("  </action>")
    out.append("</character>")
    return "\n".join(out) + "\n"


def layout_text(ch):
    cd = ch.data
    sheets, _ = ch.layout
    doc = {"character": cd["number"], "key": cd["key"], "style": cd["style"], "costume": cd["key"],
           "sheets": [{"file": f"fighters/{cd['key']}_{k}.png", "cells": poses + [None] * (CELLS - len(poses))}
                      for k, poses in enumerate(sheets)]}
    return json.dumps(doc, indent=2, ensure_ascii=False) + "\n"


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def steps(count):
    return 2 * count + 1


def report(ch):
    """Frame data per gesture: wind-up, active step, total, stamina and the stun left when it ends."""
    print(f"== {ch.data['number']} {ch.data['name']}")
    for i in range(2):
        for code, (gesture, _, _) in GESTURES.items():
            act = ch.ctrl(i, code)
            if code == 0 or act < 0:
                continue
            mv = ch.motions[act][0]
            fr = ch.frames(act)
            total = sum(steps(c) for _, c, _ in fr[:-1]) + 1
            if mv.is_attack:
                before = sum(steps(c) for _, c, _ in fr[:mv.hit])
                after = total - before
                flinch = steps(ch.data["build"]["flinch"]) + mv.stun + 1
                block = steps(ch.data["build"]["block"])
                print(f"  {'AB'[i]} {gesture:22s} {mv.en:26s} hit@{before:3d} until-ctrl {total:3d} "
                      f"stamina {mv.cost:4d} reach {mv.reach:3d} power {mv.power:4d} "
                      f"on hit {flinch - after:+d} on guard {block - after:+d}")
            else:
                print(f"  {'AB'[i]} {gesture:22s} {mv.en:26s} until-ctrl {total:3d} stamina {mv.cost:4d}")


class Output:
    """Writes files, or in check mode only compares them with what is on disk."""

    def __init__(self, check):
        self.check = check
        self.differing = []

    def __call__(self, path, text):
        if self.check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                self.differing.append(path)
            return
        write_text(path, text)


def main():
    ap = argparse.ArgumentParser(description="Writes the character files, sheet layouts and tutorial pages.")
    ap.add_argument("--report", action="store_true", help="print frame data per move")
    ap.add_argument("--check", action="store_true",
                    help="write nothing; list the files that differ from what the tables give (exit 1 if any)")
    ap.add_argument("--only", action="append", metavar="KEY",
                    help="write only this character (karate01, boxer03, ...); repeatable")
    ap.add_argument("--root", default=ROOT, help="repository root")
    args = ap.parse_args()
    import tutorial  # noqa: E402
    out = Output(args.check)
    chars = [Character(data) for data in CHARACTERS]
    keys = {ch.data["key"] for ch in chars}
    unknown = set(args.only or []) - keys
    if unknown:
        raise SystemExit(f"unknown character keys: {sorted(unknown)}; known: {sorted(keys)}")
    chosen = [ch for ch in chars if not args.only or ch.data["key"] in args.only]
    for ch in chosen:
        out(os.path.join(args.root, "assets", "xml", ch.data["file"]), xml_text(ch))
        out(os.path.join(args.root, "assets", "fighters", "sheets", ch.data["key"] + ".json"), layout_text(ch))
        if args.report:
            report(ch)
    tutorial.write_pages(chars, chosen, os.path.join(args.root, "assets", "tutorial"), out)
    if out.differing:
        print("\n".join(f"differs: {os.path.relpath(p, args.root)}" for p in out.differing))
        sys.exit(1)


if __name__ == "__main__":
    main()
