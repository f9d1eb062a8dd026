# Draws "octagon.png", the octagonal cage seen from the front, from the recipe assets/ring/ring.json,
# and its two wings, "octagon_left.png" and "octagon_right.png", which the fight scene hangs beside it.
# The fighters stand on the floor in front of the back fence; nothing is drawn in front of them.
# "octagon.png" is the ring the rules know (its size gives the fighters' limits), but a fighter at a
# limit reaches past its edge, so the cage is drawn wider: the floor, the fence and the front posts
# continue into the wings, and every place the rules allow stands on the floor inside the posts.
import argparse
import json
import math
import os
import random
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import (display_font, linear, new_surface, polygon, rgb, save_png,  # noqa: E402
                           text_path_centered)


def octagon(recipe):
    """The eight floor corners as (x, z) with z toward the viewer, and the projection to the picture
    (x in the ring's own columns: the wings lie below 0 and beyond its width)."""
    w, _ = recipe["size"]
    r = recipe["circumradius"]
    corners = [(w / 2 + r * math.cos(math.radians(22.5 + 45 * k)), r * math.sin(math.radians(22.5 + 45 * k)))
               for k in range(8)]
    yc, k = recipe["floor_centre_y"], recipe["depth_scale"]
    return corners, (lambda x, z: (x, yc + k * z))


def draw_arena(ctx, recipe, col):
    """The night behind the cage, across the ring and its wings (x from -wings)."""
    ring_w, h = recipe["size"]
    wings = recipe["wings"]
    w = ring_w + 2 * wings
    ctx.save()
    ctx.translate(-wings, 0)
    ctx.set_source(linear(0, 0, 0, h * 0.8, [(0, col["sky_top"]), (1, col["sky_bottom"])]))
    ctx.paint()
    # Spot lights from the roof.
    for cx in (ring_w * 0.25 + wings, ring_w * 0.5 + wings, ring_w * 0.75 + wings):
        ctx.move_to(cx - 40, 0)
        ctx.line_to(cx + 40, 0)
        ctx.line_to(cx + 260, h * 0.75)
        ctx.line_to(cx - 260, h * 0.75)
        ctx.close_path()
        ctx.set_source(linear(0, 0, 0, h * 0.75, [(0, (1, 1, 0.9, 0.10)), (1, (1, 1, 0.9, 0.0))]))
        ctx.fill()
    # The crowd: soft heads and flash lights in the dark behind the cage.
    rnd = random.Random(recipe["seed"])
    crowd = col["crowd"]
    for row in range(5):
        y = 300 + row * 26
        for _ in range(int(90 * w / ring_w)):
            x = rnd.uniform(0, w)
            r = rnd.uniform(7, 10)
            shade = 0.5 + 0.1 * row + rnd.uniform(-0.08, 0.08)
            hy = y + rnd.uniform(-6, 6)
            ctx.set_source_rgba(crowd[0] * shade, crowd[1] * shade, crowd[2] * shade, 0.85)
            ctx.arc(x, hy, r, 0, 2 * math.pi)
            ctx.fill()
            # Shoulders under the head.
            ctx.save()
            ctx.translate(x, hy + r * 2.2)
            ctx.scale(2.3 * r, 1.3 * r)
            ctx.arc(0, 0, 1, math.pi, 2 * math.pi)
            ctx.restore()
            ctx.fill()
    for _ in range(int(40 * w / ring_w)):
        x, y = rnd.uniform(0, w), rnd.uniform(290, 420)
        ctx.arc(x, y, rnd.uniform(1.0, 2.2), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 0.95, rnd.uniform(0.4, 0.9))
        ctx.fill()
    ctx.restore()


