#!/usr/bin/env python3
# The review pictures kept in docs/pictures/: a 1x contact sheet of two characters' cells (their
# stances, the idle and guard breath and one blow), the animation strips of a blow of every style,
# the idle breath and the held guard's breath, and a headless fight screenshot sequence (one blow
# from wind-up to return and a held guard, frame by frame, tiled into one picture). Drawn from the
# sheet layouts and character files as they stand; the fight sequence is played by the built game.
# Usage (Debian's python3, which has cairo; after a build):
#   /usr/bin/python3 tools/charagen/review_pictures.py [--game build/default/desktop/zarvok] [--out docs/pictures]
import argparse
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen", "fighters"))

import cairo  # noqa: E402

import contact  # noqa: E402
import generate  # noqa: E402
from figure import CELL  # noqa: E402
from library import CHARACTERS, check_library, load_costume  # noqa: E402
from render import draw_cell  # noqa: E402
from tween import pose_for  # noqa: E402

SRC = os.path.join(ROOT, "assets", "fighters")
XML = os.path.join(ROOT, "assets", "xml")
STYLE = dict(CHARACTERS)
BACKGROUND = contact.BACKGROUND
AMBER = (1.0, 0.73, 0.0)

# (character key, character file, actions whose cells are shown).
CONTACT = [("karate01", "chara_karate01.xml", [100, 103, 119]), ("boxer01", "chara_box01.xml", [100, 103, 112])]
# (character key, character file, action, how): "held" rows show the guard as a held Guard shows it
# (its whole breathing cycle), the others step by step as the fight plays them.
STRIPS = [
    ("karate01", "chara_karate01.xml", 119, "play"),
    ("boxer01", "chara_box01.xml", 112, "play"),
    ("kickboxing01", "chara_kick01.xml", 112, "play"),
    ("muaythai01", "chara_muaythai01.xml", 112, "play"),
    ("hakkyokuken", "chara_hakkyokuken.xml", 115, "play"),
    ("capoeira", "chara_capoeira.xml", 112, "play"),
    ("taeqwondo", "chara_tequondo.xml", 119, "play"),
    ("karate01", "chara_karate01.xml", 100, "play"),
    ("muaythai01", "chara_muaythai01.xml", 100, "play"),
    ("karate01", "chara_karate01.xml", 103, "held"),
    ("boxer01", "chara_box01.xml", 103, "held"),
    ("muaythai01", "chara_muaythai01.xml", 103, "held"),
    ("capoeira", "chara_capoeira.xml", 103, "held"),
]
STRIP_SCALE = 0.34

# The fight sequence: Karate01 against Boxing01 in practice (the opponent stands still). The fight
# starts at frame 390; an up flick at 420-422 is the high round kick (the stance before it, then
# wind-up to return: 420-441), K held from 470 to 520 is the held guard (frames 470-505: its
# cycle and the start of the next).
FIGHT_INPUT = """420 down 400 240
421 move 400 300
422 up 400 300
470 keydown k
520 keyup k
"""
BLOW_FRAMES = range(420, 442)
GUARD_FRAMES = range(470, 506)
CROP = (150, 200, 240, 230)  # x, y (from the top), width, height of the player's part of the screen


def motion_of(xml_file, act):
    root = ET.parse(os.path.join(XML, xml_file)).getroot()
    for m in root.iter("motion"):
        if int(m.findtext("actNum")) == act:
            return m
    raise SystemExit(f"review: {xml_file} has no motion {act}")


def held_pictures(motion):
    """The pictures of a held guard, one a step (its breathing cycle)."""
    return contact._held_pictures(motion) or contact._step_pictures(motion)


class Fighter:
    def __init__(self, key):
        style = STYLE[key]
        self.library = check_library(SRC, style)
        sheets, costume = generate.sheets_of(os.path.join(SRC, "sheets"), key, style, self.library)
        self.sheets = sheets
        self.costume = load_costume(SRC, costume)
        self.cache = {}

    def name(self, picture):
        sheet, cell = picture // 100, picture % 100
        return self.sheets[sheet][1][cell] if sheet < len(self.sheets) else None

    def cell(self, picture, scale):
        name = self.name(picture)
        if (name, scale) not in self.cache:
            size = int(CELL * scale)
            pic = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
            ctx = cairo.Context(pic)
            ctx.scale(scale, scale)
            draw_cell(ctx, 0, 0, pose_for(self.library, name), self.costume)
            self.cache[(name, scale)] = pic
        return self.cache[(name, scale)]


