# The copied assets mirror their sources: character files and tutorial pages appear under the names the
# game opens, a file removed from the sources leaves the game too, and a missing font package is named.
import json
import os
import subprocess
import sys
import tempfile
import unittest

SRC = os.environ.get("ZARVOK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = os.environ.get("ZARVOK_PYTHON", sys.executable)
COPY = os.path.join(SRC, "tools", "assetgen", "copy_assets.py")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class CopyAssets(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.src, self.out = os.path.join(root, "assets"), os.path.join(root, "res")
        self.font = os.path.join(root, "system", "Heavy.ttf")
        write(self.font, "font bytes")
        self.write_font_list(self.font)
        write(os.path.join(self.src, "xml", "chara_karate01.xml"), "<chara/>")
        write(os.path.join(self.src, "xml", "chara_box01.xml"), "<chara/>")
        write(os.path.join(self.src, "xml", "notes.txt"), "not a character")
        write(os.path.join(self.src, "tutorial", "e_index.html"), "<html/>")
        write(os.path.join(self.src, "tutorial", "img", "tap.png"), "png")

    def tearDown(self):
        self.dir.cleanup()

    def write_font_list(self, font):
        write(os.path.join(self.src, "fonts", "fonts.json"), json.dumps(
            {"copies": [{"from": font, "to": "fonts/Coda-Heavy.ttf", "package": "fonts-test"}]}))

    def copy(self):
        return subprocess.run([PYTHON, "-B", COPY, "--src", self.src, "--out", self.out],
                              capture_output=True, text=True)

    def listing(self):
        return sorted(os.path.relpath(os.path.join(r, f), self.out) for r, _, fs in os.walk(self.out) for f in fs)

    def test_sources_appear_under_the_game_names_and_removed_ones_leave(self):
        self.assertEqual(self.copy().returncode, 0)
        self.assertEqual(self.listing(), ["fonts/Coda-Heavy.ttf", "tutorial/e_index.html", "tutorial/img/tap.png",
                                          "xml/chara_box01.xml", "xml/chara_karate01.xml"])
        os.remove(os.path.join(self.src, "xml", "chara_box01.xml"))
        os.remove(os.path.join(self.src, "tutorial", "img", "tap.png"))
        write(os.path.join(self.src, "xml", "chara_karate01.xml"), "<chara version='2'/>")
        self.assertEqual(self.copy().returncode, 0)
        self.assertEqual(self.listing(), ["fonts/Coda-Heavy.ttf", "tutorial/e_index.html", "xml/chara_karate01.xml"])
        with open(os.path.join(self.out, "xml", "chara_karate01.xml"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "<chara version='2'/>")

    def test_a_missing_font_names_the_package_to_install(self):
        self.write_font_list(self.font + ".absent")
        result = self.copy()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("fonts-test", result.stderr)
        self.assertIn("fonts/Coda-Heavy.ttf", result.stderr)


if __name__ == "__main__":
    unittest.main()
