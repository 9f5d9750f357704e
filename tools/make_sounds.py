#!/usr/bin/env python3
"""Writes the project's own sounds: the two built-in menu sounds and the
sample game's effects (16-bit mono WAV) and its music (a Standard MIDI File).

Run from the repository root: python3 tools/make_sounds.py
The output is the same on every run, so the files can be kept in git.
"""

import math
import os
import random
import struct

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def square(phase):
    return 1.0 if (phase % 1.0) < 0.5 else -1.0


def tone(freqs, seconds, volume=0.35, wave=square, decay=4.0):
    """Plays `freqs` one after another in `seconds`, each with a soft attack and decay."""
    out = []
    per = int(RATE * seconds / len(freqs))
    for f in freqs:
        phase = 0.0
        for i in range(per):
            t = i / RATE
            env = min(1.0, i / 60.0) * math.exp(-decay * t / (per / RATE))
            out.append(volume * env * wave(phase))
            phase += f / RATE
    return out


def sweep(f0, f1, seconds, volume=0.35, noise=0.0, seed=1):
    rng = random.Random(seed)
    n = int(RATE * seconds)
    out, phase = [], 0.0
    for i in range(n):
        k = i / n
        f = f0 * (f1 / f0) ** k
        env = min(1.0, i / 60.0) * (1.0 - k) ** 1.5
        s = square(phase) * (1.0 - noise) + (rng.random() * 2 - 1) * noise
        out.append(volume * env * s)
        phase += f / RATE
    return out


def note(n):
    return 440.0 * 2 ** ((n - 69) / 12)


# --- MIDI -----------------------------------------------------------------

def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return bytes(out)


def write_midi(path, events, division, end_tick):
    """`events`: (tick, bytes) pairs; one track (format 0)."""
    events = sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80))
    track, now = b"", 0
    for tick, data in events:
        track += varlen(tick - now) + data
        now = tick
    track += varlen(end_tick - now) + b"\xff\x2f\x00"
    head = b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
    with open(path, "wb") as f:
        f.write(head + b"MTrk" + struct.pack(">I", len(track)) + track)


def bgm(path):
    q = 96  # ticks per quarter note
    bpm = 144
    ev = [(0, b"\xff\x51\x03" + struct.pack(">I", 60000000 // bpm)[1:]),
          (0, b"\xff\x58\x04\x04\x02\x18\x08"),
          (0, bytes([0xC0, 80])),   # square lead
          (0, bytes([0xC1, 33])),   # finger bass
          (0, bytes([0xC2, 11])),   # vibraphone chords
          (0, bytes([0xB0, 7, 90])), (0, bytes([0xB1, 7, 100])), (0, bytes([0xB2, 7, 70]))]

    def play(ch, key, start, length, vel):
        ev.append((start, bytes([0x90 | ch, key, vel])))
        ev.append((start + length, bytes([0x80 | ch, key, 0])))

    # C  G  Am F, twice, then C F G C: sixteen bars in all.
    chords = [(60, [0, 4, 7]), (55, [0, 4, 7]), (57, [0, 3, 7]), (53, [0, 4, 7])] * 3
    chords += [(60, [0, 4, 7]), (53, [0, 4, 7]), (55, [0, 4, 7]), (60, [0, 4, 7])]
    rhythm = [(0, 1), (1, 0.5), (1.5, 0.5), (2, 1), (3, 0.5), (3.5, 0.5)]
    shapes = [[0, 2, 4, 2, 4, 7], [7, 4, 2, 4, 2, 0], [4, 7, 9, 7, 4, 2], [2, 4, 0, 2, 4, 7]]
    scale = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16]
    for bar, (root, triad) in enumerate(chords):
        start = bar * 4 * q
        for i, iv in enumerate(triad):
            play(2, root + iv, start, 4 * q - 8, 55)
        for beat in range(4):
            key = root - 24 + (7 if beat % 2 else 0)
            play(1, key, start + beat * q, q - 6, 90)
        shape = shapes[bar % 4] if bar < 15 else [7, 4, 0, 4, 7, 12]
        for (at, dur), step in zip(rhythm, shape):
            key = 72 + (scale[step] if step < len(scale) else step) + (root - 60 if bar % 4 == 1 else 0)
            play(0, key, start + int(at * q), int(dur * q) - 6, 100)
        for beat in range(4):  # kick on 1 and 3, snare on 2 and 4, hats on the offbeats
            play(9, 36 if beat % 2 == 0 else 38, start + beat * q, q // 4, 90)
            play(9, 42, start + beat * q + q // 2, q // 4, 60)
    write_midi(path, ev, q, len(chords) * 4 * q)


def main():
    system = os.path.join(ROOT, "assets", "system")
    sample = os.path.join(ROOT, "games", "sample")
    os.makedirs(system, exist_ok=True)
    os.makedirs(sample, exist_ok=True)
    write_wav(os.path.join(system, "select.wav"), tone([note(81)], 0.06, 0.25))
    write_wav(os.path.join(system, "ok.wav"), tone([note(84), note(91)], 0.14, 0.25))
    write_wav(os.path.join(sample, "select.wav"), tone([note(88)], 0.05, 0.22))
    write_wav(os.path.join(sample, "accept.wav"), tone([note(79), note(84), note(88)], 0.18, 0.22))
    write_wav(os.path.join(sample, "jump.wav"), sweep(280, 900, 0.18))
    write_wav(os.path.join(sample, "stomp.wav"), sweep(420, 70, 0.16, 0.45, noise=0.35))
    write_wav(os.path.join(sample, "clear.wav"),
              tone([note(72), note(76), note(79), note(84)], 0.6, 0.3, decay=2.0))
    write_wav(os.path.join(sample, "over.wav"),
              tone([note(67), note(64), note(60), note(55)], 0.8, 0.3, decay=2.5))
    bgm(os.path.join(sample, "bgm.mid"))


if __name__ == "__main__":
    main()
