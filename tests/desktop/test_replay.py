"""Replays as a player and the ranking service meet them: a fight recorded with --record plays back
with --replay into the same trace, byte for byte, and --verify accepts a genuine replay and refuses a
damaged, edited, forged or out-of-date one with a reason and its exit code."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zlib

BIN = os.environ["ZARVOK_BIN"]
RESOURCES = os.environ["ZARVOK_RESOURCES_DIR"]
FRAMES = 1500


def fight_input():
    """Taps in the ring, flicks, keyed taps and flicks, controller buttons and stick, and the back
    key twice (quit dialog open and closed)."""
    lines = []
    for f in range(400, FRAMES, 9):
        lines += [f"{f} down 500 250", f"{f + 1} up 500 250"]
    for f in range(410, FRAMES, 40):
        lines += [f"{f + 2} down 300 200", f"{f + 4} move 420 200", f"{f + 5} up 420 200"]
    for f in range(420, FRAMES, 50):
        lines += [f"{f + 3} keydown j", f"{f + 6} keyup j", f"{f + 20} keydown d", f"{f + 30} keyup d"]
    for f in range(430, FRAMES, 60):
        lines += [f"{f + 1} pad b", f"{f + 10} padown leftshoulder", f"{f + 12} pad dpleft",
                  f"{f + 14} padup leftshoulder", f"{f + 30} axis leftx 0.9", f"{f + 33} axis leftx 0"]
    lines += ["900 key back", "960 key back"]
    return "\n".join(sorted(lines, key=lambda line: int(line.split()[0]))) + "\n"


def unpack(data):
    """The text of a replay file: its header line, then the text compressed with zlib."""
    head, _, packed = data.partition(b"\n")
    words = head.split()
    assert words[0] == b"zarvok-replay" and words[2] == b"zlib", head
    text = zlib.decompress(packed)
    assert len(text) == int(words[3])
    return text.decode()


def pack(text):
    data = text.encode()
    return f"zarvok-replay {text.split()[1]} zlib {len(data)}\n".encode() + zlib.compress(data, 9)


def run(*args, resources=RESOURCES, config=None):
    if config is not None:
        return subprocess.run([BIN, "--config-dir", config, "--resources", resources, *args],
                              capture_output=True, text=True, timeout=300)
    with tempfile.TemporaryDirectory() as fresh:
        return run(*args, resources=resources, config=fresh)


class Replays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        inputs = os.path.join(cls.dir, "in.txt")
        with open(inputs, "w") as f:
            f.write(fight_input())
        cls.replay = os.path.join(cls.dir, "fight.replay")
        cls.trace = os.path.join(cls.dir, "fight.jsonl")
        result = run("--headless", "--frames", str(FRAMES), "--fight", "--player", "3", "--enemy", "9",
                     "--seed", "7", "--input", inputs, "--trace", cls.trace, "--record", cls.replay)
        assert result.returncode == 0, result.stderr
        with open(cls.replay, "rb") as f:
            cls.bytes = f.read()
        cls.text = unpack(cls.bytes)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "wb" if isinstance(text, bytes) else "w") as f:
            f.write(text)
        return path

    def write_replay(self, name, text):
        """A replay file of the given text, compressed as the game writes it."""
        return self.write(name, pack(text))

    def test_a_replay_gives_the_recorded_fights_trace_byte_for_byte(self):
        # Another test clock start: the replay's own clock readings decide, not the host's.
        for seed in ("7", "99"):
            with self.subTest(seed=seed):
                trace = os.path.join(self.dir, f"replayed{seed}.jsonl")
                result = run("--headless", "--seed", seed, "--replay", self.replay, "--trace", trace)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(self.trace, "rb") as a, open(trace, "rb") as b:
                    original, replayed = a.read(), b.read()
                self.assertGreater(original.count(b'"tick"'), FRAMES - 10)
                self.assertEqual(original, replayed)

    def test_the_check_steps_the_same_fights_as_the_scene_without_drawing(self):
        # --verify draws nothing; its trace must still be the recorded fight's, byte for byte.
        trace = os.path.join(self.dir, "verified.jsonl")
        result = run("--headless", "--verify", self.replay, "--trace", trace)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(self.trace, "rb") as a, open(trace, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_replay_never_writes_the_players_settings(self):
        # A single-player fight left with Pause and Save&Back saves the run; replaying it must not
        # put that run over the one the player has stored.
        inputs = self.write("save.txt", "400 down 760 40\n401 up 760 40\n430 down 290 150\n431 up 290 150\n")
        replay = os.path.join(self.dir, "save.replay")
        recorded = run("--headless", "--frames", "500", "--fight", "--mode", "0", "--seed", "7",
                       "--input", inputs, "--record", replay)
        self.assertEqual(recorded.returncode, 0, recorded.stderr)
        with tempfile.TemporaryDirectory() as config:
            settings = os.path.join(config, "settings.txt")
            with open(settings, "w") as f:
                f.write("# zarvok settings 2\ni\tstageNum_saved\t7\ni\tscoreSum_saved\t123\n")
            with open(settings, "rb") as f:
                before = f.read()
            result = run("--headless", "--replay", replay, config=config)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(settings, "rb") as f:
                self.assertEqual(f.read(), before)

    def test_a_genuine_replay_verifies(self):
        result = run("--headless", "--verify", self.replay)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        reply = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertTrue(reply["verified"])
        self.assertEqual(reply["fights"], 1)
        self.assertIn("count_ko", reply["run"])
        # A fight opened without the title has no registered player; the character is player 3's.
        self.assertEqual(reply["user_id"], "")
        self.assertEqual(reply["character"], "Boxing01")

    def with_player_line(self, line):
        """The genuine replay with another player line, its check line made to match."""
        import hashlib
        body = self.text[:self.text.rindex("check ")]
        lines = body.splitlines(keepends=True)
        index = next(i for i, text in enumerate(lines) if text.startswith("player "))
        lines[index] = line + "\n"
        body = "".join(lines)
        return body + "check " + hashlib.sha256(body.encode()).hexdigest() + "\n"

    def test_the_verifier_names_who_fought(self):
        # The recorded user id is printed as it is; a claimed character the fights were not fought
        # with is refused.
        path = self.write_replay("named.replay", self.with_player_line('player "u-42" "Boxing01"'))
        result = run("--headless", "--verify", path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        reply = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertEqual((reply["user_id"], reply["character"], reply["verified"]), ("u-42", "Boxing01", True))
        path = self.write_replay("other.replay", self.with_player_line('player "u-42" "Capoeira"'))
        result = run("--headless", "--verify", path)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        reply = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertFalse(reply["verified"])
        self.assertIn("claims the character Capoeira", reply["reason"])

    def forged_result(self):
        # A genuine fight whose result line claims one K.O. more; its check line made to match.
        import hashlib
        body = self.text[:self.text.rindex("check ")]
        lines = body.splitlines(keepends=True)
        index = next(i for i, line in enumerate(lines) if line.startswith("result "))
        words = lines[index].split()
        words[5] = str(int(words[5]) + 1)  # result outcome score count score_sum count_decision count_ko
        lines[index] = " ".join(words) + "\n"
        body = "".join(lines)
        return body + "check " + hashlib.sha256(body.encode()).hexdigest() + "\n"

    def test_a_run_claimed_before_the_first_fight_is_refused(self):
        # A genuine fight whose run line (and so its result) claims 500 points from before it: the
        # fight replays as recorded, but the run's numbers would not be computed from nothing.
        import hashlib
        body = self.text[:self.text.rindex("check ")]
        lines = body.splitlines(keepends=True)
        for i, line in enumerate(lines):
            words = line.split()
            if words[0] == "run":
                words[4] = str(int(words[4]) + 500)  # run count score_character stage_num score_sum
            elif words[0] == "result":
                words[4] = str(int(words[4]) + 500)  # result outcome score count score_sum
            lines[i] = " ".join(words) + "\n"
        body = "".join(lines)
        path = self.write_replay("head-start.replay", body + "check " + hashlib.sha256(body.encode()).hexdigest() + "\n")
        result = run("--headless", "--verify", path)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        reply = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertFalse(reply["verified"])
        self.assertIn("does not begin with a new run", reply["reason"])
        self.assertEqual(reply["run"]["score_sum"], 500)

    def test_refusals_name_their_reason(self):
        # One digit deep inside the clock readings, where the file still parses.
        position = self.text.index("clock ") + 200
        while not self.text[position].isdigit():
            position += 1
        edited = self.text[:position] + ("1" if self.text[position] != "1" else "2") + self.text[position + 1:]
        packed = bytearray(self.bytes)
        packed[len(packed) // 2] ^= 0x20
        cases = [
            ("edited byte of the text", self.write_replay("edited.replay", edited), 2, "check sum"),
            ("edited byte of the file", self.write("edited-file.replay", bytes(packed)), 2, "damaged"),
            ("cut short", self.write("short.replay", self.bytes[:len(self.bytes) // 2]), 2, "damaged"),
            ("other version",
             self.write_replay("v1.replay", "zarvok-replay 1" + self.text[self.text.index("\n"):]), 2,
             "version 1"),
            ("forged result", self.write_replay("forged.replay", self.forged_result()), 1,
             "otherwise than the replay claims"),
        ]
        for name, path, code, reason in cases:
            with self.subTest(name):
                result = run("--headless", "--verify", path)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(reason, result.stdout + result.stderr)
                self.assertIn('"verified":false', result.stdout)

    def test_a_changed_character_file_is_refused(self):
        resources = os.path.join(self.dir, "resources")
        os.mkdir(resources)
        for entry in os.listdir(RESOURCES):
            if entry != "xml":
                os.symlink(os.path.join(RESOURCES, entry), os.path.join(resources, entry))
        shutil.copytree(os.path.join(RESOURCES, "xml"), os.path.join(resources, "xml"))
        with open(os.path.join(resources, "xml", "chara_muaythai02.xml"), "a") as f:
            f.write("\n")
        result = run("--headless", "--verify", self.replay, resources=resources)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("chara_muaythai02.xml has changed", result.stdout + result.stderr)


def with_check(body):
    """A replay text whose check line matches its body."""
    import hashlib
    return body + "check " + hashlib.sha256(body.encode()).hexdigest() + "\n"


class PastTheFight(unittest.TestCase):
    """A single-player fight left through the quit dialog: the recording goes on into the title,
    which seeds the random generator from the clock."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        inputs = os.path.join(cls.dir, "in.txt")
        with open(inputs, "w") as f:
            f.write("400 down 500 250\n401 up 500 250\n500 key back\n520 down 220 150\n521 up 220 150\n")
        cls.replay = os.path.join(cls.dir, "run.replay")
        cls.trace = os.path.join(cls.dir, "run.jsonl")
        result = run("--headless", "--frames", "700", "--fight", "--mode", "0", "--player", "1", "--enemy",
                     "6", "--seed", "7", "--input", inputs, "--trace", cls.trace, "--record", cls.replay)
        assert result.returncode == 0, result.stderr
        with open(cls.replay, "rb") as f:
            cls.text = unpack(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_replay_gives_the_recorded_trace_byte_for_byte_on_another_clock(self):
        with open(self.trace, "rb") as f:
            original = f.read()
        self.assertGreater(original.count(b'{"seed":'), 3, "the title seeded after the fight")
        trace = os.path.join(self.dir, "replayed.jsonl")
        result = run("--headless", "--seed", "99", "--replay", self.replay, "--trace", trace)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(trace, "rb") as f:
            self.assertEqual(original, f.read())

    def test_a_screen_seed_left_out_of_the_file_is_seen(self):
        body = self.text[:self.text.rindex("check ")]
        lines = ["screens 0\n" if line.startswith("screens ") else line
                 for line in body.splitlines(keepends=True)]
        path = os.path.join(self.dir, "cut.replay")
        with open(path, "wb") as f:
            f.write(pack(with_check("".join(lines))))
        result = run("--headless", "--seed", "99", "--verify", path)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("more often than recorded", result.stdout)


if __name__ == "__main__":
    unittest.main()
