"""The desktop program of the sanitizer build played headless, with characters of little health so
that fights end fast: from the title's menu through the tutorial's pages and back, character
select, a single-player run through a lost stage, the retry, the won stage with gestures, its
scoreboard, and the second stage with the pause and quit dialogs; and a run started by --fight,
checked through its trace. Any AddressSanitizer or UndefinedBehaviorSanitizer report fails it."""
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


# A registered player (nickname and id in the settings, the secret in the credentials file), so the
# title opens on its menu and not on the name board.
SETTINGS = "# zarvok settings 2\ns\tuserName\tRyo\ns\tuserId\t12\n"
CREDENTIALS = "# zarvok settings 2\ns\tsecretId\t0123456789abcdef0123456789abcdef\n"

# Screenshots taken on the way, by frame: the title, the tutorial's index, a character's page, the
# index again (reached through the page's link), and the retry question after each lost stage.
TITLE, INDEX, PAGE, INDEX_AGAIN, RETRY_1, VERSUS_2, RETRY_2 = 5, 50, 125, 240, 1400, 2000, 2750

# Title -> Tutorial: the index page scrolled, its Karate01 link, that page dragged and scrolled to
# its end and its "How to play" link back to the index, then Back. Single Mode -> character select
# (Karate01) -> OK. Stage 1 is lost by standing still; "Yes" to the retry question; the retried
# stage is won with taps, flicks and a charged tap; the scoreboard's OK leads to stage 2, where the
# pause key opens and closes the moves page, the back key the quit dialog; stage 2 is lost again.
# The frames of the taps are tied to how these fights go: a change to the opponents' CPU data can
# move a knock-out, and then the taps need retiming.
MENU_RUN = (taps((10, 700, 148))
            + ["60 scroll 400 240 -22"]
            + taps((100, 55, 270))
            + ["130 down 400 200", "140 move 400 300", "141 up 400 300", "160 scroll 400 240 -60"]
            + taps((210, 45, 15), (260, 700, 28), (320, 700, 388), (480, 710, 28), (1420, 310, 150))
            + taps(*[(f, 500, 250) for f in range(1505, 2400, 15)])
            + ["1555 down 300 200", "1558 move 420 200", "1559 up 420 200",
               "1605 down 420 300", "1608 move 300 300", "1609 up 300 300",
               "1640 down 450 250", "1680 up 450 250"]
            + taps((1980, 710, 28))
            + ["2400 key p", "2430 key p", "2460 key back", "2490 key back"])

# Single-player run: taps in the ring (none from frame 1500 to 2300, so that the opponent wins the
# second stage's first fight and the stage is retried), "Yes" of the retry question every second,
# and the scoreboard's OK when the first stage is won.
SINGLE_RUN = (taps(*[(f, 500, 250) for f in list(range(400, 1500, 15)) + list(range(2300, 3000, 15))])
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

    def test_menus_tutorial_pages_and_two_stages_of_a_run_with_a_retry_give_no_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            config = os.path.join(tmp, "config")
            os.mkdir(config)
            with open(os.path.join(config, "settings.txt"), "w") as f:
                f.write(SETTINGS)
            with open(os.path.join(config, "credentials.txt"), "w") as f:
                f.write(CREDENTIALS)
            os.chmod(os.path.join(config, "credentials.txt"), 0o600)
            res = os.path.join(tmp, "res")
            os.mkdir(res)
            weak_resources(res)
            frames = (TITLE, INDEX, PAGE, INDEX_AGAIN, RETRY_1, VERSUS_2, RETRY_2)
            shots = []
            for frame in frames:
                shots += ["--screenshot", f"{frame}:{os.path.join(tmp, f'{frame}.png')}"]
            self.play(tmp, sorted(MENU_RUN, key=lambda line: int(line.split()[0])), 2800,
                      "--resources", res, *shots)
            picture = {}
            for frame in frames:
                with open(os.path.join(tmp, f"{frame}.png"), "rb") as f:
                    picture[frame] = f.read()
            # The tutorial opened over the title, its link led to another page, and that page's
            # link led back to the very same index picture.
            self.assertNotEqual(picture[TITLE], picture[INDEX])
            self.assertNotEqual(picture[INDEX], picture[PAGE])
            self.assertEqual(picture[INDEX], picture[INDEX_AGAIN])
            # The same retry question after the stage 1 and the stage 2 losses, with a versus
            # screen between them.
            self.assertEqual(picture[RETRY_1], picture[RETRY_2])
            self.assertNotEqual(picture[RETRY_1], picture[VERSUS_2])
            # The run saved when stage 1 was won after one retry: its next stage is 2.
            saved = {}
            with open(os.path.join(config, "settings.txt"), encoding="utf-8") as f:
                for line in f.read().splitlines()[1:]:
                    kind, key, value = line.split("\t")
                    saved[key] = value
            self.assertEqual(saved.get("stage_num_saved"), "2", saved)
            self.assertEqual(saved.get("count_retry_saved"), "1", saved)
            self.assertGreater(int(saved.get("score_sum_saved", "0")), 0, saved)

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
