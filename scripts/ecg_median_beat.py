#!/usr/bin/env python3
"""The median beat of one lead of a recording in tests/data/physionet, plotted at every sample.

    python3 scripts/ecg_median_beat.py RECORD LEAD [--seconds S] [--from MS] [--to MS] [--png FILE]
    python3 scripts/ecg_median_beat.py --beat FILE [--png FILE]

RECORD is 100, 03700181 or a103l; LEAD the signal's index in the record (100: 0 MLII, 1 V5;
03700181: 0 MCL1; a103l: 0 II, 1 V). The beats are those of the first S seconds (300 unless
given): on record 100 its reference beats labelled normal, on the others each largest deflection
of the lead (upwards or downwards, whichever the lead's QRS complexes show) standing clear of the
lead's slow baseline. Each beat is cut around its R wave (its sample of largest deflection) from
MS before to MS after it, and the median of the beats is taken at every sample. The table printed
gives, per sample, its offset from R (samples and ms), the median value (mV) and the slope to the
next sample (mV per ms); the PNG (written when asked for) draws every sample as a dot on a grid of
10 ms (darker every 50 ms, labelled in ms from R) and 0.05 mV (labelled in mV). Standard Python only.

With --beat, the beat plotted is one group's averaged beat as the ECG wave-point tests write it
(run them with ECG_GROUP_BEATS set to a folder): a first line "RATE R" (samples/s, the fiducial
sample), then one value (mV) per line.
"""

import argparse
import os
import statistics
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "physionet")


