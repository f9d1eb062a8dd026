# What a player hears at the default volumes, recorded from the game itself through SDL's disk audio
# driver: the title's music near -16 LUFS, a fight's whole mix near -14 LUFS with the music still
# clearly heard between the blows, true peaks at most -1 dBTP, and the mix limiter almost never at
# its ceiling. About 35 s of wall time (the recordings run side by side in real time).
import os
import sys
import unittest

ROOT = os.environ.get("ZARVOK_SOURCE_DIR", os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
RESOURCES = os.environ.get("ZARVOK_RESOURCES_DIR", os.path.join(ROOT, "build", "default", "Resources"))
GAME = os.environ.get("ZARVOK_GAME", os.path.join(ROOT, "build", "default", "desktop", "zarvok"))
sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen"))

from measure_mix import measure  # noqa: E402

TITLE_LUFS = -16.0
FIGHT_LUFS = -14.0
TOLERANCE = 1.5
# The music alone, in a fight, at most this far under the whole mix: it carries between the blows.
MUSIC_UNDER_MIX = 6.0


class MixAtTheDefaultVolumes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(GAME):
            raise unittest.SkipTest(f"no game program at {GAME}")
        cls.figures = measure(GAME, RESOURCES)

    def test_title_and_fight_sit_at_their_loudness(self):
        for name, target in (("title", TITLE_LUFS), ("fight", FIGHT_LUFS)):
            with self.subTest(name, **self.figures[name]):
                self.assertAlmostEqual(self.figures[name]["lufs"], target, delta=TOLERANCE)

    def test_the_music_is_heard_in_a_fight(self):
        music, mix = self.figures["fight_music"]["lufs"], self.figures["fight"]["lufs"]
        self.assertGreaterEqual(music, mix - MUSIC_UNDER_MIX, self.figures)
        self.assertLess(self.figures["fight_effects"]["lufs"], mix, "the effects alone are quieter than the mix")

    def test_true_peaks_and_the_limiter(self):
        for name, figures in self.figures.items():
            with self.subTest(name, **figures):
                self.assertLessEqual(figures["dbtp"], -1.0)
                self.assertIsNotNone(figures["at_ceiling_percent"], "the limiter's counts are logged")
                self.assertLess(figures["at_ceiling_percent"], 0.1)


if __name__ == "__main__":
    unittest.main()
