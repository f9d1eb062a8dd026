# The larger pictures: select-screen portraits (400 x 480) and the title scene's start pictures
# (800 x 480, transparent, figures kept left of the menu column at x 612).
import cairo

from figure import CELL, draw_figure, hex_color
from render import new_surface

PORTRAIT_SIZE = (400, 480)
START_SIZE = (800, 480)

# Each start picture: (character key, pose, centre x, feet y, scale, faces left) per figure, drawn in
# order so the later figure is in front.
START_SCENES = [
    [("karate01", "round_high", 250, 452, 1.75, False), ("boxer03", "hit_head", 470, 452, 1.75, True)],
    [("muaythai01", "knee", 240, 452, 1.75, False), ("kickboxing02", "hit_body", 465, 452, 1.75, True)],
    [("capoeira", "meia_lua", 300, 452, 1.85, False)],
    [("boxer01", "straight", 250, 452, 1.75, False), ("boxer02", "lean_back", 460, 452, 1.75, True)],
    [("hakkyokuken", "stomp_punch", 235, 452, 1.7, False), ("taeqwondo", "hit_body", 470, 452, 1.7, True)],
    [("karate02", "hit_body", 230, 452, 1.75, False), ("muaythai02", "teep", 480, 452, 1.75, True)],
]


def _draw_scaled(ctx, pose, costume, cx, feet_y, scale, mirrored):
    """Draws a cell-sized figure scaled about its cell so that the cell's centre column sits at cx and
    the cell's ground line (246) at feet_y."""
    ctx.save()
    ctx.translate(cx, feet_y)
    ctx.scale(-scale if mirrored else scale, scale)
    ctx.translate(-CELL / 2, -(CELL - 10))
    draw_figure(ctx, pose, costume)
    ctx.restore()


def _accent(costume):
    for field in ("gloves", "belt", "headband", "cord"):
        if field in costume:
            return hex_color(costume[field])
    return hex_color(costume.get("bottom", {}).get("color", "#c03020"))


def portrait(library, costume):
    """The character large in its signature pose over a soft glow of its accent colour."""
    width, height = PORTRAIT_SIZE
    surface, ctx = new_surface(width, height)
    r, g, b = _accent(costume)
    glow = cairo.RadialGradient(width / 2, height * 0.45, 20, width / 2, height * 0.45, width * 0.62)
    glow.add_color_stop_rgba(0.0, r, g, b, 0.55)
    glow.add_color_stop_rgba(0.6, r * 0.5, g * 0.5, b * 0.5, 0.25)
    glow.add_color_stop_rgba(1.0, 0, 0, 0, 0.0)
    ctx.set_source(glow)
    ctx.paint()
    look = costume.get("portrait", {})
    pose = library[look.get("pose", "stance_a")]
    # Fit the figure's painted extent into the picture: as large as the pose allows up to the
    # costume's scale, centred across, standing on the bottom margin.
    x0, y0, w, h = _ink(pose, costume)
    margin = 14
    scale = min(look.get("scale", 1.9), (width - 2 * margin) / w, (height - 2 * margin) / h)
    dx, dy = look.get("offset", [0, 0])
    ctx.save()
    ctx.translate(width / 2 + dx - (x0 + w / 2) * scale, height - margin + dy - (y0 + h) * scale)
    ctx.scale(scale, scale)
    draw_figure(ctx, pose, costume)
    ctx.restore()
    surface.flush()
    return surface


def _ink(pose, costume):
    """Painted extent of a figure in cell coordinates, motion streaks included (drawn without its
    rim light, which needs a bounded surface)."""
    rec = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
    draw_figure(cairo.Context(rec), pose, costume, halo=False)
    return rec.ink_extents()


def start_picture(scene, libraries, costumes):
    from library import CHARACTERS
    styles = dict(CHARACTERS)
    width, height = START_SIZE
    surface, ctx = new_surface(width, height)
    # A floor shadow under the figures so they stand on the ring rather than float.
    xs = [fig[2] for fig in scene]
    ctx.save()
    ctx.translate(sum(xs) / len(xs), scene[0][3] - 4)
    ctx.scale(max(xs) - min(xs) + 260, 40)
    shadow = cairo.RadialGradient(0, 0, 0, 0, 0, 0.5)
    shadow.add_color_stop_rgba(0, 0, 0, 0, 0.55)
    shadow.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(shadow)
    ctx.arc(0, 0, 0.5, 0, 6.2832)
    ctx.fill()
    ctx.restore()
    for key, pose_name, cx, feet_y, scale, mirrored in scene:
        pose = libraries[styles[key]][pose_name]
        _draw_scaled(ctx, pose, costumes[key], cx, feet_y, scale, mirrored)
    surface.flush()
    return surface
