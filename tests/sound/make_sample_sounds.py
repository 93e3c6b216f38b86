#!/usr/bin/env python3
"""Writes the sample game's interface sounds into sample/Sound: short sine
tones, 22,050 Hz mono 16-bit PCM.

    python3 tests/sound/make_sample_sounds.py
"""
import math
import os
import struct
import wave

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "sample", "Sound")

# name: [(frequency Hz, milliseconds), ...]
SOUNDS = {
    "SEcmove.wav": [(1200, 45)],
    "SEok.wav": [(660, 60), (990, 90)],
    "SEcancel.wav": [(520, 60), (350, 90)],
}


def tone(parts):
    samples = []
    phase = 0.0
    for hz, ms in parts:
        n = RATE * ms // 1000
        for i in range(n):
            attack = min(1.0, i / (RATE * 0.003))
            release = 1.0 - i / n
            samples.append(int(0.35 * 32767 * attack * release * math.sin(phase)))
            phase += 2 * math.pi * hz / RATE
    return samples


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, parts in SOUNDS.items():
        with wave.open(os.path.join(OUT, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", s) for s in tone(parts)))


if __name__ == "__main__":
    main()
