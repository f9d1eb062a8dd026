# The generated sprite sheets as the fight shows them: every figure stays inside its 256 x 256 cell
# with a clear margin (a cell shown whole must not cut a glove or a foot), each sheet ends with the
# last row of cells its layout uses and holds every picture the character file names, and the
# mirror-match sheets show the same figures in other colours.
import glob
import json
import os
import unittest
import xml.etree.ElementTree as ET

import cairo
import numpy as np

RES = os.environ.get("ZARVOK_RESOURCES_DIR", "")
SRC = os.environ.get("ZARVOK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CELL = 256
# Outer pixels of a cell that must stay fully transparent.
MARGIN = 2


def rgba(path):
    surface = cairo.ImageSurface.create_from_png(path)
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(surface.get_height(), surface.get_stride())
    return data[:, :surface.get_width() * 4].reshape(surface.get_height(), surface.get_width(), 4).copy()


def layouts():
    for path in sorted(glob.glob(os.path.join(SRC, "assets", "fighters", "sheets", "*.json"))):
        with open(path, encoding="utf-8") as f:
            yield json.load(f)


def character_file_of(sheet_file):
    """The character file whose sheet 1 is `sheet_file`."""
    for path in sorted(glob.glob(os.path.join(SRC, "assets", "xml", "chara_*.xml"))):
        root = ET.parse(path).getroot()
        if any((el.text or "").strip() == sheet_file for el in root.iter("imagefile01")):
            return root
    raise AssertionError(f"no character file shows {sheet_file} as its sheet 1")


def border_touched(alpha):
    """True when any pixel of the cell's outer ring of MARGIN pixels is drawn."""
    return bool(alpha[:MARGIN].any() or alpha[-MARGIN:].any() or alpha[:, :MARGIN].any() or alpha[:, -MARGIN:].any())


class FighterSheets(unittest.TestCase):
    def setUp(self):
        if not RES or not os.path.isdir(os.path.join(RES, "fighters")):
            self.skipTest("the fighters' pictures are not generated in this tree")

    def test_border_check_sees_a_pixel_on_the_edge(self):
        alpha = np.zeros((CELL, CELL), np.uint8)
        self.assertFalse(border_touched(alpha))
        alpha[100, CELL - 1] = 1
        self.assertTrue(border_touched(alpha))

    def test_no_cell_of_any_sheet_touches_its_border(self):
        for layout in layouts():
            for sheet in layout["sheets"]:
                for file in (sheet["file"], sheet["file"].replace(".png", "_alt.png")):
                    alpha = rgba(os.path.join(RES, file))[:, :, 3]
                    for k, pose in enumerate(sheet["cells"]):
                        if pose is None:
                            continue
                        x, y = CELL * (k % 4), CELL * (k // 4)
                        with self.subTest(sheet=file, cell=k, pose=pose):
                            cell = alpha[y:y + CELL, x:x + CELL]
                            self.assertGreater(int((cell > 128).sum()), 1000, "no figure in the cell")
                            self.assertFalse(border_touched(cell), "the figure reaches the cell's border")

    def test_sheets_end_with_their_last_used_row_and_hold_every_named_picture(self):
        for layout in layouts():
            rows = []
            for sheet in layout["sheets"]:
                used = [k for k, pose in enumerate(sheet["cells"]) if pose is not None]
                with self.subTest(sheet=sheet["file"]):
                    h, w = rgba(os.path.join(RES, sheet["file"])).shape[:2]
                    self.assertEqual((w, h), (1024, CELL * (used[-1] // 4 + 1)))
                rows.append(h // CELL)
            root = character_file_of(layout["sheets"][1]["file"])
            for el in root.iter("numInTexture"):
                picture = int(el.text)
                with self.subTest(character=layout["key"], picture=picture):
                    self.assertLess(picture // 100, len(rows))
                    self.assertLess(picture % 100 // 4, rows[picture // 100])

    def test_mirror_match_sheets_show_the_same_figures_in_other_colours(self):
        for layout in layouts():
            file = layout["sheets"][1]["file"]
            with self.subTest(sheet=file):
                plain, alt = rgba(os.path.join(RES, file)), rgba(os.path.join(RES, file.replace(".png", "_alt.png")))
                self.assertEqual(plain.shape, alt.shape)
                solid = (plain[:, :, 3] > 200) & (alt[:, :, 3] > 200)
                self.assertGreater(solid.sum(), 0.95 * (plain[:, :, 3] > 200).sum(), "another silhouette")
                # Mean colour difference over the figures, 0..255 per channel: skin stays, garments change.
                self.assertGreater(np.abs(plain.astype(int) - alt.astype(int))[solid][:, :3].mean(), 20)


if __name__ == "__main__":
    unittest.main()