def draw_floor(ctx, recipe, col, corners, proj):
    ring_w, h = recipe["size"]
    wings = recipe["wings"]
    pts = [proj(x, z) for x, z in corners]
    yc = recipe["floor_centre_y"]
    # Apron below the floor: the padded front rim of the ring.
    front = [p for p in pts if p[1] > yc]
    left, right = min(front), max(front)
    ctx.move_to(-wings, h)
    ctx.line_to(-wings, left[1])
    for p in sorted(front):
        ctx.line_to(*p)
    ctx.line_to(ring_w + wings, right[1])
    ctx.line_to(ring_w + wings, h)
    ctx.close_path()
    ctx.set_source(linear(0, yc, 0, h, [(0, col["rim"]), (1, (0, 0, 0, 1))]))
    ctx.fill()
    # The canvas, lit from above.
    polygon(ctx, pts)
    ctx.set_source(linear(0, yc - 80, 0, yc + 80,
                          [(0, col["canvas_edge"]), (0.55, col["canvas_centre"]),
                           (1, col["canvas_edge"])]))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    # Spot light on the centre of the canvas, shadow of the fence along the back edge.
    ctx.save()
    ctx.translate(ring_w / 2, yc)
    ctx.scale(1.0, recipe["depth_scale"] * 1.3)
    spot = cairo.RadialGradient(0, 0, 0, 0, 0, 800)
    spot.add_color_stop_rgba(0, 1, 1, 0.95, 0.25)
    spot.add_color_stop_rgba(0.6, 1, 1, 0.95, 0.05)
    spot.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    ctx.set_source(spot)
    ctx.paint()
    ctx.restore()
    back_edge = min(p[1] for p in pts)
    ctx.set_source(linear(0, back_edge, 0, back_edge + 30, [(0, (0, 0, 0, 0.45)), (1, (0, 0, 0, 0))]))
    ctx.paint()
    ctx.translate(ring_w / 2, yc)
    ctx.scale(1.0, recipe["depth_scale"] * 1.6)
    display_font(ctx, 200)
    text_path_centered(ctx, recipe["logo"], 0, 0)
    ctx.set_source_rgba(*(*col["logo"][:3], 0.45))
    ctx.fill()
    ctx.restore()
    ctx.save()
    polygon(ctx, pts)
    ctx.clip()
    ctx.translate(ring_w / 2, yc)
    ctx.scale(1.0, recipe["depth_scale"] * 1.6)
    ctx.arc(0, 0, 480, 0, 2 * math.pi)
    ctx.set_line_width(10)
    ctx.set_source_rgba(*(*col["logo"][:3], 0.35))
    ctx.stroke()
    ctx.restore()
    # The padded edge where the floor meets the fence, and the red line of the front rim.
    polygon(ctx, pts)
    ctx.set_line_width(6)
    ctx.set_source_rgba(*col["rim"])
    ctx.stroke()
    ctx.move_to(*sorted(front)[0])
    for p in sorted(front)[1:]:
        ctx.line_to(*p)
    ctx.set_line_width(3)
    ctx.set_source_rgba(*col["rim_edge"])
    ctx.stroke()


def draw_mesh(ctx, x0, y0, x1, y1, height, col):
    """A chain-link panel between the floor points (x0, y0) and (x1, y1), `height` tall."""
    ctx.save()
    polygon(ctx, [(x0, y0), (x1, y1), (x1, y1 - height), (x0, y0 - height)])
    ctx.clip_preserve()
    ctx.set_source_rgba(0.02, 0.02, 0.03, 0.35)
    ctx.fill()
    ctx.set_source_rgba(*(*col["mesh"][:3], 0.38))
    ctx.set_line_width(1.2)
    step = 22
    lo, hi = min(x0, x1) - height, max(x0, x1) + height
    top = min(y0, y1) - height
    bottom = max(y0, y1)
    x = lo
    while x < hi:
        ctx.move_to(x, top)
        ctx.line_to(x + (bottom - top), bottom)
        ctx.move_to(x, bottom)
        ctx.line_to(x + (bottom - top), top)
        x += step
    ctx.stroke()
    ctx.restore()


