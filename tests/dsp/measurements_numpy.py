"""The distortion and noise figures of a record from their definitions, with
numpy and without any window: the tones are fitted to the samples by least
squares (the four-parameter sine fit of IEEE 1057, extended to several tones),
and each figure is a ratio of the fitted amplitudes and of what the fit leaves.

Units: amplitudes in counts; 0 dBFS is a sine of 127.5 counts."""
import math

import numpy as np

import numpy_io

N = 2048
FULL_SCALE = 127.5
HARMONICS = range(2, 11)


def fold(bins):
    """Where a frequency (in bins of N samples) lands in 0..N/2 after sampling."""
    x = abs(bins) % N
    return x if x <= N / 2 else N - x


def design(freqs):
    """Columns: a constant, then cos and sin of each frequency (in bins)."""
    n = np.arange(N)
    cols = [np.ones(N)]
    for f in freqs:
        cols += [np.cos(2 * np.pi * f * n / N), np.sin(2 * np.pi * f * n / N)]
    return np.column_stack(cols)


def linear_fit(x, freqs):
    """Amplitudes of sines at fixed frequencies and the residual."""
    a = design(freqs)
    coef, *_ = np.linalg.lstsq(a, x, rcond=None)
    amps = np.hypot(coef[1::2], coef[2::2])
    return amps, x - a @ coef


def sine_fit(x, freqs, steps=50):
    """IEEE 1057's four-parameter fit (one frequency), for any number of tones:
    Gauss-Newton on the frequencies with the amplitudes, phases and offset
    solved by least squares at each step. Returns frequencies, amplitudes and
    the residual."""
    freqs = np.array(freqs, dtype=float)
    n = np.arange(N)
    for _ in range(steps):
        a = design(freqs)
        coef, *_ = np.linalg.lstsq(a, x, rcond=None)
        residual = x - a @ coef
        # The derivative of each tone with respect to its frequency (in bins).
        jac = []
        for i, f in enumerate(freqs):
            c, s = coef[1 + 2 * i], coef[2 + 2 * i]
            w = 2 * np.pi * n / N
            jac.append(w * (-c * np.sin(w * f) + s * np.cos(w * f)))
        full = np.column_stack([a] + jac)
        delta, *_ = np.linalg.lstsq(full, residual, rcond=None)
        step = delta[-len(freqs):]
        freqs = freqs + np.clip(step, -0.5, 0.5)
        if np.max(np.abs(step)) < 1e-10:
            break
    amps, residual = linear_fit(x, freqs)
    return freqs, amps, residual


def strongest(x, count=1, apart=3):
    """First guesses of the strongest tones: peaks of a Hann-windowed
    transform, refined by the centre of mass of three bins."""
    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N) / N)
    m = np.abs(np.fft.rfft((x - x.mean()) * w))
    m[:2] = 0
    found = []
    for _ in range(count):
        k = int(np.argmax(m))
        lo, hi = max(k - 1, 0), min(k + 2, len(m))
        found.append(float((np.arange(lo, hi) * m[lo:hi]).sum() / m[lo:hi].sum()))
        m[max(k - apart, 0):k + apart + 1] = 0
    return found


def db(power_ratio):
    return 10 * math.log10(power_ratio)


