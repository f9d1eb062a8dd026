# Renders the music tracks music/NAME.mp3 from the text scores assets/music/NAME.score with a small
# synthesiser of our own (drums from tuned noise and gliding sines, bass, power chords, leads, plucks).
#
# Score format, one statement per line, a word starting with '#' begins a comment:
#   tempo BPM                       sixteenth-note steps at this tempo
#   instrument NAME KIND key=value  KIND: kick snare hat openhat crash tom bass power lead pluck
#   pattern NAME                    then lines "INSTRUMENT step step ...", then "end"
#                                   steps: "." rest, "-" hold the previous note, drums "x" (hit),
#                                   "X" (accent), "g" (ghost); melodic instruments a note name (E2, F#3, Bb4);
#                                   "|" between bars is only for the eye
#   song                            then lines "REPEATS PATTERN [PATTERN ...]" (played together; a shorter
#                                   pattern repeats to fill the longest), then "end"
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetlib.audio import (RATE, band, envelope, loudness_lufs, noise, normalise_loudness, read_mp3,  # noqa: E402
                            sweep_tone, write_mp3)

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
DRUM_KINDS = {"kick", "snare", "hat", "openhat", "crash", "tom"}
TONE_KINDS = {"bass", "power", "lead", "pluck"}
VELOCITY = {"x": 0.8, "X": 1.0, "g": 0.35}
# Every track is brought to this integrated loudness, so the two songs play equally loud and the
# music and effects volumes of the settings mean the same for both.
MUSIC_LUFS = -12.0
# Sample peaks at most 1.9 dB under full scale, so that, decoded, the peaks between samples stay
# under -1 dB of full scale.
MUSIC_PEAK = 0.80


class ScoreError(Exception):
    pass


def note_frequency(name, where):
    try:
        semitone = NOTE_NAMES[name[0].upper()]
        rest = name[1:]
        if rest[:1] == "#":
            semitone, rest = semitone + 1, rest[1:]
        elif rest[:1] == "b":
            semitone, rest = semitone - 1, rest[1:]
        midi = 12 * (int(rest) + 1) + semitone
    except (KeyError, ValueError, IndexError):
        raise ScoreError(f"{where}: '{name}' is not a note (write e.g. E2, F#3, Bb4)") from None
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def strip_comment(words):
    """Drops the words from the first one that starts with '#' (a sharp inside a note is no comment)."""
    for i, w in enumerate(words):
        if w.startswith("#"):
            return words[:i]
    return words


def parse_score(path):
    score = {"tempo": 120, "instruments": {}, "patterns": {}, "song": []}
    with open(path, encoding="utf-8") as f:
        lines = [(i + 1, strip_comment(ln.split())) for i, ln in enumerate(f)]
    block, current = None, None
    for number, words in lines:
        where = f"{path}:{number}"
        if not words:
            continue
        if block == "pattern":
            if words == ["end"]:
                block = None
            elif words[0] in ("pattern", "song", "instrument", "tempo"):
                raise ScoreError(f"{where}: pattern '{current['name']}' has no 'end' before this line")
            elif words[0] not in score["instruments"]:
                raise ScoreError(f"{where}: instrument '{words[0]}' is not declared")
            else:
                current["lines"].append((words[0], [w for w in words[1:] if w != "|"], where))
        elif block == "song":
            if words == ["end"]:
                block = None
                continue
            try:
                repeats = int(words[0])
            except ValueError:
                raise ScoreError(f"{where}: a song line starts with a repeat count") from None
            for name in words[1:]:
                if name not in score["patterns"]:
                    raise ScoreError(f"{where}: pattern '{name}' is not defined above")
            score["song"].append((repeats, words[1:], where))
        elif words[0] == "tempo":
            try:
                score["tempo"] = float(words[1])
            except (IndexError, ValueError):
                raise ScoreError(f"{where}: write 'tempo BPM' with a number of beats per minute") from None
            if score["tempo"] <= 0:
                raise ScoreError(f"{where}: the tempo must be above 0")
        elif words[0] == "instrument":
            if len(words) < 3 or words[2] not in DRUM_KINDS | TONE_KINDS:
                raise ScoreError(f"{where}: write 'instrument NAME KIND key=value...' with KIND one of "
                                 f"{' '.join(sorted(DRUM_KINDS | TONE_KINDS))}")
            params = {}
            for kv in words[3:]:
                key, _, value = kv.partition("=")
                try:
                    params[key] = value if key == "wave" else float(value)
                except ValueError:
                    raise ScoreError(f"{where}: '{kv}' is not key=number") from None
            score["instruments"][words[1]] = {"kind": words[2], **params}
        elif words[0] == "pattern":
            current = {"name": words[1], "lines": []}
            score["patterns"][words[1]] = current
            block = "pattern"
        elif words[0] == "song":
            block = "song"
        else:
            raise ScoreError(f"{where}: unknown statement '{words[0]}'")
    if block:
        raise ScoreError(f"{path}: the last '{block}' has no 'end'")
    if not score["song"]:
        raise ScoreError(f"{path}: no song section")
    for pattern in score["patterns"].values():
        lines = pattern["lines"]
        for _, steps, where in lines[1:]:
            if len(steps) != len(lines[0][1]):
                raise ScoreError(f"{where}: this line of pattern '{pattern['name']}' has {len(steps)} steps, "
                                 f"its first line {len(lines[0][1])}")
        pattern["steps"] = len(lines[0][1]) if lines else 16
    return score


