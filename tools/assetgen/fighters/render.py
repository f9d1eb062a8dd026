# Rendering of fighter pictures: single cells and whole sprite sheets. Every figure is kept inside
# its cell with a margin, and a sheet ends with its last used row of cells.
import math

import cairo

from figure import CELL, GROUND_GAP, draw_figure
from tween import pose_for

SHEET_COLS, SHEET_ROWS = 4, 6
# Pixels of the cell's outer ring that stay transparent: the game shows a cell whole, so a glove or
# foot drawn up to the border would end in a straight cut.
CELL_MARGIN = 3
# The rim light and anti-aliasing reach this far beyond the figure's recorded shapes.
RIM_REACH = 3.5


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)
    return surface, ctx


# A figure that would reach past the margin is first moved back by up to this many pixels across
# (a reaching blow leans a little further back in its cell), and only then scaled.
MAX_SHIFT_X = 10


def fit_cell(pose, costume):
    """(dx, dy, scale) that keep everything the pose paints CELL_MARGIN pixels inside the cell: a
    shift up or down (a pose placed below the ground line, a leap above the top), a shift across of
    at most MAX_SHIFT_X, then a scale of at most 1 about the figure's standing point (the cell's
    centre column on the ground line)."""
    rec = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
    draw_figure(cairo.Context(rec), pose, costume, halo=False)
    x, y, w, h = rec.ink_extents()
    if w <= 0 or h <= 0:
        return 0.0, 0.0, 1.0
    lo, hi = CELL_MARGIN + RIM_REACH, CELL - CELL_MARGIN - RIM_REACH
    if pose.get("ground", "feet") != "none":
        # The floor shadow under a grounded figure reaches a few pixels below the ground line.
        bottom = max(y + h, CELL - GROUND_GAP + 6.5 - RIM_REACH)
        h = bottom - y
    dy = 0.0
    if y + h > hi:
        dy = max(hi - (y + h), min(0.0, lo - y))
    elif y < lo:
        dy = min(lo - y, max(0.0, hi - (y + h)))
    dx = 0.0
    if x + w > hi:
        dx = max(hi - (x + w), -MAX_SHIFT_X, min(0.0, lo - x))
    elif x < lo:
        dx = min(lo - x, MAX_SHIFT_X, max(0.0, hi - (x + w)))
    x, y = x + dx, y + dy
    ax, ay = CELL / 2, CELL - GROUND_GAP
    scale = 1.0
    # (distance from the anchor to the ink's edge, room from the anchor to the margin) per side.
    for reach, room in ((x + w - ax, hi - ax), (ax - x, ax - lo), (ay - y, ay - lo), (y + h - ay, hi - ay)):
        if reach > room > 0:
            scale = min(scale, room / reach)
    # Rounded to fixed steps so the same pose always gets the same placement, whatever the
    # floating-point noise of the extents.
    return round(dx * 4) / 4, round(dy * 4) / 4, math.floor(scale * 256) / 256


def draw_cell(ctx, x, y, pose, costume):
    """Draws one pose into the 256 x 256 cell whose top-left corner is (x, y), clipped to it, placed
    or scaled down so that it keeps clear of the cell's border."""
    dx, dy, scale = fit_cell(pose, costume)
    ctx.save()
    ctx.rectangle(x, y, CELL, CELL)
    ctx.clip()
    ctx.translate(x + dx, y + dy)
    if scale < 1.0:
        ax, ay = CELL / 2, CELL - GROUND_GAP
        ctx.translate(ax, ay)
        ctx.scale(scale, scale)
        ctx.translate(-ax, -ay)
    draw_figure(ctx, pose, costume)
    ctx.restore()


def sheet_rows(cells):
    """Rows of cells a sheet needs: up to its last used cell (at least one)."""
    used = [k for k, name in enumerate(cells) if name is not None]
    return max(1, (used[-1] // SHEET_COLS + 1) if used else 1)


def render_sheet(cells, library, costume):
    """A sheet 1024 wide: cell k at (256 * (k % 4), 256 * (k // 4)); None leaves a cell empty. The
    sheet is as high as its rows of cells up to the last used one, so no memory goes to empty rows."""
    surface, ctx = new_surface(CELL * SHEET_COLS, CELL * sheet_rows(cells))
    for k, name in enumerate(cells):
        if name is not None:
            draw_cell(ctx, CELL * (k % SHEET_COLS), CELL * (k // SHEET_COLS), pose_for(library, name), costume)
    surface.flush()
    return surface


def render_cell(pose, costume):
    surface, ctx = new_surface(CELL, CELL)
    draw_cell(ctx, 0, 0, pose, costume)
    surface.flush()
    return surface
