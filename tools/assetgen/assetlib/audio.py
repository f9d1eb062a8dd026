# Sound helpers shared by the sound and music generators: a seeded noise source, envelopes, spectral
# filters, level normalising, integrated loudness (LUFS) and MP3 encoding with lame (no tags, so
# equal samples give equal bytes).
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100


def seconds(n):
    return int(round(n * RATE))


def noise(length, seed):
    return np.random.default_rng(seed).uniform(-1.0, 1.0, length)


def band(signal, low, high, order=2):
    """Keeps the frequencies between low and high (Hz) with Butterworth-like shoulders of the given
    order; 0 for low or None for high leaves that side open. Done in one FFT."""
    spectrum = np.fft.rfft(signal)
    freqs = np.maximum(np.fft.rfftfreq(len(signal), 1.0 / RATE), 1e-3)
    gain = np.ones_like(freqs)
    if low:
        gain /= np.sqrt(1.0 + (low / freqs) ** (2 * order))
    if high:
        gain /= np.sqrt(1.0 + (freqs / high) ** (2 * order))
    return np.fft.irfft(spectrum * gain, len(signal))


def swept_band(signal, centres, width_ratio, block=1024):
    """Band-passes `signal` around a centre frequency that moves along `centres` (one value per sample),
    block by block with overlapping Hann windows."""
    hop = block // 2
    out = np.zeros(len(signal) + block)
    padded = np.concatenate([signal, np.zeros(block)])
    window = np.hanning(block)
    freqs = np.fft.rfftfreq(block, 1.0 / RATE)
    for start in range(0, len(signal), hop):
        c = centres[min(start + hop, len(centres) - 1)]
        spectrum = np.fft.rfft(padded[start:start + block] * window)
        gain = np.exp(-0.5 * (np.log(np.maximum(freqs, 1.0) / c) / width_ratio) ** 2)
        out[start:start + block] += np.fft.irfft(spectrum * gain, block) * window
    return out[:len(signal)] / 1.5


def envelope(length, attack, decay, hold=0.0, sustain=0.0):
    """Linear attack, optional hold, then an exponential decay with time constant `decay` (seconds)
    toward the `sustain` level (0..1)."""
    t = np.arange(length) / RATE
    env = np.where(t < attack, t / max(attack, 1e-6), 1.0)
    after = np.maximum(t - attack - hold, 0.0)
    return env * (sustain + (1.0 - sustain) * np.exp(-after / max(decay, 1e-6)))


def sweep_tone(length, f0, f1, glide, shape="sine"):
    """A tone whose frequency glides exponentially from f0 toward f1 with time constant `glide`."""
    t = np.arange(length) / RATE
    freq = f1 + (f0 - f1) * np.exp(-t / max(glide, 1e-6))
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    if shape == "sine":
        return np.sin(phase)
    if shape == "triangle":
        return 2 / np.pi * np.arcsin(np.sin(phase))
    if shape == "saw":
        return 2 * ((phase / (2 * np.pi)) % 1.0) - 1
    if shape == "square":
        return np.sign(np.sin(phase))
    raise ValueError(f"unknown tone shape '{shape}'")


def fade_edges(signal, ms=3):
    """Short fades so a sound starts and ends without a click."""
    n = min(len(signal) // 2, int(RATE * ms / 1000))
    if n > 0:
        ramp = np.linspace(0.0, 1.0, n)
        signal[:n] *= ramp
        signal[-n:] *= ramp[::-1]
    return signal


def normalise(signal, rms_target, peak_limit=0.89):
    """Scales to the RMS target (measured over the loud part), but never above the peak limit."""
    s = signal - np.mean(signal)
    loud = np.abs(s) > 0.05 * np.max(np.abs(s)) if np.any(s) else np.ones_like(s, bool)
    rms = np.sqrt(np.mean(s[loud] ** 2)) if np.any(loud) else 0.0
    if rms == 0:
        return s
    gain = min(rms_target / rms, peak_limit / np.max(np.abs(s)))
    return s * gain


def _biquad_response(freqs, b, a):
    """The complex response of the digital filter b/a (three coefficients each) at `freqs` (Hz)."""
    z = np.exp(-2j * np.pi * freqs / RATE)
    return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)


