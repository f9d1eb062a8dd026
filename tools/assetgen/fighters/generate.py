#!/usr/bin/env python3
# Draws the fighters' pictures: every sprite sheet the sheet layouts list, the twelve select-screen
# portraits and the six title pictures, from the pose libraries and costumes under --src.
# The same sources always give the same bytes (fixed order, no clock, no unseeded randomness).
import argparse
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from library import (CHARACTERS, STYLES, SourceError, alternate_costume, check_library, load_costume,  # noqa: E402
                     load_layout)
import pictures  # noqa: E402
from assetlib.manifest import mirror_sheet  # noqa: E402
from render import render_sheet  # noqa: E402


def default_layout(key, library):
    """Two sheets holding the style's poses in library order: used for a character that has no layout
    yet, so the game always finds the sheets 0 and 1 it starts from."""
    names = list(library)
    return [(f"fighters/{key}_{k}.png", (names[24 * k:24 * k + 24] + [None] * 24)[:24]) for k in (0, 1)]


def write_png(surface, out, rel):
    path = os.path.join(out, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    surface.write_to_png(tmp)
    os.replace(tmp, path)


def sheets_of(layouts, key, style, library):
    """The sheets of a character as (file, cells) and the costume they are drawn in (the layout's
    "costume", by default the character's own)."""
    path = os.path.join(layouts, key + ".json")
    if not os.path.exists(path):
        print(f"fighters: no layout {path}; writing the default sheets 0 and 1 of {key}", file=sys.stderr)
        return default_layout(key, library), key
    data, sheets = load_layout(path, library)
    if data.get("style", style) != style:
        raise SourceError(f"{path}: style \"{data['style']}\" but {key} fights in style \"{style}\"")
    costume = data.get("costume", key)
    if not isinstance(costume, str):
        raise SourceError(f"{path}: \"costume\" must be a costume name")
    return [s for s in sheets if s is not None], costume


_LIBRARY_CACHE = {}


def _sheet_task(task):
    src, out, file, cells, style, costume = task
    if style not in _LIBRARY_CACHE:
        _LIBRARY_CACHE[style] = check_library(src, style)
    write_png(render_sheet(cells, _LIBRARY_CACHE[style], costume), out, file)


def generate(src, out, layouts):
    libraries = {style: check_library(src, style) for style in STYLES}
    costumes = {}
    for key, style in CHARACTERS:
        costume = load_costume(src, key)
        if costume["style"] != style:
            raise SourceError(f"{os.path.join(src, 'costumes', key + '.json')}: style \"{costume['style']}\" "
                              f"but {key} fights in style \"{style}\"")
        costumes[key] = costume
    jobs = []
    written = {}
    for key, style in CHARACTERS:
        sheets, costume_key = sheets_of(layouts, key, style, libraries[style])
        if costume_key not in costumes:
            costumes[costume_key] = load_costume(src, costume_key)
        for file, cells in sheets:
            if file in written:
                raise SourceError(f"{layouts}: sheet file \"{file}\" is listed by both {written[file]} and {key}")
            written[file] = key
            jobs.append((file, cells, costume_key, style))
    # Each sheet is drawn twice: in the costume and in its alternate colours for mirror matches.
    tasks = []
    for file, cells, costume_key, style in jobs:
        costume = costumes[costume_key]
        tasks.append((src, out, file, cells, style, costume))
        tasks.append((src, out, mirror_sheet(file), cells, style, alternate_costume(costume)))
    # Sheets are independent files, so they are drawn side by side; the bytes do not depend on the order.
    # As many as the cores this process may run on (a CI machine may give it two), at most four.
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    workers = max(1, min(4, cores))
    if workers > 1:
        with multiprocessing.get_context("fork").Pool(workers) as pool:
            pool.map(_sheet_task, tasks, chunksize=1)
    else:
        for task in tasks:
            _sheet_task(task)
    for key, style in CHARACTERS:
        write_png(pictures.portrait(libraries[style], costumes[key]), out, f"start/select_{key}.png")
    for number, scene in enumerate(pictures.START_SCENES, start=1):
        write_png(pictures.start_picture(scene, libraries, costumes), out, f"start/start_{number:02d}.png")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True, help="the fighters' sources (poses/, costumes/, sheets/)")
    ap.add_argument("--out", help="resources folder to write into")
    ap.add_argument("--layouts", help="folder of sheet layouts (default: SRC/sheets)")
    ap.add_argument("--list-poses", metavar="STYLE", help="print the pose names of STYLE's library and stop")
    args = ap.parse_args()
    try:
        if args.list_poses:
            if args.list_poses not in STYLES:
                raise SourceError(f"unknown style \"{args.list_poses}\"; styles: {', '.join(STYLES)}")
            for name in check_library(args.src, args.list_poses):
                print(name)
            return 0
        if not args.out:
            ap.error("--out is required unless --list-poses is given")
        generate(args.src, args.out, args.layouts or os.path.join(args.src, "sheets"))
    except SourceError as e:
        print(f"fighters: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
