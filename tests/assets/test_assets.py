# The generated resources hold every asset the game loads under its exact name and with the size the
# game's code assumes, and the generators are deterministic (two runs, same bytes).
import filecmp
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

RES = os.environ.get("ZARVOK_RESOURCES_DIR", "")
SRC = os.environ.get("ZARVOK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = os.environ.get("ZARVOK_PYTHON", sys.executable)
ASSETGEN = os.path.join(SRC, "tools", "assetgen")

KEYS = ["karate01", "karate02", "boxer01", "boxer02", "boxer03", "kickboxing01", "kickboxing02",
        "muaythai01", "muaythai02", "hakkyokuken", "capoeira", "taeqwondo"]

# (name, (width, height), needs transparency) of the pictures the game places by their size.
PICTURES = [
    ("octagon.png", (1600, 600), False),
    ("octagon_left.png", (162, 600), True),  # the cage's ends fade out over the arena beside them
    ("octagon_right.png", (162, 600), True),
    ("arena_left.png", (600, 600), False),
    ("arena_right.png", (600, 600), False),
    ("frame_black.png", (180, 60), True),
    ("frame_yellow.png", (180, 60), True),
    ("gage_frame.png", (340, 70), True),
    ("gage_frame_mask.png", (340, 70), True),
] + [(f"effects/down_{key}.png", (800, 600), True) for key in KEYS]

OTHER_FILES = ["particles/damage.plist", "particles/hpmax_delete.plist", "particles/spark.png",
               "particles/shard.png", "fonts/Coda-Heavy.ttf", "fonts/Coda-Heavy.LICENSE.txt"]


SOUNDS = ["sound/ahhh2.mp3", "sound/shu.mp3", "sound/furi_punch.mp3", "sound/furi_kick.mp3",
          "sound/switch.mp3", "sound/hit_dosh.mp3", "sound/hit_gatsun.mp3", "sound/hit_bachin.mp3",
          "sound/hit_dokan.mp3", "sound/Guard.mp3"]


def sound_levels(path):
    """(length in seconds, peak, RMS) of a sound file as sox decodes it."""
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    values = {}
    for line in out.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            values[key.strip()] = value.strip()
    return (float(values["Length (seconds)"]), float(values["Maximum amplitude"]),
            float(values["RMS     amplitude"]))


def png_info(path):
    """(width, height, colour type) from the PNG header."""
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    w, h = struct.unpack(">II", head[16:24])
    return w, h, head[25]


def pixel_alpha(path, x, y):
    """Alpha of one pixel, read through cairo (Debian's python3 has it)."""
    import cairo
    surface = cairo.ImageSurface.create_from_png(path)
    data = surface.get_data()
    return data[y * surface.get_stride() + x * 4 + 3]


class GeneratedResources(unittest.TestCase):
    def setUp(self):
        if not RES or not os.path.isdir(RES):
            self.fail("ZARVOK_RESOURCES_DIR does not name the generated resources folder")

    def test_pictures_have_the_sizes_the_game_places_them_by(self):
        for name, size, transparent in PICTURES:
            with self.subTest(name=name):
                w, h, colour_type = png_info(os.path.join(RES, name))
                self.assertEqual((w, h), size)
                if transparent:
                    self.assertEqual(colour_type, 6, "the picture needs an alpha channel")

    def test_fighter_pictures_have_the_sizes_the_scenes_cut_them_by(self):
        if not os.path.isdir(os.path.join(RES, "start")):
            self.skipTest("the fighters' pictures are not generated in this tree")
        for key in KEYS:
            with self.subTest(portrait=key):
                self.assertEqual(png_info(os.path.join(RES, "start", f"select_{key}.png"))[:2], (400, 480))
        for i in range(1, 7):
            with self.subTest(start_picture=i):
                png_info(os.path.join(RES, "start", f"start_{i:02d}.png"))
        sheets = set()
        for path in sorted(os.listdir(os.path.join(RES, "xml"))):
            root = ET.parse(os.path.join(RES, "xml", path)).getroot()
            names = {el.tag: (el.text or "").strip() for el in root.iter() if el.tag.startswith("imagefile")}
            for first in ("imagefile00", "imagefile01"):
                self.assertNotIn(names.get(first, "none"), ("none", ""), f"{path}: the fight opens on sheet 1")
            sheets.update(n for n in names.values() if n not in ("none", ""))
        for sheet in sorted(sheets):
            with self.subTest(sheet=sheet):
                # Four cells wide, and cut after the last row of cells it uses.
                w, h, _ = png_info(os.path.join(RES, sheet))
                self.assertEqual(w, 1024)
                self.assertIn(h, (256, 512, 768, 1024, 1280, 1536))

    def test_every_other_fixed_asset_is_present_and_not_empty(self):
        for name in OTHER_FILES:
            with self.subTest(name=name):
                self.assertGreater(os.path.getsize(os.path.join(RES, name)), 0)

    def test_gauge_frame_is_transparent_wherever_a_bar_can_lie(self):
        # Bars in the mask's y-up coordinates: hp centre y = Mh - 22, stamina Mh - 47, 13 high. The
        # player's bars end at x = 319 and shorten from the left; the opponent's board is the picture
        # mirrored, with bars starting at x = Mw - 318 (one unit off the mirror image of the player's).
        import cairo
        surface = cairo.ImageSurface.create_from_png(os.path.join(RES, "gage_frame.png"))
        data, stride, mw, mh = surface.get_data(), surface.get_stride(), surface.get_width(), surface.get_height()

        def alpha(x, y):
            return data[y * stride + x * 4 + 3]

        for label, full, centre_up in (("hp", 301, mh - 22), ("stamina", 280, mh - 47)):
            rows = range(mh - centre_up - 6, mh - centre_up + 7)
            player = range(319 - full, 319)
            opponent = [mw - 1 - x for x in range(mw - 318, mw - 318 + full)]
            for side, columns in (("player", player), ("opponent", opponent)):
                with self.subTest(bar=label, side=side):
                    covered = [(x, y) for x in columns for y in rows if alpha(x, y) != 0]
                    self.assertEqual(covered[:5], [], "the frame covers part of the bar")
            with self.subTest(bar=label, where="bezel above the window"):
                self.assertGreater(alpha(player[len(player) // 2], rows[0] - 2), 0)

    def test_board_frames_keep_their_centre_plain_for_stretching(self):
        for name in ("frame_black.png", "frame_yellow.png"):
            import cairo
            surface = cairo.ImageSurface.create_from_png(os.path.join(RES, name))
            data, stride = surface.get_data(), surface.get_stride()
            with self.subTest(frame=name):
                row = [bytes(data[30 * stride + x * 4: 30 * stride + x * 4 + 4]) for x in range(10, 170)]
                self.assertEqual(len(set(row)), 1, "the stretched centre row has one colour")
                self.assertGreater(row[0][3], 100, "the plate is mostly opaque")

    def test_sound_effects_are_short_untagged_mp3s_that_do_not_clip(self):
        loudest = max(sound_levels(os.path.join(RES, name))[2] for name in SOUNDS)
        for name in SOUNDS:
            path = os.path.join(RES, name)
            with self.subTest(sound=name):
                with open(path, "rb") as f:
                    head = f.read(3)
                self.assertNotEqual(head, b"ID3", "no tags: they would carry no game data")
                self.assertEqual(head[0], 0xFF, "starts with an MPEG frame")
                length, peak, rms = sound_levels(path)
                self.assertLess(length, 1.0)
                self.assertLess(peak, 0.98)
                # Mastered to sit under the music (the mix test hears them together); the quietest
                # still stands at least a third of the loudest.
                self.assertGreater(rms, loudest / 3, "audible next to the others")

    def test_music_tracks_last_a_fight_and_match_in_loudness(self):
        levels = {}
        for name in ("music/zarvok_music01.mp3", "music/zarvok_music02.mp3"):
            with self.subTest(track=name):
                length, peak, rms = sound_levels(os.path.join(RES, name))
                self.assertGreaterEqual(length, 60)
                self.assertLessEqual(length, 120)
                self.assertLess(peak, 0.98)
                levels[name] = rms
        if len(levels) == 2:
            quiet, loud = sorted(levels.values())
            self.assertLess(loud / quiet, 1.4, f"one track is much louder: {levels}")


def listing(folder):
    return sorted(os.path.relpath(os.path.join(r, f), folder) for r, _, fs in os.walk(folder) for f in fs)


class Deterministic:
    # Every generator, run twice into fresh folders, writes the same files with the same bytes.
    GENERATORS = []

    def run_twice(self, folders, script, src, extra):
        """Runs the generator into both folders at once and waits for both."""
        runs = [subprocess.Popen([PYTHON, "-B", os.path.join(ASSETGEN, script), "--src", os.path.join(SRC, src),
                                  "--out", folder, *extra]) for folder in folders]
        for run in runs:
            self.assertEqual(run.wait(), 0, f"{script} failed")

    def test_two_runs_give_the_same_bytes(self):
        for script, src, *extra in self.GENERATORS:
            with self.subTest(generator=script), tempfile.TemporaryDirectory() as a, \
                    tempfile.TemporaryDirectory() as b:
                self.run_twice((a, b), script, src, extra)
                names = listing(a)
                self.assertTrue(names, f"{script} wrote nothing")
                self.assertEqual(listing(b), names)
                match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
                self.assertEqual((mismatch, errors), ([], []))


class PictureGeneratorsAreDeterministic(Deterministic, unittest.TestCase):
    GENERATORS = [
        ("ring.py", "assets/ring"),
        ("backdrop.py", "assets/backdrop", "--ring", os.path.join(SRC, "assets", "ring")),
        ("ui.py", "assets/ui"),
        ("banners.py", "assets/effects", "--only", "karate01", "taeqwondo"),  # the others differ in colours
        ("particles.py", "assets/particles"),
    ]


class SoundGeneratorsAreDeterministic(Deterministic, unittest.TestCase):
    GENERATORS = [
        ("sounds.py", "assets/sound"),
        ("music.py", "assets/music", "--excerpt", "1"),  # the same code path on a short excerpt
    ]


if __name__ == "__main__":
    unittest.main()