def _k_weighting(freqs):
    """The loudness meters' K-weighting at RATE: a high shelf of about +4 dB above 1.7 kHz (the head's
    effect) and a high-pass near 38 Hz, each a biquad made from its analog prototype."""
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = np.tan(np.pi * f0 / RATE)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    shelf = _biquad_response(freqs, [vh + vb * k / q + k * k, 2 * (k * k - vh), vh - vb * k / q + k * k],
                             [1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k])
    f0, q = 38.13547087602444, 0.5003270373238773
    k = np.tan(np.pi * f0 / RATE)
    high_pass = _biquad_response(freqs, [1.0, -2.0, 1.0], [1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k])
    return shelf * high_pass


def loudness_lufs(signal):
    """Integrated loudness in LUFS of mono samples or an (n, 2) array: K-weighted mean square over
    400 ms blocks overlapping by three quarters, gated at -70 LUFS and then 10 LU under the mean of
    the blocks left. The weighting is applied in one FFT over the zero-padded signal. -inf for
    silence."""
    data = np.asarray(signal, dtype=float)
    channels = data.reshape(len(data), -1).T
    pad = RATE  # room for the high-pass's tail, so the FFT's wrap-around stays silent
    n = channels.shape[1] + pad
    weighting = _k_weighting(np.fft.rfftfreq(n, 1.0 / RATE))
    block, hop = int(0.4 * RATE), int(0.1 * RATE)
    if channels.shape[1] < block:
        return float("-inf")
    starts = np.arange(0, channels.shape[1] - block + 1, hop)
    energy = np.zeros(len(starts))
    for ch in channels:
        weighted = np.fft.irfft(np.fft.rfft(ch, n) * weighting, n)[:channels.shape[1]]
        squares = np.concatenate([[0.0], np.cumsum(weighted ** 2)])
        energy += (squares[starts + block] - squares[starts]) / block

    def lufs(z):
        return -0.691 + 10 * np.log10(z) if z > 0 else float("-inf")

    blocks = np.array([lufs(z) for z in energy])
    kept = energy[blocks > -70.0]
    if len(kept) == 0:
        return float("-inf")
    relative = lufs(np.mean(kept)) - 10.0
    kept = energy[(blocks > -70.0) & (blocks > relative)]
    return lufs(np.mean(kept))


def normalise_loudness(signal, target_lufs, peak_limit=0.95):
    """Scales to the integrated loudness `target_lufs`; peaks that would pass `peak_limit` are then
    rounded off smoothly (a soft knee from 80 % of the limit), so a loud passage is not clipped."""
    gain = 10 ** ((target_lufs - loudness_lufs(signal)) / 20)
    out = np.asarray(signal, dtype=float) * gain
    knee = 0.8 * peak_limit
    over = np.abs(out) > knee
    room = peak_limit - knee
    out[over] = np.sign(out[over]) * (knee + room * np.tanh((np.abs(out[over]) - knee) / room))
    return out


def write_mp3(signal, path, bitrate=128, stereo=False):
    """Encodes float samples in -1..1 (mono, or an (n, 2) array) with lame, without ID3 tags."""
    data = np.clip(signal, -1.0, 1.0)
    pcm = np.round(data * 32767).astype("<i2")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "in.wav")
        with wave.open(wav_path, "wb") as w:
            w.setnchannels(2 if stereo else 1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        mode = "j" if stereo else "m"
        cmd = ["lame", "--quiet", "--noreplaygain", "-m", mode, "-b", str(bitrate), wav_path, path + ".tmp"]
        result = subprocess.run(cmd, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"lame failed for {path}: {result.stderr.strip()}")
    os.replace(path + ".tmp", path)


def read_wav(path):
    """Mono float samples of a 16-bit WAV file, resampled to RATE by linear interpolation."""
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float) / 32768.0
    if channels > 1:
        data = data.reshape(-1, channels).mean(axis=1)
    if rate != RATE:
        t_out = np.arange(int(len(data) * RATE / rate)) / RATE
        data = np.interp(t_out, np.arange(len(data)) / rate, data)
    return data


def read_mp3(path):
    """The samples of an MP3 file as lame decodes them: an (n, channels) float array in -1..1."""
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "out.wav")
        result = subprocess.run(["lame", "--quiet", "--decode", path, wav_path], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"lame cannot decode {path}: {result.stderr.strip()}")
        with wave.open(wav_path, "rb") as w:
            channels = w.getnchannels()
            data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float) / 32768.0
    return data.reshape(-1, channels)
