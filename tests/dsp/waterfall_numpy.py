"""The strongest bin of each record's spectrum, from its definition: the 2048
samples less their mean, a Hann window, the discrete Fourier transform, the
largest magnitude among bins 1..255 (the plot's own span above DC).

Input: "samples" (the records' codes one after another, 2048 each).
Output: "peak" (a bin per record)."""
import numpy as np

import numpy_io

N = 2048


def compute(inputs, args):
    records = np.asarray(inputs["samples"]).reshape(-1, N)
    window = np.hanning(N)
    peaks = []
    for codes in records:
        spectrum = np.abs(np.fft.rfft((codes - codes.mean()) * window))
        peaks.append(1 + int(np.argmax(spectrum[1:256])))
    return {"peak": np.array(peaks, dtype=float)}


if __name__ == "__main__":
    numpy_io.main(compute)