def text(ctx, x, y, s, size=11):
    ctx.select_font_face("sans-serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    ctx.set_source_rgb(*AMBER)
    ctx.move_to(x, y)
    ctx.show_text(s)


def page(width, height, title):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(*BACKGROUND)
    ctx.paint()
    text(ctx, 8, 20, title, 16)
    return surface, ctx


def contact_sheet(out):
    """The cells of two characters' stances, idle and guard breath and one blow, at 1x."""
    rows = []
    for key, xml_file, acts in CONTACT:
        f = Fighter(key)
        seen = []
        for act in acts:
            m = motion_of(xml_file, act)
            steps = held_pictures(m) if act % 100 == 3 else contact._step_pictures(m)
            for picture, _, _ in steps:
                if picture not in seen:
                    seen.append(picture)
        rows.append((key, f, seen))
    cols = 8
    label = contact.LABEL_H
    height = 28 + sum((len(seen) + cols - 1) // cols * (CELL + label) + 24 for _, _, seen in rows)
    surface, ctx = page(cols * CELL, height, "Cells at 1x: stances, idle and guard breath, one blow")
    y = 28
    for key, f, seen in rows:
        text(ctx, 8, y + 16, key, 14)
        y += 24
        for i, picture in enumerate(seen):
            x, yy = CELL * (i % cols), y + (CELL + label) * (i // cols)
            ctx.set_source_surface(f.cell(picture, 1.0), x, yy)
            ctx.paint()
            contact._label(ctx, x, yy, CELL, CELL, f"{picture // 100}.{picture % 100:02d} {f.name(picture)}")
        y += (len(seen) + cols - 1) // cols * (CELL + label)
    surface.write_to_png(os.path.join(out, "contact_karate01_boxer01.png"))


def strips(out):
    """One row per move, one picture per match step (the blow's step framed red)."""
    cw = int(CELL * STRIP_SCALE)
    rows = []
    for key, xml_file, act, how in STRIPS:
        m = motion_of(xml_file, act)
        steps = held_pictures(m) if how == "held" else contact._step_pictures(m)
        name = m.findtext("actName") + (", held" if how == "held" else "")
        rows.append((key, m, steps, name))
    label_w = 250
    cols = max(len(s) for _, _, s, _ in rows)
    surface, ctx = page(label_w + cols * cw, 28 + len(rows) * (cw + 4),
                        "Moves step by step at 60 steps a second (blow's step framed red); guards as held")
    fighters = {}
    for row, (key, m, steps, name) in enumerate(rows):
        f = fighters.setdefault(key, Fighter(key))
        y = 28 + row * (cw + 4)
        text(ctx, 6, y + cw / 2 - 6, key)
        text(ctx, 6, y + cw / 2 + 8, name[:36])
        attack = int(m.findtext("attackIndex"))
        for col, (picture, entry, step) in enumerate(steps):
            x = label_w + col * cw
            ctx.set_source_surface(f.cell(picture, STRIP_SCALE), x, y)
            ctx.paint()
            if entry == attack and step == 0:
                ctx.set_source_rgb(0.9, 0.15, 0.1)
                ctx.set_line_width(2)
                ctx.rectangle(x + 1, y + 1, cw - 2, cw - 2)
                ctx.stroke()
    surface.write_to_png(os.path.join(out, "strips.png"))


def fight_sequence(game, out):
    """Frames of the headless game, the player's part of each, tiled: the blow, then the guard."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "input.txt")
        with open(script, "w") as f:
            f.write(FIGHT_INPUT)
        frames = list(BLOW_FRAMES) + list(GUARD_FRAMES)
        cmd = [game, "--headless", "--frames", str(frames[-1] + 1), "--fight", "--mode", "3", "--player", "1",
               "--enemy", "3", "--seed", "1700000000", "--config-dir", tmp, "--input", script]
        for n in frames:
            cmd += ["--screenshot", f"{n}:{os.path.join(tmp, f'{n}.png')}"]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x0, y0, w, h = CROP
        cols = 9
        groups = [("High round kick (Karate01, up flick), frames 420-441", list(BLOW_FRAMES)),
                  ("Guard held (K from frame 470), frames 470-505", list(GUARD_FRAMES))]
        height = 28 + sum(24 + (len(g) + cols - 1) // cols * (h + 16) for _, g in groups)
        surface, ctx = page(cols * w, height, "Headless fight, one frame a tile (60 frames a second)")
        y = 28
        for title, group in groups:
            text(ctx, 8, y + 16, title, 14)
            y += 24
            for i, n in enumerate(group):
                shot = cairo.ImageSurface.create_from_png(os.path.join(tmp, f"{n}.png"))
                x, yy = w * (i % cols), y + (h + 16) * (i // cols)
                ctx.save()
                ctx.rectangle(x, yy, w, h)
                ctx.clip()
                ctx.set_source_surface(shot, x - x0, yy - y0)
                ctx.paint()
                ctx.restore()
                text(ctx, x + 4, yy + h + 12, f"frame {n}")
            y += (len(group) + cols - 1) // cols * (h + 16)
        surface.write_to_png(os.path.join(out, "fight_sequence.png"))


def main():
    ap = argparse.ArgumentParser(description="Review pictures of the fighters for docs/pictures")
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "default", "desktop", "zarvok"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "pictures"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    contact_sheet(args.out)
    strips(args.out)
    fight_sequence(args.game, args.out)
    for name in sorted(os.listdir(args.out)):
        if name.endswith(".png"):
            print(f"{os.path.join(args.out, name)}: {os.path.getsize(os.path.join(args.out, name)) // 1024} KB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
