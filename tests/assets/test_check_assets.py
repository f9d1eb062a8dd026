# The asset check fails the build, naming the file and the reason, for each kind of fault it guards
# against, and passes a complete folder.
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SRC = os.environ.get("ZARVOK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = os.environ.get("ZARVOK_PYTHON", sys.executable)
CHECK = os.path.join(SRC, "tools", "assetgen", "check_assets.py")
sys.path.insert(0, os.path.join(SRC, "tools", "assetgen"))
from assetlib.manifest import GROUPS  # noqa: E402

ENV_GROUPS = "ring,ui,effects,particles,sound,music,copies"


def write_png_header(path, size):
    """Just enough of a PNG for the check, which reads the size from the header."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">II", *size) + b"\x08\x06")


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


PLIST = ('<plist version="1.0"><dict><key>duration</key><real>0.1</real>'
         '<key>textureFileName</key><string>{}</string></dict></plist>')

CHARACTER = """<chara>
  <imagefile00>fighters/karate01_0.png</imagefile00>
  <imagefile01>fighters/karate01_1.png</imagefile01>
  <imagefile02>none</imagefile02>
  <imagedowneffect>effects/down_karate01.png</imagedowneffect>
  <motion><sound>sound/shu.mp3</sound><hitsound>{hitsound}</hitsound></motion>
  <motion><sound></sound><hitsound/></motion>
</chara>
"""


class CheckAssets(unittest.TestCase):
    def setUp(self):
        self.make_complete_folder()

    def make_complete_folder(self):
        self.tmp = tempfile.mkdtemp()
        self.res = os.path.join(self.tmp, "res")
        self.xml = os.path.join(self.tmp, "xml")
        os.makedirs(self.xml)
        for group in ENV_GROUPS.split(",") + ["fighters"]:
            for rel, size in GROUPS[group].items():
                path = os.path.join(self.res, rel)
                if size == "sheet":
                    # Sheets end with their last used row of cells.
                    write_png_header(path, (1024, 512))
                elif size:
                    write_png_header(path, size)
                elif rel.endswith(".png"):
                    write_png_header(path, (16, 16))
                else:
                    write_text(path, "data")
        write_text(os.path.join(self.res, "particles", "damage.plist"), PLIST.format("spark.png"))
        write_text(os.path.join(self.res, "particles", "hpmax_delete.plist"), PLIST.format("shard.png"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def check(self, *extra):
        result = subprocess.run([PYTHON, "-B", CHECK, "--res", self.res, "--xml", self.xml,
                                 "--groups", ENV_GROUPS, *extra], capture_output=True, text=True)
        return result.returncode, result.stderr

    def test_a_complete_folder_passes(self):
        write_text(os.path.join(self.xml, "chara_karate01.xml"), CHARACTER.format(hitsound="sound/hit_dosh.mp3"))
        self.assertEqual(self.check("--require-fighters"), (0, ""))

    def test_each_fault_fails_with_the_file_and_reason(self):
        cases = [
            # (what breaks, how, words the message must hold)
            ("a fixed asset is missing", lambda: os.remove(os.path.join(self.res, "sound", "Guard.mp3")),
             ["missing sound/Guard.mp3"]),
            ("a picture has the wrong size", lambda: write_png_header(os.path.join(self.res, "octagon.png"),
                                                                      (800, 600)),
             ["octagon.png is 800 x 600", "1600 x 600"]),
            ("a picture is not a PNG", lambda: write_text(os.path.join(self.res, "frame_black.png"), "GIF89a..."),
             ["frame_black.png is not a PNG"]),
            ("a character names a sound nobody makes",
             lambda: write_text(os.path.join(self.xml, "chara_box01.xml"), CHARACTER.format(hitsound="sound/kiai.mp3")),
             ["missing sound/kiai.mp3", "<hitsound> in chara_box01.xml"]),
            ("a character file is broken", lambda: write_text(os.path.join(self.xml, "chara_box02.xml"), "<chara>"),
             ["chara_box02.xml: cannot read"]),
            ("a particle texture is missing", lambda: os.remove(os.path.join(self.res, "particles", "spark.png")),
             ["missing particles/spark.png", "texture of particles/damage.plist"]),
            ("a tutorial page links to a missing picture",
             lambda: write_text(os.path.join(self.res, "tutorial", "e_index.html"),
                                '<html><a href="#top">top</a><a href="https://example.org/">web</a>'
                                '<img src="pics/step%201.png"></html>'),
             ["tutorial/e_index.html links to 'pics/step%201.png'"]),
        ]
        for what, breaks, words in cases:
            with self.subTest(what):
                self.tearDown()
                self.make_complete_folder()
                breaks()
                code, message = self.check()
                self.assertEqual(code, 1, message)
                for w in words:
                    self.assertIn(w, message)

    def test_sprite_sheets_are_required_only_with_the_fighters_pictures(self):
        write_text(os.path.join(self.xml, "chara_karate01.xml"), CHARACTER.format(hitsound=""))
        os.remove(os.path.join(self.res, "fighters", "karate01_1.png"))
        self.assertEqual(self.check()[0], 0)
        code, message = self.check("--require-fighters")
        self.assertEqual(code, 1)
        self.assertIn("missing fighters/karate01_1.png", message)

    def test_sheet_faults_fail_when_the_fighters_pictures_are_required(self):
        cases = [
            ("a sprite sheet is not cut in whole cells",
             lambda: write_png_header(os.path.join(self.res, "fighters", "boxer01_1.png"), (1024, 1000)),
             ["fighters/boxer01_1.png is 1024 x 1000", "whole cells"]),
            ("a sheet lacks its mirror-match colours", lambda: os.remove(os.path.join(self.res, "fighters",
                                                                                      "boxer02_0_alt.png")),
             ["missing fighters/boxer02_0_alt.png"]),
        ]
        for what, breaks, words in cases:
            with self.subTest(what):
                self.tearDown()
                self.make_complete_folder()
                write_text(os.path.join(self.xml, "chara_karate01.xml"), CHARACTER.format(hitsound=""))
                breaks()
                code, message = self.check("--require-fighters")
                self.assertEqual(code, 1, message)
                for w in words:
                    self.assertIn(w, message)

    def test_tutorial_links_to_fighter_pictures_count_only_with_the_fighters_pictures(self):
        os.remove(os.path.join(self.res, "start", "select_capoeira.png"))
        write_text(os.path.join(self.res, "tutorial", "capoeira.html"), '<img src="../start/select_capoeira.png">')
        self.assertEqual(self.check()[0], 0)
        code, message = self.check("--require-fighters")
        self.assertEqual(code, 1)
        self.assertIn("tutorial/capoeira.html links to '../start/select_capoeira.png'", message)

    def test_a_present_tutorial_link_passes(self):
        write_png_header(os.path.join(self.res, "tutorial", "pics", "step 1.png"), (10, 10))
        write_text(os.path.join(self.res, "tutorial", "e_index.html"), '<img src="pics/step%201.png">')
        self.assertEqual(self.check(), (0, ""))


if __name__ == "__main__":
    unittest.main()
