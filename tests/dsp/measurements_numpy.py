"""The distortion and noise figures of a record, computed independently with
numpy from the definitions in the README ("Measurements")."""
import math

import numpy as np

import numpy_io
from sound_spectrum_numpy import N, spectrum, window

NAMES = ["rectangular", "hann", "flattop", "blackman-harris"]
LOBE = {"rectangular": 1, "hann": 2, "flattop": 5, "blackman-harris": 4}
NYQ = N // 2
PLOT_BINS = 256
TOP_TENTH = NYQ - NYQ // 10
Q = 1 / 12 / 127.5 ** 2  # 8-bit quantisation noise, full-scale sine = 1/2
LEAK_LIMIT = 10 ** (-60 / 10)


def dtft(w, nu):
    return abs(np.exp(-2j * np.pi * nu * np.arange(N) / N) @ w)


def bisect(f, lo, hi, steps=60):
    """The root of an increasing f on [lo, hi], clamped to the ends."""
    if f(lo) >= 0:
        return lo
    if f(hi) <= 0:
        return hi
    for _ in range(steps):
        mid = (lo + hi) / 2
        if f(mid) > 0:
            hi = mid
        else:
            lo = mid
    return (lo + hi) / 2


def refine(m, k, w):
    """Offset d with |W(1-d)|/|W(-1-d)| = m[k+1]/m[k-1]; level m[k]/|W(-d)|."""
    if k <= 0 or k >= NYQ or m[k] < m[k - 1] or m[k] < m[k + 1] or not m[k] > 0:
        return float(k), m[k]
    up, down = m[k + 1], m[k - 1]
    if not w.std() > 0:  # rectangular: the larger neighbour against the peak
        r = max(up, down) / m[k]
        d = bisect(lambda d: dtft(w, 1 - d) / dtft(w, d) - r, 0.0, 0.5)
        d = d if up >= down else -d
    elif up > 0 and down > 0:
        target = math.log(up) - math.log(down)
        d = bisect(lambda d: math.log(dtft(w, 1 - d)) - math.log(dtft(w, -1 - d)) - target,
                   -0.5, 0.5)
    elif up > 0:
        d = 0.5
    elif down > 0:
        d = -0.5
    else:
        d = 0.0
    return k + d, m[k] / (dtft(w, -d) / w.sum())


def db(x):
    return -200.0 if not x > 0 else max(-200.0, 20 * math.log10(x))


def leak_tolerance(w, lobe):
    energy = N * (w ** 2).sum()

    def leaked(d):
        return 1 - sum(dtft(w, k - d) ** 2 for k in range(-lobe, lobe + 1)) / energy - LEAK_LIMIT

    return 0.5 if leaked(0.5) < 0 else bisect(leaked, 0.0, 0.5, 30)


def strong(level, in_span):
    return level >= -40 or (level >= -60 and level >= in_span - 20)


