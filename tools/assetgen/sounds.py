# Synthesises the sound effects sound/NAME.mp3 from the recipes in assets/sound/sounds.json: layers of
# filtered noise (fixed seeds), gliding tones, swishes whose band sweeps up and down, and a voice from
# espeak-ng, mixed, saturated and levelled so all effects sound about equally loud without clipping.
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.audio import (band, envelope, fade_edges, noise, normalise, read_wav, seconds,  # noqa: E402
                            swept_band, sweep_tone, write_mp3)


def layer_noise(layer, n):
    sig = band(noise(n, layer["seed"]), layer.get("low", 0), layer.get("high"))
    return sig / (np.max(np.abs(sig)) or 1.0) * envelope(n, layer["attack"], layer["decay"], layer.get("hold", 0))


def layer_sweep_noise(layer, n):
    """A swish: the band rises to its peak at the middle and falls; loudness follows a bell curve."""
    pos = np.linspace(0.0, 1.0, n)
    up = layer["from"] * (layer["peak"] / layer["from"]) ** np.clip(pos * 2, 0, 1)
    down = layer["peak"] * (layer["to"] / layer["peak"]) ** np.clip(pos * 2 - 1, 0, 1)
    centres = np.where(pos < 0.5, up, down)
    sig = swept_band(noise(n, layer["seed"]), centres, layer["width"])
    bell = np.sin(np.pi * pos) ** 2 * (1 - 0.5 * pos)
    return sig / (np.max(np.abs(sig)) or 1.0) * bell


def layer_tone(layer, n):
    sig = sweep_tone(n, layer["f0"], layer["f1"], layer["glide"], layer["shape"])
    return sig * envelope(n, layer["attack"], layer["decay"], layer.get("hold", 0))


def layer_voice(layer, n):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "voice.wav")
        cmd = ["espeak-ng", "-v", layer["voice"], "-p", str(layer["pitch"]), "-s", str(layer["speed"]),
               "-a", "180", "-w", path, layer["text"]]
        result = subprocess.run(cmd, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"sounds: espeak-ng failed: {result.stderr.strip()}")
        voice = read_wav(path)
    # Drop the leading silence so the shout starts at once.
    start = int(np.argmax(np.abs(voice) > 0.02 * np.max(np.abs(voice))))
    voice = band(voice[start:start + n], layer.get("low", 0), layer.get("high"))
    out = np.zeros(n)
    out[:len(voice)] = voice / (np.max(np.abs(voice)) or 1.0)
    return out * envelope(n, 0.005, 0.35, hold=0.2)


LAYERS = {"noise": layer_noise, "sweep_noise": layer_sweep_noise, "tone": layer_tone, "voice": layer_voice}


def render(name, recipe):
    n = seconds(recipe["length"])
    mix = np.zeros(n)
    for layer in recipe["layers"]:
        kind = layer["kind"]
        if kind not in LAYERS:
            sys.exit(f"sounds: '{name}': unknown layer kind '{kind}' (known: {', '.join(sorted(LAYERS))})")
        delay = seconds(layer.get("delay", 0))
        mix[delay:] += layer["gain"] * LAYERS[kind](layer, n - delay)
    drive = recipe.get("drive", 1.0)
    if drive != 1.0:
        mix = np.tanh(drive * mix / (np.max(np.abs(mix)) or 1.0))
    return fade_edges(normalise(mix, recipe["rms"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.src, "sounds.json"), encoding="utf-8") as f:
        recipes = json.load(f)["sounds"]
    for name, recipe in sorted(recipes.items()):
        samples = render(name, recipe)
        write_mp3(samples, os.path.join(args.out, "sound", name + ".mp3"))


if __name__ == "__main__":
    main()
