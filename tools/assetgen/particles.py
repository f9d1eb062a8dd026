# Makes the particle effects: copies the descriptions assets/particles/*.plist and draws the textures
# they name ("spark.png": a soft round glow, "shard.png": a small bright chip) into particles/.
import argparse
import math
import os
import shutil
import sys
import xml.etree.ElementTree as ET

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.draw import new_surface, polygon, save_png  # noqa: E402


def spark(size):
    surface, ctx = new_surface(size, size)
    c = size / 2.0
    g = cairo.RadialGradient(c, c, 0, c, c, c)
    for off, a in ((0, 1.0), (0.25, 0.9), (0.55, 0.35), (1, 0.0)):
        g.add_color_stop_rgba(off, 1, 1, 1, a)
    ctx.set_source(g)
    ctx.paint()
    return surface


def shard(size):
    surface, ctx = new_surface(size, size)
    c = size / 2.0
    pts = [(c + c * 0.9 * math.cos(a), c + c * 0.9 * math.sin(a) * 0.6)
           for a in (math.radians(d) for d in (10, 80, 170, 250, 300))]
    polygon(ctx, pts)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill_preserve()
    ctx.set_line_width(1)
    ctx.set_source_rgba(1, 1, 1, 0.5)
    ctx.stroke()
    return surface


TEXTURES = {"spark.png": lambda: spark(32), "shard.png": lambda: shard(16)}


def texture_of(plist_path):
    """The textureFileName named in a plist, or a clear error naming the file."""
    root = ET.parse(plist_path).getroot()
    items = list(root.find("dict"))
    for key, value in zip(items[::2], items[1::2]):
        if key.text == "textureFileName":
            return value.text
    sys.exit(f"particles: {plist_path}: no textureFileName")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    for name in sorted(os.listdir(args.src)):
        if not name.endswith(".plist"):
            continue
        path = os.path.join(args.src, name)
        tex = texture_of(path)
        if tex not in TEXTURES:
            sys.exit(f"particles: {path}: texture '{tex}' has no drawer (known: {', '.join(sorted(TEXTURES))})")
        os.makedirs(os.path.join(args.out, "particles"), exist_ok=True)
        shutil.copyfile(path, os.path.join(args.out, "particles", name))
    for tex, draw in sorted(TEXTURES.items()):
        save_png(draw(), args.out, "particles/" + tex)


if __name__ == "__main__":
    main()
