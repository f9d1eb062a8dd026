#!/usr/bin/env python3
# Prints the rules' side of every motion of the character files, one line per motion: every field
# but the pictures, and each frame entry's count and ctrlable. The pictures a frame shows may change
# (in-between cells, sheet layouts); these lines must not, or the fight plays differently.
# tests/content compares the loaded character files against the saved copy of this output:
#   /usr/bin/python3 tools/charagen/timing.py > tests/content/fixtures/motion_timing.txt
import glob
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIELDS = ["consumeStamina", "hitState", "footInX", "footInY", "attackIndex", "attackReach", "attackTarget",
          "attackPower", "attackStopPower", "attackStopBack", "guardcrush", "counterBy", "guardpoint", "impact",
          "next", "sound", "hitsound"]


def text(el, name):
    child = el.find(name)
    return (child.text or "").strip() if child is not None else ""


def motion_line(file, motion):
    values = []
    for name in FIELDS:
        value = text(motion, name)
        if name == "counterBy":
            value = f"{float(value or 1.0):.2f}"
        values.append(f"{name}={value}")
    items = ",".join(f"{text(item, 'count')}/{text(item, 'ctrlable')}" for item in motion.findall("item"))
    return f"{file} {text(motion, 'actNum')} " + " ".join(values) + f" items={items}"


def main():
    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "xml", "chara_*.xml"))):
        root = ET.parse(path).getroot()
        for motion in root.iter("motion"):
            print(motion_line(os.path.basename(path), motion))
    return 0


if __name__ == "__main__":
    sys.exit(main())
