# Draws the board frames ("frame_black.png", "frame_yellow.png", nine-slice with a 10-pixel margin) and
# the gauge board ("gage_frame_mask.png" under the bars, "gage_frame.png" over them) from assets/ui/ui.json.
# The gauge pictures carry no text because the opponent's board is the same picture mirrored.
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import linear, new_surface, polygon, rounded_rect, save_png  # noqa: E402


def c255(v):
    return tuple(x / 255.0 for x in v)


def draw_frame(name, style, size, out):
    w, h = size
    surface, ctx = new_surface(w, h)
    rounded_rect(ctx, 1.5, 1.5, w - 3, h - 3, 8)
    ctx.set_source(linear(0, 0, 0, h, [(0, c255(style["fill_top"])), (1, c255(style["fill_bottom"]))]))
    ctx.fill_preserve()
    ctx.set_line_width(3)
    ctx.set_source_rgba(*c255(style["edge"]))
    ctx.stroke()
    # A thin inner line keeps inside the 10-pixel corner margin so the stretched centre stays plain.
    rounded_rect(ctx, 5.5, 5.5, w - 11, h - 11, 4)
    ctx.set_line_width(1)
    ctx.set_source_rgba(*c255(style["inner"]))
    ctx.stroke()
    save_png(surface, out, name)


def gauge_outline(ctx, w, h):
    """The board's silhouette: flush with the screen's corner on the left and top, bevelled at the
    inner end."""
    polygon(ctx, [(0, 0), (w, 0), (w, h - 22), (w - 22, h), (0, h)])


def window_rect(ctx, win, grow=0):
    x0, y0, x1, y1 = win
    ctx.rectangle(x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow)


def draw_mask(g, out):
    w, h = g["size"]
    surface, ctx = new_surface(w, h)
    gauge_outline(ctx, w, h)
    ctx.set_source(linear(0, 0, 0, h, [(0, c255(g["plate"])), (1, (0, 0, 0, g["plate"][3] / 255.0))]))
    ctx.fill()
    # The empty part of each bar shows as a dark track.
    for win in (g["hp_window"], g["st_window"]):
        window_rect(ctx, win)
        ctx.set_source(linear(0, win[1], 0, win[3], [(0, c255(g["track"])), (1, (0.06, 0.02, 0.02, 0.9))]))
        ctx.fill()
    save_png(surface, out, "gage_frame_mask.png")


def heart(ctx, cx, cy, s):
    ctx.move_to(cx, cy + s * 0.55)
    ctx.curve_to(cx - s * 1.1, cy - s * 0.1, cx - s * 0.55, cy - s * 0.9, cx, cy - s * 0.35)
    ctx.curve_to(cx + s * 0.55, cy - s * 0.9, cx + s * 1.1, cy - s * 0.1, cx, cy + s * 0.55)
    ctx.close_path()


def bolt(ctx, cx, cy, s):
    polygon(ctx, [(cx + 0.2 * s, cy - s), (cx - 0.55 * s, cy + 0.1 * s), (cx - 0.05 * s, cy + 0.1 * s),
                  (cx - 0.25 * s, cy + s), (cx + 0.55 * s, cy - 0.15 * s), (cx + 0.05 * s, cy - 0.15 * s)])


def draw_frame_over(g, out):
    w, h = g["size"]
    surface, ctx = new_surface(w, h)
    light, dark, accent = c255(g["metal_light"]), c255(g["metal_dark"]), c255(g["accent"])
    # Bezels around the bar windows, drawn as rings so the windows stay fully transparent.
    for win in (g["hp_window"], g["st_window"]):
        ctx.set_fill_rule(1)  # even-odd: outer ring minus window
        window_rect(ctx, win, 3)
        window_rect(ctx, win)
        ctx.set_source(linear(0, win[1] - 3, 0, win[3] + 3, [(0, light), (0.5, dark), (1, light)]))
        ctx.fill()
        window_rect(ctx, win, 3.5)
        ctx.set_line_width(1)
        ctx.set_source_rgba(0, 0, 0, 0.8)
        ctx.stroke()
        # Tick marks every quarter along the lower bezel.
        x0, _, x1, y1 = win
        for i in range(1, 4):
            x = x1 - (x1 - x0) * i / 4.0
            ctx.rectangle(x - 0.5, y1, 1, 3)
        ctx.set_source_rgba(*accent)
        ctx.fill()
    # Board edge: an amber line along the inner and lower sides (the outer sides are the screen's).
    ctx.move_to(w - 1, 0)
    ctx.line_to(w - 1, h - 22)
    ctx.line_to(w - 22, h - 1)
    ctx.line_to(0, h - 1)
    ctx.set_line_width(2)
    ctx.set_source_rgba(*accent)
    ctx.stroke()
    ctx.move_to(w - 6, 0)
    ctx.line_to(w - 6, h - 24)
    ctx.line_to(w - 24, h - 6)
    ctx.line_to(0, h - 6)
    ctx.set_line_width(1)
    ctx.set_source_rgba(*accent[:3], 0.4)
    ctx.stroke()
    # Symbols left of the bars: a heart for hit points, a bolt for stamina.
    hx0, hy0, _, hy1 = g["hp_window"]
    heart(ctx, hx0 / 2.0, (hy0 + hy1) / 2.0 + 0.5, 6.5)
    ctx.set_source_rgba(*c255(g["hp_icon"]))
    ctx.fill()
    sx0, sy0, _, sy1 = g["st_window"]
    bolt(ctx, sx0 / 2.0 + 2, (sy0 + sy1) / 2.0, 7)
    ctx.set_source_rgba(*c255(g["st_icon"]))
    ctx.fill()
    save_png(surface, out, "gage_frame.png")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.src, "ui.json"), encoding="utf-8") as f:
        recipe = json.load(f)
    for name, style in sorted(recipe["frames"].items()):
        draw_frame(name, style, recipe["frame_size"], args.out)
    draw_mask(recipe["gauge"], args.out)
    draw_frame_over(recipe["gauge"], args.out)


if __name__ == "__main__":
    main()
