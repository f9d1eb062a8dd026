# Draws the desktop icon "zarvok.png": the octagonal cage seen from above with the game's initial.
# Not loaded by the game; the install step puts it where desktops look for application icons.
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import (display_font, linear, new_surface, polygon, rgb, save_png,  # noqa: E402
                           text_path_centered)

SIZE = 256


def octagon_points(cx, cy, r):
    return [(cx + r * math.cos(math.radians(22.5 + 45 * k)), cy + r * math.sin(math.radians(22.5 + 45 * k)))
            for k in range(8)]


def draw(ctx):
    c = SIZE / 2
    # Padded rim, canvas and fence line.
    polygon(ctx, octagon_points(c, c, 124))
    ctx.set_source(linear(0, 0, 0, SIZE, [(0, rgb("#3a3f4a")), (1, rgb("#14161b"))]))
    ctx.fill()
    polygon(ctx, octagon_points(c, c, 106))
    ctx.set_source(linear(0, 0, 0, SIZE, [(0, rgb("#d8d2c0")), (1, rgb("#a89f88"))]))
    ctx.fill()
    polygon(ctx, octagon_points(c, c, 112))
    ctx.set_line_width(6)
    ctx.set_source_rgba(*rgb("#c8102e"))
    ctx.stroke()
    # The initial, with a dark outline so it reads on any panel colour.
    display_font(ctx, 150, italic=True)
    text_path_centered(ctx, "Z", c, c + 4)
    ctx.set_line_width(10)
    ctx.set_source_rgba(*rgb("#14161b"))
    ctx.stroke_preserve()
    ctx.set_source(linear(0, 60, 0, 200, [(0, rgb("#ffe14a")), (1, rgb("#f08a00"))]))
    ctx.fill()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", required=True, help="folder that receives zarvok.png")
    args = ap.parse_args()
    surface, ctx = new_surface(SIZE, SIZE)
    draw(ctx)
    save_png(surface, args.out, "zarvok.png")


if __name__ == "__main__":
    main()
