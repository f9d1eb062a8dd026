# Cairo helpers shared by the picture generators: output paths, PNG writing, shapes and the display font.
import math
import os

import cairo

# The heavy display face of the game, as fontconfig names it (fonts-lato).
DISPLAY_FACE = "Lato Black"


def out_file(root, rel):
    """Returns root/rel, creating its folder."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)
    return surface, ctx


def save_png(surface, root, rel):
    """Writes the surface as root/rel. Cairo's PNG writer adds no time stamp, so equal pictures give
    equal bytes."""
    surface.flush()
    path = out_file(root, rel)
    tmp = path + ".tmp"
    surface.write_to_png(tmp)
    os.replace(tmp, path)


def rgb(hex_or_tuple, alpha=1.0):
    """(r, g, b, a) in 0..1 from '#rrggbb' or a 0..255 tuple."""
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        vals = [int(h[i:i + 2], 16) for i in (0, 2, 4)]
    else:
        vals = list(hex_or_tuple)
    return (vals[0] / 255.0, vals[1] / 255.0, vals[2] / 255.0, alpha)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def polygon(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def linear(x0, y0, x1, y1, stops):
    """A linear gradient from a list of (offset, (r, g, b, a))."""
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *c)
    return g


def display_font(ctx, size, italic=False):
    slant = cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL
    ctx.select_font_face(DISPLAY_FACE, slant, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_NONE)
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(opts)


def text_path_centered(ctx, text, cx, cy):
    """Adds the outline of `text` to the path, centred on (cx, cy) by its ink box."""
    xb, yb, w, h, _, _ = ctx.text_extents(text)
    ctx.move_to(cx - w / 2 - xb, cy - h / 2 - yb)
    ctx.text_path(text)
