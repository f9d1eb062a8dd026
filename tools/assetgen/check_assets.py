# Checks the generated resources folder: every fixed asset of the given generator groups exists (pictures
# with the size the game assumes); everything the character files name exists: sprite sheets (when the
# fighters' pictures are generated), knock-out banners, sounds and hit sounds; the texture of every
# particle description and every local file a tutorial page links to exist.
# Exits 1 with one line per problem.
import argparse
import glob
import html.parser
import os
import struct
import sys
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.manifest import GROUPS, SHEET_WIDTH, mirror_sheet, sheet_size_ok  # noqa: E402


def png_size(path):
    """(width, height) from a PNG header, or None when the file is not a PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_file(res, rel, size, why, problems):
    path = os.path.join(res, rel)
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        problems.append(f"missing {rel} ({why})")
        return
    if size == "sheet":
        got = png_size(path)
        if not got or not sheet_size_ok(got):
            problems.append(f"{rel} is {got[0]} x {got[1]}, a sprite sheet is {SHEET_WIDTH} wide and 256 to 1536 "
                            f"high in whole cells ({why})" if got else f"{rel} is not a PNG picture ({why})")
    elif size is not None:
        got = png_size(path)
        if got != tuple(size):
            problems.append(f"{rel} is {got[0]} x {got[1]}, the game needs {size[0]} x {size[1]} ({why})"
                            if got else f"{rel} is not a PNG picture ({why})")


def character_references(xml_path, with_sheets):
    """(name, size, element) for every asset a character file names; a parse error is a problem."""
    root = ET.parse(xml_path).getroot()
    refs = []
    for el in root.iter():
        text = (el.text or "").strip()
        if not text:
            continue
        if el.tag.startswith("imagefile") and text != "none" and with_sheets:
            refs.append((text, "sheet", el.tag))
            refs.append((mirror_sheet(text), "sheet", el.tag + " (mirror-match colours)"))
        elif el.tag == "imagedowneffect":
            refs.append((text, (800, 600), el.tag))
        elif el.tag in ("sound", "hitsound"):
            refs.append((text, None, el.tag))
    return refs


def particle_textures(res, problems):
    for plist in sorted(glob.glob(os.path.join(res, "particles", "*.plist"))):
        rel = os.path.relpath(plist, res)
        try:
            items = list(ET.parse(plist).getroot().find("dict"))
        except (ET.ParseError, TypeError) as e:
            problems.append(f"{rel}: not a readable property list: {e}")
            continue
        names = [v.text for k, v in zip(items[::2], items[1::2]) if k.text == "textureFileName"]
        if not names:
            problems.append(f"{rel}: names no textureFileName")
        for name in names:
            check_file(res, os.path.join("particles", name or ""), None, f"texture of {rel}", problems)


class LinkCollector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key in ("src", "href") and value:
                self.links.append(value)


# Folders written by the fighters' picture generator; links into them count only when it runs.
FIGHTER_FOLDERS = ("start", "fighters")


def tutorial_links(res, with_fighters, problems):
    """Every local picture, page, style sheet or script a tutorial page refers to must be there."""
    for page in sorted(glob.glob(os.path.join(res, "tutorial", "**", "*.htm*"), recursive=True)):
        collector = LinkCollector()
        with open(page, encoding="utf-8", errors="replace") as f:
            collector.feed(f.read())
        for link in collector.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc or not parts.path:
                continue  # web address, mail, script or an anchor on the same page
            target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
            if not with_fighters and os.path.relpath(target, res).split(os.sep)[0] in FIGHTER_FOLDERS:
                continue
            if not os.path.isfile(target):
                problems.append(f"{os.path.relpath(page, res)} links to '{link}', which is missing")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--res", required=True, help="the generated resources folder")
    ap.add_argument("--xml", required=True, help="folder of the character files")
    ap.add_argument("--groups", required=True, help="comma-separated generator groups to check")
    ap.add_argument("--require-fighters", action="store_true",
                    help="also require the fighters' pictures (portraits, start pictures, sheets)")
    args = ap.parse_args()
    problems = []
    groups = [g for g in args.groups.split(",") if g]
    if args.require_fighters:
        groups.append("fighters")
    for group in groups:
        for rel, size in sorted(GROUPS[group].items()):
            check_file(args.res, rel, size, f"made by the '{group}' generators", problems)
    seen = set()
    for xml_path in sorted(glob.glob(os.path.join(args.xml, "*.xml"))):
        try:
            refs = character_references(xml_path, args.require_fighters)
        except ET.ParseError as e:
            problems.append(f"{xml_path}: cannot read: {e}")
            continue
        for rel, size, tag in refs:
            if (rel, xml_path) not in seen:
                seen.add((rel, xml_path))
                check_file(args.res, rel, size, f"named by <{tag}> in {os.path.basename(xml_path)}", problems)
    particle_textures(args.res, problems)
    tutorial_links(args.res, args.require_fighters, problems)
    if problems:
        for p in problems:
            print(f"check_assets: {p}", file=sys.stderr)
        print(f"check_assets: {len(problems)} problem(s) in {args.res}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