def single_tone(x):
    """Every figure of a record with one tone and its harmonics."""
    (f1,), (a1,), fit_residual = sine_fit(x, strongest(x))
    noise_and_distortion = fit_residual.var()
    p1 = a1 ** 2 / 2
    sinad_fit = db(p1 / noise_and_distortion)
    # The harmonics that fold to a place of their own: clear of DC, Nyquist,
    # the fundamental and one another.
    places = [fold(f1)]
    harmonics = []
    for h in HARMONICS:
        at = fold(h * f1)
        if min(abs(at - p) for p in places + [0, N / 2]) > 1.5:
            places.append(at)
            harmonics.append(h * f1)
    amps, residual = linear_fit(x, [f1] + harmonics)
    ph = (amps[1:] ** 2 / 2).sum()
    pn = residual.var()
    # The largest spur: a harmonic, or the largest line of what the fit leaves
    # (a Blackman-Harris transform read at its peak, scaled to amplitude).
    bh = sum((-1) ** k * a * np.cos(2 * np.pi * k * np.arange(N) / N)
             for k, a in enumerate([0.35875, 0.48829, 0.14128, 0.01168]))
    lines = 2 * np.abs(np.fft.rfft(residual * bh)) / bh.sum()
    spur = max([lines[5:-1].max()] + list(amps[1:]))
    sinad = db(p1 / (ph + pn))
    return {
        "f1": f1,
        "level_dbfs": 20 * math.log10(a1 / FULL_SCALE),
        "thd_db": db(ph / p1) if harmonics else 0.0,
        "thdn_db": db((ph + pn) / p1),
        "snr_db": db(p1 / pn),
        "sinad_db": sinad,
        "sfdr_db": 20 * math.log10(amps[0] / spur),
        "enob_bits": (sinad - 1.76 + 20 * math.log10(FULL_SCALE / a1)) / 6.02,
        "sinad_fit_db": sinad_fit,
        "enob_fit_bits": (sinad_fit - 1.76 + 20 * math.log10(FULL_SCALE / a1)) / 6.02,
        "harmonics_dbc": [20 * math.log10(a / amps[0]) for a in amps[1:]],
        "harmonic_bins": [fold(f) for f in harmonics],
    }


def two_tones(x):
    """Both tones' levels and the intermodulation products in dBc of the
    stronger: f2 - f1, f1 + f2 (second order), 2f1 - f2, 2f2 - f1 (third)."""
    freqs, amps, _ = sine_fit(x, sorted(strongest(x, 2)))
    order = np.argsort(freqs)
    f1, f2 = freqs[order]
    a1, a2 = amps[order]
    products = [f2 - f1, f1 + f2, 2 * f1 - f2, 2 * f2 - f1]
    product_amps, _ = linear_fit(x, [f1, f2] + [fold(p) for p in products])
    stronger = max(a1, a2)
    return {
        "tones": [f1, 20 * math.log10(a1 / FULL_SCALE), f2, 20 * math.log10(a2 / FULL_SCALE)],
        "products_dbc": [20 * math.log10(a / stronger) for a in product_amps[2:]],
        "product_bins": [fold(p) for p in products],
    }


def t_quantile(df):
    """The 0.975 quantile of Student's t, by integrating its density."""
    scale = math.exp(math.lgamma((df + 1) / 2) - math.lgamma(df / 2)) / math.sqrt(df * math.pi)

    t = np.linspace(0, 20, 40001)
    y = scale * (1 + t ** 2 / df) ** (-(df + 1) / 2)
    cdf = 0.5 + np.concatenate(([0.0], np.cumsum((y[1:] + y[:-1]) / 2 * np.diff(t))))
    return float(np.interp(0.975, cdf, t))


def compute(inputs, args):
    if args and args[0] == "spread":
        # Mean and half width of the 95 % interval of the mean of each array
        # named v..., and the t quantiles for the degrees of freedom in "df".
        out = {"t": [t_quantile(int(df)) for df in inputs["df"]]}
        for key, v in inputs.items():
            if key.startswith("v"):
                n = len(v)
                out[key] = [v.mean(), t_quantile(n - 1) * v.std(ddof=1) / math.sqrt(n)]
        return out
    # Records named rN are single tones, records named tN two tones.
    out = {}
    for key, samples in inputs.items():
        figures = single_tone if key.startswith("r") else two_tones if key.startswith("t") else None
        if figures is None:
            continue
        for field, value in figures(samples[:N].astype(float)).items():
            out[key + "." + field] = value
    return out


if __name__ == "__main__":
    numpy_io.main(compute)
