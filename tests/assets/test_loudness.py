# The loudness meter of the sound generators reads the reference tones right, and every generated
# music track plays, as decoded, at the common loudness without clipping.
import os
import sys
import unittest

import numpy as np

ROOT = os.environ.get("ZARVOK_SOURCE_DIR", os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
RESOURCES = os.environ.get("ZARVOK_RESOURCES_DIR", os.path.join(ROOT, "build", "default", "Resources"))
sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen"))

from assetlib.audio import RATE, loudness_lufs, normalise_loudness, read_mp3  # noqa: E402

MUSIC_LUFS = -12.0


def sine(freq, amplitude, seconds):
    return amplitude * np.sin(2 * np.pi * freq * np.arange(int(seconds * RATE)) / RATE)


class LoudnessMeter(unittest.TestCase):
    def test_reference_tones_read_at_their_known_loudness(self):
        tone = sine(997, 0.1, 5.0)  # -20 dBFS
        cases = [("mono", tone, -23.0, 0.1), ("stereo", np.stack([tone, tone], axis=1), -20.0, 0.1),
                 ("a high tone counts 3 to 4 dB more", sine(10000, 0.1, 5.0), -19.5, 0.5)]
        for what, signal, expected, delta in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loudness_lufs(signal), expected, delta=delta)

    def test_silence_between_passages_is_gated_out(self):
        tone = sine(997, 0.1, 4.0)
        with_gaps = np.concatenate([tone, np.zeros(8 * RATE), tone])
        self.assertAlmostEqual(loudness_lufs(with_gaps), loudness_lufs(tone), delta=0.3)
        self.assertEqual(loudness_lufs(np.zeros(2 * RATE)), float("-inf"))

    def test_normalising_reaches_the_target_and_rounds_off_peaks_that_would_clip(self):
        quiet = np.concatenate([sine(997, 0.01, 3.0), sine(997, 0.2, 0.5)])
        out = normalise_loudness(quiet, -10.0, peak_limit=0.95)
        self.assertLessEqual(np.max(np.abs(out)), 0.95)
        self.assertAlmostEqual(loudness_lufs(normalise_loudness(sine(500, 0.3, 3.0), -16.0)), -16.0, delta=0.05)


class MusicLoudness(unittest.TestCase):
    def test_every_track_plays_at_the_common_loudness_without_clipping(self):
        folder = os.path.join(RESOURCES, "music")
        names = sorted(n for n in os.listdir(folder) if n.endswith(".mp3"))
        self.assertEqual(len(names), 2)
        for name in names:
            with self.subTest(name):
                samples = read_mp3(os.path.join(folder, name))
                self.assertAlmostEqual(loudness_lufs(samples), MUSIC_LUFS, delta=0.3)
                self.assertLess(np.max(np.abs(samples)), 0.99)


if __name__ == "__main__":
    unittest.main()
