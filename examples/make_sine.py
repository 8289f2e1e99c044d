#!/usr/bin/env python3
"""Writes SINE.WAV, the bundled example: a quarter second of a decaying 440 Hz tone,
16-bit mono PCM at 22050 Hz."""
import math
import struct
import sys
import wave

path = sys.argv[1] if len(sys.argv) > 1 else "SINE.WAV"
rate = 22050
frames = rate // 4
with wave.open(path, "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    data = b"".join(
        struct.pack("<h", int(20000 * math.exp(-4 * i / frames) * math.sin(2 * math.pi * 440 * i / rate)))
        for i in range(frames))
    out.writeframes(data)
