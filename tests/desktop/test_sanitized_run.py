"""The desktop program of the sanitizer build played headless through the menus, a tutorial page,
character select, fights with gestures and the pause menu, and then a single-player run with
characters of little health through lost stages, retries, won stages and the next stage. Any
AddressSanitizer or UndefinedBehaviorSanitizer report fails the run."""
import json
import os
import subprocess
import tempfile
import unittest

BIN = os.environ["ZARVOK_BIN"]
RESOURCES = os.environ["ZARVOK_RESOURCES_DIR"]
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: ")


def taps(*points):
    """Input lines "FRAME down X Y" and "FRAME+1 up X Y" for (frame, x, y) triples."""
    return [line for f, x, y in points for line in (f"{f} down {x} {y}", f"{f + 1} up {x} {y}")]


# Title: the name board, the tutorial page (scrolled and dragged, then Back), Free Fight, Boxing01
# against KickBoxing02; then taps, flicks and a charged tap in the fight, and the pause key twice.
MENUS_AND_FIGHT = (["2 text Ryo", "3 key enter", "90 scroll 400 240 -3", "100 down 400 300",
                    "120 move 400 200", "121 up 400 200"]
                   + taps((4, 205, 126), (20, 702, 150), (140, 702, 30), (170, 702, 270),
                          (302, 110, 330), (304, 710, 30), (342, 510, 90), (344, 90, 30))
                   + taps(*[(f, 500, 250) for f in range(900, 1400, 12)])
                   + [line for f in range(1000, 1400, 90)
                      for line in (f"{f + 5} down 300 200", f"{f + 8} move 420 200", f"{f + 9} up 420 200")]
                   + ["1450 down 450 250", "1490 up 450 250", "1550 key back", "1600 key back"])

# Single-player run: taps in the ring, "Yes" of the retry question every second, and the
# scoreboard's OK when the first stage is won.
SINGLE_RUN = (taps(*[(f, 500, 250) for f in range(400, 3000, 15)])
              + taps(*[(f, 220, 120) for f in range(410, 3000, 60)])
              + taps((1305, 740, 20), (1345, 740, 20)))


def weak_resources(folder):
    """The build's resources with every character's hp_max cut to 40, so that fights end fast."""
    for name in os.listdir(RESOURCES):
        if name != "xml":
            os.symlink(os.path.join(RESOURCES, name), os.path.join(folder, name))
    os.mkdir(os.path.join(folder, "xml"))
    for name in os.listdir(os.path.join(RESOURCES, "xml")):
        with open(os.path.join(RESOURCES, "xml", name), encoding="utf-8") as f:
            text = f.read()
        start = text.index("<hp_max>")
        end = text.index("</hp_max>")
        with open(os.path.join(folder, "xml", name), "w", encoding="utf-8") as f:
            f.write(text[:start] + "<hp_max>40" + text[end:])


class SanitizedRun(unittest.TestCase):
    def play(self, tmp, lines, frames, *args):
        script = os.path.join(tmp, "input.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1",
                   SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        result = subprocess.run([BIN, "--headless", "--frames", str(frames), "--config-dir",
                                 os.path.join(tmp, "config"), "--input", script, *args],
                                capture_output=True, text=True, timeout=600, env=env)
        for report in REPORTS:
            self.assertNotIn(report, result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])
        return result

    def test_menus_tutorial_select_and_a_fight_give_no_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.play(tmp, MENUS_AND_FIGHT, 1700)

    def test_a_single_player_run_through_retries_and_stages_gives_no_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            res = os.path.join(tmp, "res")
            os.mkdir(res)
            weak_resources(res)
            trace = os.path.join(tmp, "trace.jsonl")
            self.play(tmp, SINGLE_RUN, 3000, "--resources", res, "--fight", "--mode", "0",
                      "--trace", trace)
            with open(trace) as f:
                records = [json.loads(line) for line in f]
            stages = [r["stage"] for r in records if "scene" in r]
            outcomes = {r["stageOutcome"] for r in records if "tick" in r}
            self.assertEqual(stages[:2], [1, 2])      # the run reached its second stage
            self.assertTrue({1, 2} <= outcomes, outcomes)  # stages were won and lost (then retried)


if __name__ == "__main__":
    unittest.main()
