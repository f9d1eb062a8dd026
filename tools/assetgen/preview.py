# Composes a preview of the fight screen (800 x 480) from the generated assets, to judge them together:
# the ring at the bottom, the two fighters in their stance (when their sheets exist), both gauge boards
# with bars, the clock and name boards, message boards and the buttons. Usage: preview.py --res RESOURCES --out preview.png [--scale 0.8]
import argparse
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import display_font  # noqa: E402

W, H = 800, 480


def picture(res, name):
    return cairo.ImageSurface.create_from_png(os.path.join(res, name))


def nine_slice(ctx, pic, x, y, w, h, m=10):
    """Draws `pic` stretched to w x h at the top-left (x, y), corners kept at m pixels."""
    pw, ph = pic.get_width(), pic.get_height()
    xs = [(0, m, 0, m), (m, pw - m, m, w - m), (pw - m, pw, w - m, w)]
    ys = [(0, m, 0, m), (m, ph - m, m, h - m), (ph - m, ph, h - m, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            ctx.save()
            ctx.rectangle(x + dx0, y + dy0, dx1 - dx0, dy1 - dy0)
            ctx.clip()
            ctx.translate(x + dx0, y + dy0)
            ctx.scale((dx1 - dx0) / (sx1 - sx0), (dy1 - dy0) / (sy1 - sy0))
            ctx.set_source_surface(pic, -sx0, -sy0)
            ctx.paint()
            ctx.restore()


def board(ctx, res, frame, x, y, w, h, text, colour, size=28):
    """A message board with its lower-left corner at (x, y) in y-up screen units."""
    top = H - y - h
    nine_slice(ctx, picture(res, frame), x, top, w, h)
    display_font(ctx, size)
    xb, yb, tw, th, _, _ = ctx.text_extents(text)
    ctx.move_to(x + w / 2 - tw / 2 - xb, top + h / 2 - th / 2 - yb)
    ctx.set_source_rgb(*[c / 255.0 for c in colour])
    ctx.show_text(text)


def gauge(ctx, res, opponent, hp, hp_limit, st, st_limit):
    """A gauge board as the fight scene builds it: the pictures mirrored for the opponent, the bars
    not (the player's end at x = 319 of the board, the opponent's start at x = Mw - 318)."""
    mask, frame = picture(res, "gage_frame_mask.png"), picture(res, "gage_frame.png")
    mw, mh = mask.get_width(), mask.get_height()
    left = W - mw if opponent else 0
    for pic in (mask, None, frame):
        ctx.save()
        ctx.translate(left, 0)
        if pic is None:
            for frac, full, cy, colour in ((hp_limit, 301, mh - 22, (173, 188, 0)), (hp, 301, mh - 22, (255, 120, 0)),
                                           (st_limit, 280, mh - 47, (173, 188, 0)), (st, 280, mh - 47, (255, 60, 0))):
                length = int(full * frac)
                x0 = mw - 318 if opponent else 319 - length
                ctx.rectangle(x0, mh - cy - 6.5, length, 13)
                ctx.set_source_rgb(*[c / 255.0 for c in colour])
                ctx.fill()
        else:
            if opponent:
                ctx.translate(mw, 0)
                ctx.scale(-1, 1)
            ctx.set_source_surface(pic, 0, 0)
            ctx.paint()
        ctx.restore()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--res", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--mid", type=float, help="the fighters' midpoint in ring units (default: the ring's centre)")
    ap.add_argument("--player", default="karate01", help="character key of the fighter on the left")
    ap.add_argument("--opponent", default="boxer01", help="character key of the fighter on the right")
    args = ap.parse_args()
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(31 / 255.0, 31 / 255.0, 31 / 255.0)
    ctx.paint()
    ring = picture(args.res, "octagon.png")
    rw, rh = ring.get_width(), ring.get_height()
    s = args.scale
    mid = rw / 2 if args.mid is None else args.mid
    # Ring point `mid` on the screen's centre line, bottom edge on the screen's bottom.
    ctx.save()
    ctx.translate(W / 2 - s * mid, H - s * rh)
    ctx.scale(s, s)
    ctx.set_source_surface(ring, 0, 0)
    ctx.paint()
    # The cage's ends, beside the ring as the fight scene hangs them.
    for name, left_side in (("octagon_left.png", True), ("octagon_right.png", False)):
        path = os.path.join(args.res, name)
        if os.path.isfile(path):
            wing = cairo.ImageSurface.create_from_png(path)
            under = 2  # columns of each wing under the ring's edge
            ctx.set_source_surface(wing, under - wing.get_width() if left_side else rw - under, 0)
            ctx.paint()
    # Fighters: the first cell of sheet 1 (their stance), 256 x 256 centred at ring y = Rh/3 (from
    # the bottom), x = mid -+ 200, the opponent mirrored; outlines and the expected feet line on top.
    for fx, key, mirrored in ((mid - 200, args.player, False), (mid + 200, args.opponent, True)):
        cy = rh - rh / 3
        sheet = os.path.join(args.res, "fighters", f"{key}_1.png")
        if os.path.isfile(sheet):
            ctx.save()
            ctx.translate(fx, cy)
            if mirrored:
                ctx.scale(-1, 1)
            ctx.rectangle(-128, -128, 256, 256)
            ctx.clip()
            ctx.set_source_surface(cairo.ImageSurface.create_from_png(sheet), -128, -128)
            ctx.paint()
            ctx.restore()
        ctx.rectangle(fx - 128, cy - 128, 256, 256)
        ctx.set_source_rgba(0.3, 0.8, 1.0, 0.35)
        ctx.set_line_width(2)
        ctx.stroke()
        ctx.move_to(fx - 60, cy + 118)
        ctx.line_to(fx + 60, cy + 118)
        ctx.set_source_rgba(1, 0.2, 1, 1)
        ctx.stroke()
    ctx.restore()
    gauge(ctx, args.res, False, 0.55, 0.8, 0.7, 0.9)
    gauge(ctx, args.res, True, 0.9, 1.0, 0.4, 0.6)
    board(ctx, args.res, "frame_yellow.png", 310, 360, 180, 60, "01:23.456", (15, 15, 15))
    board(ctx, args.res, "frame_yellow.png", 0, 340, 270, 60, args.player.capitalize(), (15, 15, 15))
    board(ctx, args.res, "frame_yellow.png", 530, 340, 270, 60, args.opponent.capitalize(), (15, 15, 15))
    board(ctx, args.res, "frame_black.png", 200, 120, 400, 60, "K.O. You Win.", (255, 185, 0))
    board(ctx, args.res, "frame_black.png", 10, 192, 180, 60, "Counter!!", (255, 185, 0))
    for i, label in enumerate(("Pause", "Switch", "Guard")):
        board(ctx, args.res, "frame_black.png", 800 - 80 * (3 - i), 0, 80, 80, label, (255, 185, 0), 20)
    surface.write_to_png(args.out)


if __name__ == "__main__":
    main()