def format212(path, per_frame, signal, gain, baseline, frames):
    with open(path, "rb") as f:
        data = f.read()
    frame = sum(per_frame)
    offset = sum(per_frame[:signal])
    out = []
    for fr in range(frames):
        for s in range(per_frame[signal]):
            index = fr * frame + offset + s
            at = 3 * (index // 2)
            if at + 2 >= len(data):
                return out
            b0, b1, b2 = data[at], data[at + 1], data[at + 2]
            v = (b0 | ((b1 & 0x0F) << 8)) if index % 2 == 0 else (b2 | ((b1 & 0xF0) << 4))
            if v >= 2048:
                v -= 4096
            out.append((v - baseline) / gain)
    return out


def a103l(signal, frames):
    gain = 7247.0 if signal == 0 else 1.052e4
    with open(os.path.join(DATA, "a103l.mat"), "rb") as f:
        data = f.read()
    out = []
    for fr in range(frames):
        at = 24 + 2 * (3 * fr + signal)
        if at + 1 >= len(data):
            break
        out.append(struct.unpack_from("<h", data, at)[0] / gain)
    return out


def mit_normal_beats(path):
    with open(path, "rb") as f:
        data = f.read()
    beats, time, at = [], 0, 0
    while at + 1 < len(data):
        w = data[at] | (data[at + 1] << 8)
        at += 2
        if w == 0:
            break
        code, value = w >> 10, w & 0x3FF
        if code == 59:
            hi = data[at] | (data[at + 1] << 8)
            lo = data[at + 2] | (data[at + 3] << 8)
            time += struct.unpack("<i", struct.pack("<I", (hi << 16) | lo))[0]
            at += 4
        elif code == 63:
            at += value + (value & 1)
        elif code in (60, 61, 62):
            pass
        else:
            time += value
            if code == 1:
                beats.append(time)
    return beats


def running_median(x, half):
    # The slow baseline: the median over a second around each sample, taken every 20 samples.
    step = 20
    knots = []
    for c in range(0, len(x), step):
        knots.append(statistics.median(x[max(0, c - half):c + half + 1]))
    return [knots[min(i // step, len(knots) - 1)] for i in range(len(x))]


def largest_deflections(x, rate):
    base = running_median(x, int(rate * 0.5))
    d = [a - b for a, b in zip(x, base)]
    # Far from the baseline as the QRS complexes are, not as a single artefact is: the 99.5th
    # percentile either way.
    ranked = sorted(d)
    high, low = ranked[int(0.995 * (len(d) - 1))], ranked[int(0.005 * (len(d) - 1))]
    sign = 1.0 if high >= -low else -1.0
    level = 0.5 * (high if sign > 0 else -low)
    gap = int(0.25 * rate)
    beats, i = [], 0
    while i < len(d):
        if sign * d[i] > level:
            end = min(len(d), i + gap)
            j = max(range(i, end), key=lambda k: sign * d[k])
            beats.append(j)
            i = j + gap
        else:
            i += 1
    return beats

# Digits, point and minus sign, 3 by 5 pixels, for the axis labels.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001001001",
    "8": "111101111101111", "9": "111101111001111", ".": "000000000000010", "-": "000000111000000",
}


def plot(path, med, before, rate, from_ms, to_ms, title):
    w, h, m, zoom = 1400, 700, 60, 2
    px = [[(255, 255, 255)] * w for _ in range(h)]

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c

    def line(x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def text(x, y, t, c=(0, 0, 0)):
        for ch in t:
            g = FONT.get(ch)
            if g:
                for k, bit in enumerate(g):
                    if bit == "1":
                        for a in range(zoom):
                            for b in range(zoom):
                                put(x + (k % 3) * zoom + a, y + (k // 3) * zoom + b, c)
            x += 4 * zoom

    lo, hi = min(med), max(med)
    lo, hi = lo - 0.05 * (hi - lo), hi + 0.05 * (hi - lo)
    ms = 1000.0 / rate
    X = lambda k: round(m + (w - 2 * m) * k / (len(med) - 1))
    Y = lambda v: round(h - m - (h - 2 * m) * (v - lo) / (hi - lo))
    t = -10 * int(from_ms / 10)
    while t <= to_ms:
        xx = X(before + t / ms)
        line(xx, m, xx, h - m, (140, 140, 140) if t % 50 == 0 else (225, 225, 225))
        if t % 50 == 0:
            text(xx - 6, h - m + 8, str(t))
        t += 10
    v = 0.05 * int(lo / 0.05)
    while v <= hi:
        yy = Y(v)
        line(m, yy, w - m, yy, (225, 225, 225))
        text(4, yy - 5, f"{v:.2f}")
        v += 0.05
    for k in range(1, len(med)):
        line(X(k - 1), Y(med[k - 1]), X(k), Y(med[k]), (0, 0, 255))
    for k, v in enumerate(med):
        for a in (-1, 0, 1):
            for b in (-1, 0, 1):
                put(X(k) + a, Y(v) + b, (0, 0, 0))
    print("# plot: " + title + f" at {path}")
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    chunk = lambda tag, data: struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    a = argparse.ArgumentParser()
    a.add_argument("record", nargs="?")
    a.add_argument("lead", type=int, nargs="?")
    a.add_argument("--beat")
    a.add_argument("--seconds", type=int, default=300)
    a.add_argument("--from", dest="before", type=float, default=150.0)
    a.add_argument("--to", dest="after", type=float, default=150.0)
    a.add_argument("--png")
    o = a.parse_args()
    if o.beat:
        with open(o.beat) as f:
            head, *values = f.read().split("\n")
        rate, r = float(head.split()[0]), int(head.split()[1])
        beat = [float(v) for v in values if v.strip()]
        show(o, beat, r, rate, f"{os.path.basename(o.beat)}, one group's average")
        return
    if o.record == "100":
        rate = 360.0
        x = format212(os.path.join(DATA, "100.dat"), [1, 1], o.lead, 200.0, 1024, o.seconds * 360)
        beats = [b for b in mit_normal_beats(os.path.join(DATA, "100.atr")) if b < len(x)]
    elif o.record == "03700181":
        rate = 500.0
        x = format212(os.path.join(DATA, "03700181.dat"), [4, 1, 1], 0, 2963.77, 0, o.seconds * 125)
        beats = largest_deflections(x, rate)
    elif o.record == "a103l":
        rate = 250.0
        x = a103l(o.lead, o.seconds * 250)
        beats = largest_deflections(x, rate)
    else:
        sys.exit("record: 100, 03700181 or a103l")
    # Each beat at its own sample of largest deflection within 30 ms of the mark.
    reach = int(0.03 * rate)
    base = running_median(x, int(rate * 0.5))
    sign = 1.0 if max(x) - statistics.median(x) >= statistics.median(x) - min(x) else -1.0
    if o.record != "100":
        d = sorted(p - q for p, q in zip(x, base))
        sign = 1.0 if d[int(0.995 * (len(d) - 1))] >= -d[int(0.005 * (len(d) - 1))] else -1.0
    before = int(round(o.before * rate / 1000.0))
    after = int(round(o.after * rate / 1000.0))
    cut = []
    for b in beats:
        lo, hi = max(0, b - reach), min(len(x), b + reach + 1)
        r = max(range(lo, hi), key=lambda k: sign * (x[k] - base[k]))
        if r - before >= 0 and r + after < len(x):
            cut.append(x[r - before:r + after + 1])
    if not cut:
        sys.exit("no beats")
    med = [statistics.median(c[k] for c in cut) for k in range(before + after + 1)]
    print(f"# {o.record} lead {o.lead}: median of {len(cut)} beats, {rate:g} samples/s")
    show(o, med, before, rate, f"{o.record} lead {o.lead}, median of {len(cut)} beats")


def show(o, med, before, rate, title):
    ms = 1000.0 / rate
    print("# offset  ms       mV        slope mV/ms")
    for k, v in enumerate(med):
        slope = (med[k + 1] - v) / ms if k + 1 < len(med) else 0.0
        print(f"{k - before:6d} {((k - before) * ms):8.1f} {v:9.4f} {slope:10.4f}")
    if o.png:
        plot(o.png, med, before, rate, before * ms, (len(med) - 1 - before) * ms, title)


if __name__ == "__main__":
    main()
