#!/usr/bin/env python3
# Contact sheets for reviewing the fighters' art: writes PNG overview pages into OUT_DIR — one pose
# gallery per style (every pose in each costume of the style), one page per character's sheets as
# the layouts place them at 1x, one page per character's motions step by step (the in-between
# pictures as the fight shows them, and a held guard's breath), and pages of the portraits and
# start pictures — all with labelled cells on the fight scene's dark background.
# Usage: contact.py OUT_DIR [--src assets/fighters] [--layouts DIR] [--style STYLE]
import argparse
import glob
import math
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cairo  # noqa: E402

import generate  # noqa: E402
import pictures  # noqa: E402
from figure import CELL  # noqa: E402
from library import CHARACTERS, STYLES, SourceError, check_library, load_costume  # noqa: E402
from render import draw_cell  # noqa: E402
from tween import pose_for  # noqa: E402

BACKGROUND = (31 / 255, 31 / 255, 31 / 255)
LABEL_H = 16


def _page(cols, rows, cell_w, cell_h, title):
    width, height = cols * cell_w, rows * (cell_h + LABEL_H) + 28
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(*BACKGROUND)
    ctx.paint()
    ctx.select_font_face("sans-serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(16)
    ctx.set_source_rgb(1.0, 0.73, 0.0)
    ctx.move_to(8, 20)
    ctx.show_text(title)
    return surface, ctx


def _slot(ctx, i, cols, cell_w, cell_h):
    return cell_w * (i % cols), 28 + (cell_h + LABEL_H) * (i // cols)


def _label(ctx, x, y, w, h, text):
    ctx.set_source_rgb(0.27, 0.27, 0.3)
    ctx.set_line_width(1)
    ctx.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
    ctx.stroke()
    ctx.set_font_size(11)
    ctx.set_source_rgb(1.0, 0.73, 0.0)
    ctx.move_to(x + 4, y + h + 12)
    ctx.show_text(text)


def _guides(ctx, x, y):
    """The body box (64 wide, the whole cell high) and the ground line, faintly."""
    ctx.set_source_rgba(0.5, 0.7, 1.0, 0.18)
    ctx.set_line_width(1)
    ctx.rectangle(x + CELL / 2 - 32 + 0.5, y + 0.5, 64, CELL - 1)
    ctx.move_to(x, y + CELL - 10 + 0.5)
    ctx.line_to(x + CELL, y + CELL - 10 + 0.5)
    ctx.stroke()


def style_gallery(src, style, library, keys, out):
    costumes = [(k, load_costume(src, k)) for k in keys]
    names = list(library)
    cols = 8
    per_costume_rows = math.ceil(len(names) / cols)
    scale = 0.75
    cw = int(CELL * scale)
    surface, ctx = _page(cols, per_costume_rows * len(costumes), cw, cw,
                         f"Pose gallery: {style} ({len(names)} poses; {', '.join(keys)})")
    for c, (key, costume) in enumerate(costumes):
        for i, name in enumerate(names):
            x, y = _slot(ctx, c * per_costume_rows * cols + i, cols, cw, cw)
            ctx.save()
            ctx.translate(x, y)
            ctx.scale(scale, scale)
            _guides(ctx, 0, 0)
            draw_cell(ctx, 0, 0, library[name], costume)
            ctx.restore()
            _label(ctx, x, y, cw, cw, f"{key}: {name}")
    surface.write_to_png(os.path.join(out, f"gallery_{style}.png"))


def character_sheets(src, layouts, key, style, library, out):
    sheets, costume_key = generate.sheets_of(layouts, key, style, library)
    costume = load_costume(src, costume_key)
    cells = [(file, k, name) for file, names in sheets for k, name in enumerate(names) if name is not None]
    cols, scale = 8, 1.0
    cw = int(CELL * scale)
    surface, ctx = _page(cols, max(1, math.ceil(len(cells) / cols)), cw, cw, f"Sheets of {key} ({style}), 1x")
    for i, (file, k, name) in enumerate(cells):
        x, y = _slot(ctx, i, cols, cw, cw)
        ctx.save()
        ctx.translate(x, y)
        ctx.scale(scale, scale)
        draw_cell(ctx, 0, 0, pose_for(library, name), costume)
        ctx.restore()
        sheet = os.path.splitext(os.path.basename(file))[0].rsplit("_", 1)[-1]
        _label(ctx, x, y, cw, cw, f"{sheet}.{k:02d} {name}")
    surface.write_to_png(os.path.join(out, f"sheets_{key}.png"))


STRIP_SCALE = 0.34


def _character_file(xml_dir, sheet1):
    """The character file whose sheet 1 is `sheet1`."""
    for path in sorted(glob.glob(os.path.join(xml_dir, "chara_*.xml"))):
        root = ET.parse(path).getroot()
        if any((el.text or "").strip() == sheet1 for el in root.iter("imagefile01")):
            return root
    return None


def _step_pictures(motion):
    """(picture, entry, step) of every match step of a motion as the fight shows it; a held entry
    shows three steps."""
    out = []
    for entry, item in enumerate(motion.findall("item")):
        count = int(item.findtext("count"))
        key = int(item.findtext("numInTexture"))
        text = (item.findtext("inbetweens") or "").strip()
        steps = [int(p) for p in text.split(",")] if text else []
        for k in range(2 * count + 1 if count >= 0 else 3):
            out.append((steps[k] if k < len(steps) else key, entry, k))
    return out


def _held_pictures(motion):
    """(picture, entry, step) of a stance the fight holds (the guard while Guard is held): the first
    entry's in-betweens in a loop, one a step; None when it lists no more than its own steps."""
    item = motion.find("item")
    text = (item.findtext("inbetweens") or "").strip()
    steps = [int(p) for p in text.split(",")] if text else []
    if len(steps) <= 2 * int(item.findtext("count")) + 1:
        return None
    return [(p, 0, k) for k, p in enumerate(steps)]


def motion_strips(src, layouts, xml_dir, key, style, library, out):
    """Every motion of a character step by step, as the fight plays it at 60 steps a second: one
    row per motion, the step that resolves the attack framed in red."""
    sheets, costume_key = generate.sheets_of(layouts, key, style, library)
    root = _character_file(xml_dir, sheets[1][0])
    if root is None:
        return
    costume = load_costume(src, costume_key)
    # A held guard gets a row of its own after the guard played through: its whole breath.
    motions, strips, held = [], [], []
    for m in root.iter("motion"):
        motions.append(m)
        strips.append(_step_pictures(m))
        held.append(False)
        if int(m.findtext("actNum")) % 100 == 3 and _held_pictures(m):
            motions.append(m)
            strips.append(_held_pictures(m))
            held.append(True)
    cw = int(CELL * STRIP_SCALE)
    cols = max(len(s) for s in strips)
    label_w = 200
    width, height = label_w + cols * cw, 28 + len(motions) * (cw + 4)
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(*BACKGROUND)
    ctx.paint()
    ctx.select_font_face("sans-serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(16)
    ctx.set_source_rgb(1.0, 0.73, 0.0)
    ctx.move_to(8, 20)
    ctx.show_text(f"Motions of {key}, one picture per match step (attack step framed red)")
    cache = {}
    for row, (motion, strip, is_held) in enumerate(zip(motions, strips, held)):
        y = 28 + row * (cw + 4)
        ctx.set_font_size(11)
        ctx.set_source_rgb(1.0, 0.73, 0.0)
        ctx.move_to(6, y + cw / 2)
        name = f"{motion.findtext('actNum')} {motion.findtext('actName')}"[:32]
        ctx.show_text(name + (", held" if is_held else ""))
        attack = int(motion.findtext("attackIndex"))
        for col, (picture, entry, step) in enumerate(strip):
            sheet, cell = picture // 100, picture % 100
            name = sheets[sheet][1][cell] if sheet < len(sheets) else None
            if name is None:
                continue
            if name not in cache:
                pic = cairo.ImageSurface(cairo.FORMAT_ARGB32, cw, cw)
                pctx = cairo.Context(pic)
                pctx.scale(STRIP_SCALE, STRIP_SCALE)
                draw_cell(pctx, 0, 0, pose_for(library, name), costume)
                cache[name] = pic
            x = label_w + col * cw
            ctx.set_source_surface(cache[name], x, y)
            ctx.paint()
            if entry == attack and step == 0:
                ctx.set_source_rgb(0.9, 0.15, 0.1)
                ctx.set_line_width(2)
                ctx.rectangle(x + 1, y + 1, cw - 2, cw - 2)
                ctx.stroke()
    surface.write_to_png(os.path.join(out, f"motions_{key}.png"))


def portraits_page(src, libraries, out):
    cols, scale = 6, 0.5
    w, h = int(pictures.PORTRAIT_SIZE[0] * scale), int(pictures.PORTRAIT_SIZE[1] * scale)
    surface, ctx = _page(cols, 2, w, h, "Portraits (select screen)")
    for i, (key, style) in enumerate(CHARACTERS):
        x, y = _slot(ctx, i, cols, w, h)
        pic = pictures.portrait(libraries[style], load_costume(src, key))
        ctx.save()
        ctx.translate(x, y)
        ctx.scale(scale, scale)
        ctx.set_source_surface(pic)
        ctx.paint()
        ctx.restore()
        _label(ctx, x, y, w, h, f"select_{key}")
    surface.write_to_png(os.path.join(out, "portraits.png"))


def start_page(src, libraries, out):
    costumes = {k: load_costume(src, k) for k, _ in CHARACTERS}
    cols, scale = 2, 0.5
    w, h = int(pictures.START_SIZE[0] * scale), int(pictures.START_SIZE[1] * scale)
    surface, ctx = _page(cols, 3, w, h, "Start pictures (menu column at x 612-792 shaded)")
    for i, scene in enumerate(pictures.START_SCENES):
        x, y = _slot(ctx, i, cols, w, h)
        ctx.save()
        ctx.translate(x, y)
        ctx.scale(scale, scale)
        ctx.set_source_rgba(1, 1, 1, 0.06)
        ctx.rectangle(612, 0, 180, 480)
        ctx.fill()
        ctx.set_source_surface(pictures.start_picture(scene, libraries, costumes))
        ctx.paint()
        ctx.restore()
        _label(ctx, x, y, w, h, f"start_{i + 1:02d}")
    surface.write_to_png(os.path.join(out, "start.png"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Contact sheets of the fighters' art")
    ap.add_argument("out")
    ap.add_argument("--src", default=os.path.normpath(os.path.join(here, "..", "..", "..", "assets", "fighters")))
    ap.add_argument("--layouts", help="folder of sheet layouts (default: SRC/sheets)")
    ap.add_argument("--xml", default=os.path.normpath(os.path.join(here, "..", "..", "..", "assets", "xml")),
                    help="folder of the character files whose motions the strips show")
    ap.add_argument("--style", help="only this style's gallery and characters")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    layouts = args.layouts or os.path.join(args.src, "sheets")
    try:
        libraries = {s: check_library(args.src, s) for s in STYLES}
        for style in STYLES:
            if args.style and style != args.style:
                continue
            keys = [k for k, s in CHARACTERS if s == style]
            style_gallery(args.src, style, libraries[style], keys, args.out)
            for key in keys:
                character_sheets(args.src, layouts, key, style, libraries[style], args.out)
                motion_strips(args.src, layouts, args.xml, key, style, libraries[style], args.out)
        if not args.style:
            portraits_page(args.src, libraries, args.out)
            start_page(args.src, libraries, args.out)
    except SourceError as e:
        print(f"contact: {e}", file=sys.stderr)
        return 1
    print(f"contact sheets written to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
