# Copies the assets that are used as they are: the display font (from an installed Debian package, as
# listed in assets/fonts/fonts.json), the character files assets/xml/*.xml and the tutorial pages
# assets/tutorial/**. The xml/ and tutorial/ folders of the output mirror their sources exactly, so a
# file removed from the sources disappears from the game too.
import argparse
import filecmp
import json
import os
import shutil
import sys


def copy_if_changed(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    if os.path.exists(dst) and filecmp.cmp(src, dst, shallow=False):
        return
    tmp = dst + ".tmp"
    shutil.copyfile(src, tmp)
    os.replace(tmp, dst)


def mirror_tree(src_dir, dst_dir, accept):
    """Makes dst_dir hold exactly the accepted files of src_dir (an absent src_dir gives an empty one)."""
    wanted = set()
    if os.path.isdir(src_dir):
        for root, _, files in os.walk(src_dir):
            for name in files:
                rel = os.path.relpath(os.path.join(root, name), src_dir)
                if accept(rel):
                    wanted.add(rel)
    for rel in sorted(wanted):
        copy_if_changed(os.path.join(src_dir, rel), os.path.join(dst_dir, rel))
    if os.path.isdir(dst_dir):
        for root, _, files in os.walk(dst_dir):
            for name in files:
                rel = os.path.relpath(os.path.join(root, name), dst_dir)
                if rel not in wanted:
                    os.remove(os.path.join(dst_dir, rel))


def copy_fonts(src, out):
    with open(os.path.join(src, "fonts", "fonts.json"), encoding="utf-8") as f:
        recipe = json.load(f)
    for item in recipe["copies"]:
        if not os.path.isfile(item["from"]):
            sys.exit(f"copy_assets: {item['from']} is missing; install the Debian package "
                     f"'{item['package']}' (scripts/install-deps.sh) to make {item['to']}")
        copy_if_changed(item["from"], os.path.join(out, item["to"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True, help="the assets/ folder")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    copy_fonts(args.src, args.out)
    mirror_tree(os.path.join(args.src, "xml"), os.path.join(args.out, "xml"),
                lambda rel: rel.endswith(".xml") and os.sep not in rel)
    mirror_tree(os.path.join(args.src, "tutorial"), os.path.join(args.out, "tutorial"),
                lambda rel: not os.path.basename(rel).startswith("."))


if __name__ == "__main__":
    main()