def drum(kind, p, seed):
    """One drum hit as samples (cached by the caller)."""
    n = int(RATE * p.get("length", {"kick": 0.35, "snare": 0.25, "hat": 0.06, "openhat": 0.3,
                                        "crash": 1.8, "tom": 0.4}[kind]))
    if kind == "kick":
        body = sweep_tone(n, p.get("f0", 160), p.get("f1", 48), 0.03) * envelope(n, 0.001, p.get("decay", 0.16))
        click = band(noise(n, seed), 1500, 6000) * envelope(n, 0.0005, 0.004)
        return np.tanh(1.6 * (body + 0.6 * click))
    if kind == "tom":
        return sweep_tone(n, p.get("f0", 180), p.get("f1", 110), 0.05) * envelope(n, 0.001, 0.12)
    if kind == "snare":
        tone = sweep_tone(n, 260, 185, 0.02) * envelope(n, 0.001, 0.05)
        rattle = band(noise(n, seed), 1200, 9000) * envelope(n, 0.001, p.get("decay", 0.08))
        return 0.6 * tone + 2.0 * rattle
    decay = {"hat": 0.015, "openhat": 0.12, "crash": 0.6}[kind]
    return 2.5 * band(noise(n, seed), p.get("low", 7000 if kind != "crash" else 4000), None) * \
        envelope(n, 0.0005, p.get("decay", decay))


def oscillator(wave, freq, n, detune_cents=0.0, vibrato=0.0):
    t = np.arange(n) / RATE
    f = freq * 2 ** (detune_cents / 1200.0) * (1 + vibrato / 1000.0 * np.sin(2 * np.pi * 5.5 * t) *
                                               np.clip(t / 0.25, 0, 1))
    phase = np.cumsum(f) / RATE
    if wave == "saw":
        return 2 * (phase % 1.0) - 1
    if wave == "square":
        return np.where(phase % 1.0 < 0.5, 1.0, -1.0)
    if wave == "triangle":
        return 4 * np.abs((phase % 1.0) - 0.5) - 1
    return np.sin(2 * np.pi * phase)


def tone(kind, p, freq, seconds_held):
    """One melodic note of `seconds_held` plus its release."""
    release = p.get("release", 0.05 if kind != "pluck" else 0.1)
    n = int(RATE * (seconds_held + release))
    wave = p.get("wave", "saw")
    if kind == "power":
        sig = sum(oscillator(wave, freq * ratio, n, cents) for ratio, cents in
                  ((1, -7), (1, 7), (1.5, -5), (1.5, 5), (2, 0)))
        sig = np.tanh(p.get("drive", 4.0) * sig / 3.0)
    elif kind == "bass":
        sig = oscillator(wave, freq, n) + 0.6 * oscillator("sine", freq / 2, n)
    else:
        sig = oscillator(wave, freq, n, -6, p.get("vibrato", 0.0)) + oscillator(wave, freq, n, 6, p.get("vibrato", 0.0))
    sig = band(sig, p.get("low", 30), p.get("cutoff", 2000))
    held = int(RATE * seconds_held)
    env = envelope(n, p.get("attack", 0.004), p.get("decay", 10.0 if kind in ("lead", "power") else 0.25),
                   sustain=p.get("sustain", 0.0))
    # Release: a linear fade after the held steps, so no note ends with a click.
    env[held:] *= np.linspace(1.0, 0.0, n - held)
    return sig * env


