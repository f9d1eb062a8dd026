# Draws the knock-out banners effects/down_KEY.png (800 x 600) from assets/effects/banners.json: the
# upper 800 x 300 band shows the plain knock-out, the lower band the heavier impact knock-out with rays
# and sparks, both in the character's accent colour over a translucent dark stripe.
import argparse
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import display_font, linear, new_surface, polygon, rgb, save_png, text_path_centered  # noqa: E402

BAND = 300


def stripe(ctx, top, w, accent, slant):
    """A dark translucent slanted stripe across the band, edged in the accent colour."""
    y0, y1 = top + 60, top + BAND - 60
    polygon(ctx, [(0, y0 + slant), (w, y0 - slant), (w, y1 - slant), (0, y1 + slant)])
    ctx.set_source(linear(0, y0, 0, y1, [(0, (0, 0, 0, 0.55)), (0.5, (0.05, 0.05, 0.06, 0.8)),
                                          (1, (0, 0, 0, 0.55))]))
    ctx.fill()
    for y, s in ((y0, slant), (y1, slant)):
        ctx.move_to(0, y + s)
        ctx.line_to(w, y - s)
        ctx.set_line_width(4)
        ctx.set_source_rgba(*accent[:3], 0.9)
        ctx.stroke()


def lettering(ctx, text, cx, cy, size, accent, glow, skew=-0.22):
    """Heavy italic lettering: black outline, accent outline, light-to-accent gradient fill."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.transform(cairo_skew(skew))
    display_font(ctx, size)
    text_path_centered(ctx, text, 0, 0)
    path = ctx.copy_path()
    ctx.set_line_join(1)  # round
    ctx.set_line_width(size * 0.16)
    ctx.set_source_rgba(0, 0, 0, 0.95)
    ctx.stroke()
    ctx.append_path(path)
    ctx.set_line_width(size * 0.07)
    ctx.set_source_rgba(*accent)
    ctx.stroke()
    ctx.append_path(path)
    ctx.set_source(linear(0, -size * 0.45, 0, size * 0.45,
                          [(0, (1, 1, 1, 1)), (0.45, glow), (0.55, accent), (1, (accent[0] * 0.5, accent[1] * 0.5,
                                                                                  accent[2] * 0.5, 1))]))
    ctx.fill()
    ctx.restore()


def cairo_skew(k):
    import cairo
    return cairo.Matrix(1, 0, k, 1, 0, 0)


def rays(ctx, cx, cy, count, length, colour, rnd):
    for i in range(count):
        a = 2 * math.pi * i / count + rnd.uniform(-0.05, 0.05)
        spread = rnd.uniform(0.015, 0.04)
        r = length * rnd.uniform(0.6, 1.0)
        polygon(ctx, [(cx, cy), (cx + r * math.cos(a - spread), cy + r * 0.45 * math.sin(a - spread)),
                      (cx + r * math.cos(a + spread), cy + r * 0.45 * math.sin(a + spread))])
        ctx.set_source_rgba(*colour[:3], rnd.uniform(0.25, 0.6))
        ctx.fill()


def sparks(ctx, cx, cy, count, spread, colour, rnd):
    for _ in range(count):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(0.3, 1.0) * spread
        x, y = cx + d * math.cos(a), cy + d * 0.42 * math.sin(a)
        length = rnd.uniform(8, 26)
        ctx.move_to(x, y)
        ctx.line_to(x + length * math.cos(a), y + length * 0.42 * math.sin(a))
        ctx.set_line_width(rnd.uniform(1.5, 3.5))
        ctx.set_source_rgba(*colour[:3], rnd.uniform(0.6, 1.0))
        ctx.stroke()


def draw_banner(key, style, recipe, out):
    w, h = recipe["size"]
    accent, glow = rgb(style["accent"]), rgb(style["glow"])
    rnd = random.Random(style["seed"])
    surface, ctx = new_surface(w, h)
    # Upper band: the knock-out.
    stripe(ctx, 0, w, accent, 10)
    lettering(ctx, recipe["upper_text"], w / 2, BAND / 2, 150, accent, glow)
    # Lower band: the impact knock-out, with rays and sparks bursting from behind the letters.
    ctx.save()
    ctx.rectangle(0, BAND, w, BAND)
    ctx.clip()
    cy = BAND + BAND / 2
    rays(ctx, w / 2, cy, 36, 520, glow, rnd)
    stripe(ctx, BAND, w, accent, -14)
    sparks(ctx, w / 2, cy, 70, 420, glow, rnd)
    top, bottom = recipe["lower_text"]
    lettering(ctx, top, w / 2, cy - 58, 72, accent, glow, skew=-0.3)
    lettering(ctx, bottom, w / 2, cy + 40, 132, accent, glow, skew=-0.3)
    ctx.restore()
    save_png(surface, out, f"effects/down_{key}.png")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--only", nargs="+", metavar="KEY", help="draw only these characters' banners (quick checks)")
    args = ap.parse_args()
    with open(os.path.join(args.src, "banners.json"), encoding="utf-8") as f:
        recipe = json.load(f)
    unknown = set(args.only or []) - set(recipe["characters"])
    if unknown:
        sys.exit(f"banners: no recipe for {', '.join(sorted(unknown))}")
    for key, style in sorted(recipe["characters"].items()):
        if args.only is None or key in args.only:
            draw_banner(key, style, recipe, args.out)


if __name__ == "__main__":
    main()