def draw_post(ctx, x, y, height, col, width=16):
    ctx.rectangle(x - width / 2, y - height, width, height)
    ctx.set_source(linear(x - width / 2, 0, x + width / 2, 0,
                          [(0, col["post_edge"]), (0.4, col["post"]), (1, (0, 0, 0, 1))]))
    ctx.fill()
    # Red pad on the upper part of every post.
    ctx.rectangle(x - width / 2 - 2, y - height + 14, width + 4, 70)
    ctx.set_source(linear(x - width / 2, 0, x + width / 2, 0,
                          [(0, col["pad"]), (1, (0.35, 0.02, 0.02, 1))]))
    ctx.fill()


def draw_cage(ctx, recipe, col, corners, proj):
    height = recipe["post_height"]
    pts = [proj(x, z) for x, z in corners]
    # Back half: panels whose both corners lie behind the front corners (indices 3..7 and 0 wrap).
    back = [pts[i % 8] for i in range(3, 9)]  # 157.5 deg ... 382.5 deg (the right front-side corner)
    for a, b in zip(back, back[1:]):
        draw_mesh(ctx, a[0], a[1], b[0], b[1], height, col)
    # Top rail.
    ctx.move_to(back[0][0], back[0][1] - height)
    for p in back[1:]:
        ctx.line_to(p[0], p[1] - height)
    ctx.set_line_width(7)
    ctx.set_source_rgba(*col["post"])
    ctx.stroke_preserve()
    ctx.set_line_width(2)
    ctx.set_source_rgba(*col["post_edge"])
    ctx.stroke()
    # The back corners at the sides hide behind the front corner posts, drawn after the floor.
    for p in back[2:-2]:
        draw_post(ctx, p[0], p[1], height, col)


def draw_front_posts(ctx, recipe, col, corners, proj):
    """The two corner posts at the sides stand on the floor, in front of the side panels, and reach up
    to the top rail of the back corner behind them."""
    for front, back in ((3, 4), (0, 7)):
        x, y = proj(*corners[front])
        rail_top = proj(*corners[back])[1] - recipe["post_height"]
        draw_post(ctx, x, y, y - rail_top + 4, col, width=20)


def blend_sides(ctx, recipe):
    """The wings' outer columns fade out to transparency, so the cage's ends do not show as a hard
    line: the arena backdrop hung beside them (backdrop.py) shows through."""
    ring_w, h = recipe["size"]
    wings = recipe["wings"]
    width = recipe["side_fade"]
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_DEST_OUT)
    for x0, x1 in ((-wings, -wings + width), (ring_w + wings, ring_w + wings - width)):
        ctx.rectangle(min(x0, x1), 0, width, h)
        ctx.set_source(linear(x0, 0, x1, 0, [(0, (0, 0, 0, 1)), (1, (0, 0, 0, 0))]))
        ctx.fill()
    ctx.restore()


def cut(surface, x, width, height):
    """The columns x .. x + width of the surface as a picture of their own."""
    part, ctx = new_surface(width, height)
    ctx.set_source_surface(surface, -x, 0)
    ctx.set_operator(cairo.OPERATOR_SOURCE)
    ctx.paint()
    return part


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.src, "ring.json"), encoding="utf-8") as f:
        recipe = json.load(f)
    col = {k: rgb(v) for k, v in recipe["colours"].items()}
    ring_w, h = recipe["size"]
    wings = recipe["wings"]
    surface, ctx = new_surface(ring_w + 2 * wings, h)
    ctx.translate(wings, 0)
    corners, proj = octagon(recipe)
    draw_arena(ctx, recipe, col)
    draw_cage(ctx, recipe, col, corners, proj)
    draw_floor(ctx, recipe, col, corners, proj)
    draw_front_posts(ctx, recipe, col, corners, proj)
    blend_sides(ctx, recipe)
    # Each wing reaches a few columns under the ring picture's edge (the same pixels), so no seam of
    # background shows between them when the camera's zoom puts their shared edge between pixels.
    under = recipe["wing_under_ring"]
    for name, x, width in (("octagon_left.png", 0, wings + under), ("octagon.png", wings, ring_w),
                           ("octagon_right.png", wings + ring_w - under, wings + under)):
        save_png(cut(surface, x, width, h), args.out, name)


if __name__ == "__main__":
    main()