def pattern_events(pattern, step_seconds):
    """(instrument, start step, token, held seconds) for every note or hit of one pattern."""
    events = []
    for inst, steps, where in pattern["lines"]:
        for i, token in enumerate(steps):
            if token in (".", "-"):
                continue
            held = 1
            while i + held < len(steps) and steps[i + held] == "-":
                held += 1
            events.append((inst, i, token, held * step_seconds, where))
    return events


def render(score, max_plays=None):
    step = 60.0 / score["tempo"] / 4
    plan = []
    for repeats, names, where in score["song"]:
        for _ in range(repeats):
            plan.append((names, where))
    if max_plays is not None:
        plan = plan[:max_plays]
    total_steps = sum(max(score["patterns"][n]["steps"] for n in names) for names, _ in plan)
    out = np.zeros((int(RATE * (total_steps * step + 2.5)), 2))
    cache = {}
    position = 0
    for names, where in plan:
        length = max(score["patterns"][n]["steps"] for n in names)
        for name, loop in ((n, k) for n in names for k in range(length // score["patterns"][n]["steps"])):
            loop_start = loop * score["patterns"][name]["steps"]
            for inst, at, token, held, token_where in pattern_events(score["patterns"][name], step):
                at += loop_start
                p = score["instruments"][inst]
                kind = p["kind"]
                if kind in DRUM_KINDS:
                    if token not in VELOCITY:
                        raise ScoreError(f"{token_where}: drum step '{token}' must be x, X, g, '.' or '-'")
                    key = (inst,)
                    if key not in cache:
                        cache[key] = drum(kind, p, seed=len(cache) + 7)
                    sig = cache[key] * VELOCITY[token]
                else:
                    key = (inst, token, round(held, 6))
                    if key not in cache:
                        cache[key] = tone(kind, p, note_frequency(token, token_where), held)
                    sig = cache[key]
                gain, pan = p.get("gain", 0.5), p.get("pan", 0.0)
                start = int(round((position + at) * step * RATE))
                end = min(start + len(sig), len(out))
                left, right = gain * np.sqrt((1 - pan) / 2), gain * np.sqrt((1 + pan) / 2)
                out[start:end, 0] += left * sig[:end - start]
                out[start:end, 1] += right * sig[:end - start]
        position += length
    # Master: gentle saturation, then the common loudness; trailing silence trimmed to the last ring.
    end = int(RATE * (total_steps * step + 2.0))
    out = out[:end]
    peak = np.max(np.abs(out)) or 1.0
    out = np.tanh(1.4 * out / peak)
    fade = int(RATE * 1.5)
    out[-fade:] *= np.linspace(1.0, 0.0, fade)[:, None]
    return normalise_loudness(out, MUSIC_LUFS, peak_limit=MUSIC_PEAK)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--excerpt", type=int, metavar="N",
                    help="render only the first N pattern plays of each song (quick checks)")
    args = ap.parse_args()
    for name in sorted(os.listdir(args.src)):
        if not name.endswith(".score"):
            continue
        try:
            score = parse_score(os.path.join(args.src, name))
            samples = render(score, args.excerpt)
        except ScoreError as e:
            sys.exit(f"music: {e}")
        write_track(samples, os.path.join(args.out, "music", name[:-len(".score")] + ".mp3"))


def write_track(samples, path):
    """Encodes a track so that the file, as a player decodes it, has the common loudness: the encoder
    drops some of the highest frequencies, which costs about half a LU, so the first encoding is
    measured and the shortfall made up once."""
    write_mp3(samples, path, stereo=True)
    shortfall = MUSIC_LUFS - loudness_lufs(read_mp3(path))
    if abs(shortfall) > 0.05:
        write_mp3(normalise_loudness(samples, MUSIC_LUFS + shortfall, peak_limit=MUSIC_PEAK), path, stereo=True)


if __name__ == "__main__":
    main()
