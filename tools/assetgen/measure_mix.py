# Records what a player hears and measures it: the game runs headless with its sound on the audio
# device (SDL's "disk" driver writes the mix to a file, in real time), at the stored volumes of a fresh
# configuration (the defaults) or the ones given, on the title screen and in a fight with scripted
# blows. Prints the integrated loudness (LUFS), the true peak (dBTP, from 4x oversampling) and how
# often the mix limiter turned the sound down, for the title, the fight, and the fight's music and
# effects alone.
#
#   python3 tools/assetgen/measure_mix.py --game build/default/desktop/zarvok --resources build/default/Resources
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.audio import RATE, loudness_lufs  # noqa: E402

FPS = 60
TITLE_FRAMES = 32 * FPS
TITLE_SKIP_SECONDS = 2.0  # the title's first moments: the music's fade-in
# The fight: the lead-in (names, "Get set", "Ready", "Fight") lasts about 6.5 s; the player then
# throws a blow about every half second for half a minute, and the computer fights back.
FIGHT_START_FRAME = 420
FIGHT_FRAMES = FIGHT_START_FRAME + 32 * FPS
FIGHT_SKIP_SECONDS = FIGHT_START_FRAME / FPS


def fight_input():
    """Taps, flicks and charged moves at a player's pace, from the fight's start to its end."""
    lines = []
    frame = FIGHT_START_FRAME
    moves = [[(0, "down 400 240"), (3, "up 400 240")],
             [(0, "down 400 240"), (2, "move 470 240"), (3, "up 470 240")],
             [(0, "down 400 240"), (3, "up 400 240")],
             [(0, "down 400 240"), (8, "move 400 320"), (9, "up 400 320")],
             [(0, "down 400 240"), (2, "move 330 240"), (3, "up 330 240")]]
    i = 0
    while frame < FIGHT_FRAMES - 20:
        for offset, what in moves[i % len(moves)]:
            lines.append(f"{frame + offset} {what}")
        frame += 26 + (i * 7) % 11
        i += 1
    return "\n".join(lines) + "\n"


def record(game, resources, args, frames, settings, folder, name):
    """Runs the game and returns (stereo float samples, the limiter's counts or None)."""
    config = os.path.join(folder, name)
    os.makedirs(config, exist_ok=True)
    if settings:
        with open(os.path.join(config, "settings.txt"), "w", encoding="utf-8") as f:
            f.write("# zarvok settings 1\n")
            for key, value in settings.items():
                f.write(f"{key}\t{value}\n")
    raw = os.path.join(folder, name + ".raw")
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw, SDL_VIDEODRIVER="dummy")
    command = [game, "--headless", "--audio-device", "--frames", str(frames), "--config-dir", config,
               "--resources", resources] + args
    run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=frames / FPS + 60)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with {run.returncode}:\n{run.stderr[-2000:]}")
    data = np.fromfile(raw, dtype="<i2").astype(float) / 32768.0
    limiter = re.search(r"of (\d+) frames the mix limiter met (\d+) at the ceiling .* played (\d+) turned down",
                        run.stdout + run.stderr)
    counts = {"frames": int(limiter[1]), "at_ceiling": int(limiter[2]), "turned_down": int(limiter[3])} \
        if limiter else None
    return data[: len(data) // 2 * 2].reshape(-1, 2), counts


def true_peak_dbtp(samples):
    """The highest level between samples too, as 4x oversampling (band-limited, by FFT) shows it."""
    peak = 0.0
    block = RATE * 4
    for ch in samples.T:
        for start in range(0, len(ch), block):
            part = ch[max(0, start - 64): start + block + 64]
            if len(part) < 2:
                continue
            spectrum = np.fft.rfft(part)
            up = np.fft.irfft(spectrum, len(part) * 4) * 4
            peak = max(peak, float(np.max(np.abs(up))))
    return 20 * np.log10(peak) if peak > 0 else float("-inf")


def measure(game, resources, volumes=None):
    """Every figure, as a dictionary."""
    volumes = volumes or {}
    fight_args = ["--fight", "--mode", "2", "--player", "1", "--enemy", "6", "--seed", "1700003000"]
    with tempfile.TemporaryDirectory(prefix="zarvok_mix_") as folder:
        script = os.path.join(folder, "fight.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write(fight_input())
        fight_args += ["--input", script]
        runs = {
            "title": ([], TITLE_FRAMES, dict(volumes), TITLE_SKIP_SECONDS),
            "fight": (fight_args, FIGHT_FRAMES, dict(volumes), FIGHT_SKIP_SECONDS),
            "fight_music": (fight_args, FIGHT_FRAMES, dict(volumes, EffectsVolume=0), FIGHT_SKIP_SECONDS),
            "fight_effects": (fight_args, FIGHT_FRAMES, dict(volumes, MusicVolume=0), FIGHT_SKIP_SECONDS),
        }
        with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
            futures = {name: pool.submit(record, game, resources, a, n, s, folder, name)
                       for name, (a, n, s, _) in runs.items()}
            results = {}
            for name, future in futures.items():
                samples, limiter = future.result()
                skip = int(runs[name][3] * RATE)
                part = samples[skip:]
                results[name] = {
                    "seconds": round(len(part) / RATE, 1),
                    "lufs": round(loudness_lufs(part), 1),
                    "dbtp": round(true_peak_dbtp(part), 2),
                    "at_ceiling_percent":
                        round(100.0 * limiter["at_ceiling"] / limiter["frames"], 3) if limiter else None,
                    "turned_down_percent":
                        round(100.0 * limiter["turned_down"] / limiter["frames"], 3) if limiter else None,
                }
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--game", required=True, help="the zarvok program")
    ap.add_argument("--resources", required=True, help="its Resources folder")
    ap.add_argument("--music", type=int, help="MusicVolume in percent (default: the game's)")
    ap.add_argument("--effects", type=int, help="EffectsVolume in percent (default: the game's)")
    args = ap.parse_args()
    volumes = {}
    if args.music is not None:
        volumes["MusicVolume"] = args.music
    if args.effects is not None:
        volumes["EffectsVolume"] = args.effects
    print(json.dumps(measure(args.game, args.resources, volumes), indent=2))


if __name__ == "__main__":
    main()
