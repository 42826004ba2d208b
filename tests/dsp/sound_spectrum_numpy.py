"""The sound analysis done plainly with numpy: the periodic cosine-sum windows
from their published coefficients, numpy's real FFT, amplitudes of a sine in
units of a full-scale 8-bit sine (127.5 counts)."""
import numpy as np

import numpy_io

N = 2048
COEFFICIENTS = {
    "rectangular": [1.0],
    "hann": [0.5, 0.5],
    "flattop": [0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368],
    "blackman-harris": [0.35875, 0.48829, 0.14128, 0.01168],
}


def window(name):
    n = np.arange(N)
    return sum((-1) ** k * a * np.cos(2 * np.pi * k * n / N)
               for k, a in enumerate(COEFFICIENTS[name]))


def spectrum(samples, name):
    x = samples[:N] - samples[:N].mean()
    w = window(name)
    magnitude = 2 * np.abs(np.fft.rfft(x * w)) / w.sum() / 127.5
    magnitude[0] /= 2
    magnitude[-1] /= 2
    return magnitude


def response(w, offsets):
    """|W(nu)| for each offset nu (bins), by the direct sum."""
    n = np.arange(N)
    return np.abs(np.exp(-2j * np.pi * np.outer(offsets, n) / N) @ w)


def compute(inputs, args):
    mode, name = args
    if mode == "spectrum":
        # Every array is a record; NAME.WINDOW holds its magnitudes, NAME.mean its mean.
        out = {}
        for record, samples in inputs.items():
            out[record + ".mean"] = samples[:N].mean()
            for w in COEFFICIENTS if name == "all" else [name]:
                out[record + "." + w] = spectrum(samples, w)
        return out
    w = window(name)
    lobe = int(inputs["lobe"][0])
    leaked = []
    for d in inputs["offsets"]:
        inside = (response(w, np.arange(-lobe, lobe + 1) - d) ** 2).sum()
        leaked.append(1 - inside / (N * (w ** 2).sum()))
    return {
        "coherent_gain": w.mean(),
        "noise_bandwidth": N * (w ** 2).sum() / w.sum() ** 2,
        "scallop_db": -20 * np.log10(response(w, [0.5])[0] / w.sum()),
        "leaked": np.array(leaked),
    }


if __name__ == "__main__":
    numpy_io.main(compute)
