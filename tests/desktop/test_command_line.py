"""The desktop program's command line as a user meets it: --help names every option the game reads,
and a mistyped option or a value left out stops the program with exit code 2 and a message."""
import os
import subprocess
import tempfile
import unittest

BIN = os.environ["ZARVOK_BIN"]


def run(*args, cwd=None):
    with tempfile.TemporaryDirectory() as config:
        return subprocess.run([BIN, "--config-dir", config, *args], capture_output=True, text=True,
                              timeout=120, cwd=cwd)


class Help(unittest.TestCase):
    def test_help_lists_the_hosts_and_the_games_options(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("headless", "frames", "screenshot", "input", "seed", "resources", "config-dir",
                     "window", "help", "fight", "mode", "player", "enemy", "stage", "trace", "demo"):
            with self.subTest(option=name):
                self.assertRegex(result.stdout, r"\n  --" + name + r"\b")


class RefusedArguments(unittest.TestCase):
    CASES = [
        (["--fihgt"], "unknown option --fihgt"),
        (["--headless", "--fight", "--mode"], "--mode needs a value"),
        (["--headless", "--fight", "--mode", "--stage", "3"], "--mode needs a value"),
        (["--headless", "--fight=1"], "--fight takes no value"),
        (["--headless", "--screenshot", "18446744073709551615:/tmp/x.png"], "FRAME from 0 to"),
        (["--headless", "--frames", "9000000000000000000"], "--frames needs a whole number"),
    ]

    def test_each_is_refused_with_exit_code_2_and_a_message_naming_it(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn("--help", result.stderr)

    def test_an_input_folder_or_an_input_line_past_the_limit_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            far = os.path.join(tmp, "far.txt")
            with open(far, "w") as f:
                f.write("9000000000000000000 down 400 240\n")
            for path, message in ((tmp, "is not a regular file"), (far, "past the last frame")):
                with self.subTest(path=path):
                    result = run("--headless", "--input", path)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(message, result.stderr)


class Trace(unittest.TestCase):
    def test_a_trace_that_cannot_be_written_fails_the_run_with_exit_code_4(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [("/dev/full", "writing failed"), (os.path.join(tmp, "no", "such", "folder.jsonl"),
                                                      "cannot write")]
            for path, message in cases:
                with self.subTest(path=path):
                    result = run("--headless", "--frames", "30", "--fight", "--trace", path)
                    self.assertEqual(result.returncode, 4, result.stderr)
                    self.assertIn(message, result.stderr)

    def test_a_written_trace_ends_the_run_with_exit_code_0(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "t.jsonl")
            result = run("--headless", "--frames", "30", "--fight", "--trace", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(path) as f:
                self.assertTrue(f.read().endswith("}\n"))


if __name__ == "__main__":
    unittest.main()


class OfflineStart(unittest.TestCase):
    """The HTTP client's library (libcurl, with the TLS and auth libraries it needs) is loaded by the
    first request: a start that never goes online does not map it."""

    def test_the_title_and_a_fight_load_no_http_library(self):
        env = dict(os.environ, LD_DEBUG="files")
        for args in (["--headless", "--frames", "30"], ["--headless", "--fight", "--frames", "30"]):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as config:
                result = subprocess.run([BIN, "--config-dir", config, *args], capture_output=True, text=True,
                                        timeout=120, env=env)
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                loaded = [line for line in result.stderr.splitlines() if "file=" in line]
                self.assertTrue(any("libSDL2" in line for line in loaded), "the loader's report is missing")
                self.assertFalse([line for line in loaded if "libcurl" in line])