def measure(samples, name):
    w = window(name)
    m = spectrum(samples, name)
    lobe = LOBE[name]
    enbw = N * (w ** 2).sum() / w.sum() ** 2
    power = m ** 2 / (2 * enbw)
    first = lobe + 1

    def is_peak(k):
        return m[k] > 0 and m[k] >= m[k - 1] and (k == NYQ or m[k] >= m[k + 1])

    peaks = []
    for _ in range(5):
        best = None
        for k in range(first, NYQ + 1):
            if is_peak(k) and (best is None or m[k] > m[best]) and \
                    all(abs(p - k) > lobe for p in peaks):
                best = k
        if best is None:
            break
        peaks.append(best)
    peak_table = []
    for k in peaks:
        b, a = refine(m, k, w)
        peak_table += [b, db(a)]

    warnings = [0, 0, 0, 0]  # clipping, leakage, above the span, near Nyquist
    where = [0.0, 0.0, 0.0, 0.0]
    clipped = bool(np.any(samples[:N] == 0) or np.any(samples[:N] == 255))
    warnings[0] = int(clipped)
    in_span = db(m[first:PLOT_BINS].max())
    for slot, lo in ((2, PLOT_BINS), (3, TOP_TENTH)):
        best = None
        for k in range(lo, NYQ + 1):
            if m[k] >= m[k - 1] and (k == NYQ or m[k] >= m[k + 1]) and (best is None or m[k] > m[best]):
                best = k
        if best is not None and strong(db(m[best]), in_span):
            warnings[slot] = 1
            where[slot] = refine(m, best, w)[0]

    k1 = first + int(np.argmax(m[first:]))
    f1, a1 = refine(m, k1, w)
    owner = np.zeros(NYQ + 1, dtype=int)

    def claim(centre, who):
        total = 0.0
        for k in range(max(first, centre - lobe), min(NYQ - 1, centre + lobe) + 1):
            if owner[k] == 0:
                owner[k] = who
                total += power[k]
        return total

    p1 = claim(k1, 1)
    harmonic_power = 0.0
    count = 0
    for h in range(2, 11):
        fh = h * f1
        if fh >= NYQ:
            break
        c = int(math.floor(fh + 0.5))
        kh = c
        for k in range(max(first, c - 1), min(NYQ - 1, c + 1) + 1):
            if m[k] > m[kh]:
                kh = k
        harmonic_power += claim(kh, h)
        count += 1
    band = np.arange(first, NYQ)
    noise_bins = band[owner[band] == 0]
    per_bin = power[noise_bins].mean()
    noise = per_bin * NYQ
    harmonic_bins = int((owner[band] > 1).sum())

    off = abs(f1 - k1)
    skirt = [k for d in range(lobe + 1, lobe + 5) for k in (k1 - d, k1 + d) if first <= k < NYQ]
    if off > leak_tolerance(w, lobe) and skirt and power[skirt].sum() > 2 * per_bin * len(skirt):
        warnings[1] = 1
        where[1] = f1

    spur_bin = None
    for k in range(first, NYQ + 1):
        if abs(k - k1) > lobe and is_peak(k) and (spur_bin is None or m[k] > m[spur_bin]):
            spur_bin = k

    # kind: 0 none, 1 exact, 2 the figure lies below the value, 3 above it
    def ratio(a, b):
        return 10 * math.log10(a / b)

    q_bin = Q / NYQ
    figures = []
    if harmonic_bins == 0:
        figures += [(0, 0.0)]
    elif harmonic_power < harmonic_bins * q_bin:
        figures += [(2, ratio(harmonic_bins * q_bin, p1))]
    else:
        figures += [(1, ratio(harmonic_power, p1))]
    figures += [(2, ratio(Q, p1)) if harmonic_power + noise < Q else
                (1, ratio(harmonic_power + noise, p1))]
    figures += [(3, ratio(p1, Q)) if noise < Q else (1, ratio(p1, noise))]
    sinad = (3, ratio(p1, Q)) if harmonic_power + noise < Q else \
        (1, ratio(p1, harmonic_power + noise))
    figures += [sinad]
    if spur_bin is None:
        figures += [(0, 0.0)]
    else:
        spur = refine(m, spur_bin, w)[1]
        floor = math.sqrt(q_bin * 2 * enbw)
        figures += [(3, 20 * math.log10(a1 / floor)) if spur < floor else
                    (1, 20 * math.log10(a1 / spur))]
    figures += [(sinad[0], (sinad[1] - 1.76) / 6.02)]
    return {
        "figures": [v for f in figures for v in f],
        "fundamental": [f1, db(a1)],
        "peaks": peak_table,
        "warnings": warnings,
        "where": where,
        "harmonics": count,
        "valid": int(not clipped),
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
    out = {}
    for key, samples in inputs.items():
        if not key.startswith("r"):
            continue
        name = NAMES[int(inputs["w" + key[1:]][0])]
        for field, value in measure(samples, name).items():
            out[key + "." + field] = value
    return out


if __name__ == "__main__":
    numpy_io.main(compute)
