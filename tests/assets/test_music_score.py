# The music scores: a mistake in a score stops the generator with the file, the line and what to
# write instead; a valid score plays for exactly its steps at its tempo, shorter patterns repeating.
import os
import subprocess
import sys
import tempfile
import unittest

SRC = os.environ.get("ZARVOK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PYTHON = os.environ.get("ZARVOK_PYTHON", sys.executable)
MUSIC = os.path.join(SRC, "tools", "assetgen", "music.py")

HEADER = """tempo 120
instrument kick kick
instrument bass bass wave=saw
"""

GOOD = HEADER + """pattern beat
kick | X . . . x . . . X . . . x . . . |
end
pattern line
bass | E2 - - - - - - - G2 - - - A2 - . . | E2 - - - - - - - D2 - - - C#2 - . . |
end
song
2 beat line
end
"""


class MusicScores(unittest.TestCase):
    def render(self, text):
        with tempfile.TemporaryDirectory() as src, tempfile.TemporaryDirectory() as out:
            with open(os.path.join(src, "track.score"), "w", encoding="utf-8") as f:
                f.write(text)
            result = subprocess.run([PYTHON, "-B", MUSIC, "--src", src, "--out", out], capture_output=True, text=True)
            length = None
            mp3 = os.path.join(out, "music", "track.mp3")
            if os.path.exists(mp3):
                stat = subprocess.run(["soxi", "-D", mp3], capture_output=True, text=True, check=True)
                length = float(stat.stdout)
            return result.returncode, result.stderr, length

    def test_mistakes_name_the_line_and_the_fix(self):
        cases = [
            ("a note that is no note", GOOD.replace("G2", "H2"), "track.score:8", "'H2' is not a note"),
            ("an undeclared instrument", GOOD.replace("bass | E2", "lead | E2"), "track.score:8",
             "instrument 'lead' is not declared"),
            ("a song naming an unknown pattern", GOOD.replace("2 beat line", "2 beat chorus"), "track.score:11",
             "pattern 'chorus' is not defined"),
            ("a pattern left open", GOOD.replace("song\n2 beat line\nend\n", "").replace("end\npattern line",
                                                                                      "pattern line"),
             "track.score:6", "pattern 'beat' has no 'end' before this line"),
            ("lines of unequal length", GOOD.replace("kick | X . . . x . . . X . . . x . . . |",
                                                     "kick | X . . . x . . . X . . . x . . . |\nbass E2 . ."),
             "track.score:6", "has 3 steps, its first line 16"),
            ("a drum given a note", GOOD.replace("kick | X . . .", "kick | E2 . . ."), "track.score:5",
             "drum step 'E2'"),
            ("a tempo that is no number", GOOD.replace("tempo 120", "tempo fast"), "track.score:1", "tempo BPM"),
            ("an unknown instrument kind", GOOD.replace("bass bass", "bass theremin"), "track.score:3",
             "KIND one of"),
        ]
        for what, text, where, words in cases:
            with self.subTest(what):
                code, message, _ = self.render(text)
                self.assertNotEqual(code, 0)
                self.assertIn(where, message)
                self.assertIn(words, message)

    def test_a_song_lasts_its_steps_at_its_tempo(self):
        # Two plays of the 32-step line (the 16-step beat repeats under it): 64 sixteenths at 120 beats per
        # minute are 8 s; the last notes ring for 2 s more.
        code, message, length = self.render(GOOD)
        self.assertEqual(code, 0, message)
        self.assertAlmostEqual(length, 10.0, delta=0.1)


if __name__ == "__main__":
    unittest.main()
