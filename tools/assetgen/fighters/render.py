# Rendering of fighter pictures: single cells, whole sprite sheets, portraits and start pictures.
import cairo

from figure import CELL, draw_figure

SHEET_COLS, SHEET_ROWS = 4, 6


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)
    return surface, ctx


def draw_cell(ctx, x, y, pose, costume):
    """Draws one pose into the 256 x 256 cell whose top-left corner is (x, y), clipped to it."""
    ctx.save()
    ctx.rectangle(x, y, CELL, CELL)
    ctx.clip()
    ctx.translate(x, y)
    draw_figure(ctx, pose, costume)
    ctx.restore()


def render_sheet(cells, library, costume):
    """A 1024 x 1536 sheet: cell k at (256 * (k % 4), 256 * (k // 4)); None leaves a cell empty."""
    surface, ctx = new_surface(CELL * SHEET_COLS, CELL * SHEET_ROWS)
    for k, name in enumerate(cells):
        if name is not None:
            draw_cell(ctx, CELL * (k % SHEET_COLS), CELL * (k // SHEET_COLS), library[name], costume)
    surface.flush()
    return surface


def render_cell(pose, costume):
    surface, ctx = new_surface(CELL, CELL)
    draw_cell(ctx, 0, 0, pose, costume)
    surface.flush()
    return surface
