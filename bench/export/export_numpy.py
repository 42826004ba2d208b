#!/usr/bin/env python3
"""The analysis of kalvaro-export --csv written plainly with numpy: the
yardstick of the export benchmark.

    export_numpy.py --out FOLDER FILE_OR_FOLDER...

For each waveform file (a folder stands for its *.hmg files): the timebase
code and channel 1's samples, the 512 points (real part sample 4i + 1, imaginary
part sample 4i, both minus 128), normalisation to a largest |re| + |im| of 100,
DC removal, numpy.fft.fft, the magnitude estimate max + 0.3 * min of the
absolute parts, the fold k with N - 1 - k, and FOO.csv with the same rows as
kalvaro-export writes (bin, frequency in Hz, folded magnitude of bins 0..255).
"""
import argparse
import os
import sys

import numpy as np

N = 512
BINS = N // 2
FOLD = np.arange(N - 1, N - 1 - BINS, -1)  # partner N - 1 - k of bin k


def bin_width(code):
    code &= 31
    t = 10.0 ** (code // 3) * (50.0, 100.0, 200.0)[code % 3]  # ns per division
    dt = t / 200 * 4 / 1000000000
    return 1 / (512 * dt)


def spectrum(samples):
    s = samples.astype(np.float64) - 128
    points = s[1:2048:4] + 1j * s[0:2048:4]
    largest = np.max(np.abs(points.real) + np.abs(points.imag))
    if largest > 0:
        points *= 100 / largest
    points -= points.real.mean() + 1j * points.imag.mean()
    x = np.fft.fft(points)
    a = np.abs(x.real)
    b = np.abs(x.imag)
    estimate = np.maximum(a, b) + 0.3 * np.minimum(a, b)
    return estimate[:BINS] + estimate[FOLD]


def export(path, out_dir):
    data = np.fromfile(path, dtype=np.uint8, count=2049)
    if data.size < 2049:
        print(f'"{path}" is too short: {data.size} bytes', file=sys.stderr)
        return False
    folded = spectrum(data[1:])
    width = bin_width(int(data[0]))
    rows = [f"{k},{k * width!r},{m!r}" for k, m in enumerate(folded.tolist())]
    name = os.path.splitext(os.path.basename(path))[0] + ".csv"
    with open(os.path.join(out_dir, name), "w") as f:
        f.write("bin,frequency_hz,magnitude\n")
        f.write("\n".join(rows))
        f.write("\n")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    ok = True
    for item in args.inputs:
        if os.path.isdir(item):
            names = sorted(n for n in os.listdir(item) if n.lower().endswith(".hmg"))
            files = [os.path.join(item, n) for n in names]
        else:
            files = [item]
        for path in files:
            ok = export(path, args.out) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
