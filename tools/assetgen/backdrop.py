# Draws "arena_left.png" and "arena_right.png", the arena that continues beyond the two sides of the
# ring picture (dark crowd, steel posts, the barrier and the floor around the cage), from the recipe
# assets/backdrop/backdrop.json in the ring's palette (assets/ring/ring.json). The fight scene hangs
# them beside the ring, so the camera never shows an empty screen when the fighters stand near a side.
import argparse
import json
import math
import os
import random
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import linear, new_surface, rgb, save_png  # noqa: E402


def draw_sky(ctx, w, h, col, light_x):
    """The same night sky as the ring's, and one spot light from the roof."""
    ctx.set_source(linear(0, 0, 0, h * 0.8, [(0, col["sky_top"]), (1, col["sky_bottom"])]))
    ctx.paint()
    ctx.move_to(light_x - 36, 0)
    ctx.line_to(light_x + 36, 0)
    ctx.line_to(light_x + 230, h * 0.72)
    ctx.line_to(light_x - 230, h * 0.72)
    ctx.close_path()
    ctx.set_source(linear(0, 0, 0, h * 0.72, [(0, (1, 1, 0.9, 0.07)), (1, (1, 1, 0.9, 0.0))]))
    ctx.fill()


def draw_person(ctx, x, y, r, colour):
    """A head and shoulders in silhouette."""
    ctx.set_source_rgba(*colour)
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.fill()
    ctx.save()
    ctx.translate(x, y + r * 2.2)
    ctx.scale(2.3 * r, 1.3 * r)
    ctx.arc(0, 0, 1, math.pi, 2 * math.pi)
    ctx.restore()
    ctx.fill()


def draw_crowd(ctx, recipe, col, rnd, w):
    crowd = col["crowd"]
    for y, radius, shade in recipe["crowd_rows"]:
        for _ in range(int(w / 18)):
            s = shade + rnd.uniform(-0.08, 0.08)
            draw_person(ctx, rnd.uniform(-10, w + 10), y + rnd.uniform(-6, 6), radius * rnd.uniform(0.8, 1.1),
                        (crowd[0] * s, crowd[1] * s, crowd[2] * s, 0.85))
    for _ in range(int(w / 15)):
        ctx.arc(rnd.uniform(0, w), rnd.uniform(290, 420), rnd.uniform(1.0, 2.2), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 0.95, rnd.uniform(0.4, 0.9))
        ctx.fill()


def draw_tower(ctx, x, top, bottom, width, col):
    """A steel post of the lighting rig: a dark column lit on one edge, with cross braces."""
    ctx.rectangle(x - width / 2, top, width, bottom - top)
    ctx.set_source(linear(x - width / 2, 0, x + width / 2, 0,
                          [(0, col["post_edge"]), (0.35, col["post"]), (1, (0, 0, 0, 1))]))
    ctx.fill()
    ctx.set_source_rgba(*(*col["post_edge"][:3], 0.6))
    ctx.set_line_width(1.5)
    y = top
    while y + width < bottom:
        ctx.move_to(x - width / 2 + 3, y)
        ctx.line_to(x + width / 2 - 3, y + width)
        ctx.move_to(x + width / 2 - 3, y)
        ctx.line_to(x - width / 2 + 3, y + width)
        y += width
    ctx.stroke()
    ctx.rectangle(x - width / 2 - 3, bottom - 10, width + 6, 10)
    ctx.set_source_rgba(*col["post"])
    ctx.fill()


def draw_barrier(ctx, recipe, col, w):
    """The low padded wall around the cage, with its posts and rail, in front of the crowd."""
    top, bottom = recipe["barrier"]["top"], recipe["barrier"]["bottom"]
    ctx.rectangle(0, top, w, bottom - top)
    ctx.set_source(linear(0, top, 0, bottom, [(0, col["post_edge"]), (0.25, col["rim"]), (1, (0, 0, 0, 1))]))
    ctx.fill()
    ctx.rectangle(0, top + 12, w, 5)
    ctx.set_source_rgba(*col["pad"])
    ctx.fill()
    x = recipe["rail_posts_every"] / 2
    while x < w:
        ctx.rectangle(x - 4, top - 26, 8, 26)
        ctx.set_source(linear(x - 4, 0, x + 4, 0, [(0, col["post_edge"]), (1, col["post"])]))
        ctx.fill()
        x += recipe["rail_posts_every"]
    ctx.rectangle(0, top - 28, w, 4)
    ctx.set_source_rgba(*col["post_edge"])
    ctx.fill()


def draw_floor(ctx, recipe, col, w, h):
    top = recipe["floor"]["top"]
    floor = rgb(recipe["floor"]["colour"])
    ctx.rectangle(0, top, w, h - top)
    ctx.set_source(linear(0, top, 0, h, [(0, floor), (1, (0, 0, 0, 1))]))
    ctx.fill()
    # The light of the ring on the floor beside it.
    ctx.rectangle(0, top, w, 8)
    ctx.set_source(linear(0, top, 0, top + 8, [(0, (1, 1, 0.95, 0.06)), (1, (1, 1, 0.95, 0))]))
    ctx.fill()


def draw_near_crowd(ctx, recipe, rnd, w):
    """The front row, seated by the barrier: larger and darker, over the wall's lower half."""
    near = recipe["near_crowd"]
    for row in range(near["rows"]):
        y = near["top"] + row * 30
        for _ in range(int(w / 34)):
            s = near["shade"] - 0.1 * row + rnd.uniform(-0.05, 0.05)
            draw_person(ctx, rnd.uniform(-10, w + 10), y + rnd.uniform(-4, 4),
                        near["radius"] * rnd.uniform(0.85, 1.1), (0.09 * s, 0.09 * s, 0.11 * s, 1.0))


def draw_side(recipe, col, rnd, towers):
    w, h = recipe["size"]
    surface, ctx = new_surface(w, h)
    draw_sky(ctx, w, h, col, light_x=w * 0.45)
    draw_crowd(ctx, recipe, col, rnd, w)
    for x in towers:
        draw_tower(ctx, x, 40, recipe["barrier"]["top"], recipe["tower_width"], col)
    draw_barrier(ctx, recipe, col, w)
    draw_floor(ctx, recipe, col, w, h)
    draw_near_crowd(ctx, recipe, rnd, w)
    return surface


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True, help="the folder of backdrop.json")
    ap.add_argument("--ring", required=True, help="the folder of ring.json, whose palette is used")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.src, "backdrop.json"), encoding="utf-8") as f:
        recipe = json.load(f)
    with open(os.path.join(args.ring, "ring.json"), encoding="utf-8") as f:
        col = {k: rgb(v) for k, v in json.load(f)["colours"].items()}
    w = recipe["size"][0]
    rnd = random.Random(recipe["seed"])
    # The right side is the left one's mirror image in layout (towers away from the ring), with a
    # crowd of its own.
    save_png(draw_side(recipe, col, rnd, recipe["towers"]), args.out, "arena_left.png")
    save_png(draw_side(recipe, col, rnd, [w - x for x in recipe["towers"]]), args.out, "arena_right.png")


if __name__ == "__main__":
    main()
