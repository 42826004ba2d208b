"""Levels in volts of records, from their definitions: the RMS of a record's
alternating part (or of what is left after taking a known clean signal away),
that RMS in dBV, dBu and dBm into 50 ohm, and the noise density over the band
from DC to Nyquist. Record i comes as i.record, i.volts_per_code,
i.sample_rate and optionally i.clean; its results go out as i.vrms, i.dbv,
i.dbu, i.dbm50 and i.density."""
import numpy as np

import numpy_io


def compute(inputs, args):
    out = {}
    for name in inputs:
        if not name.endswith(".record"):
            continue
        i = name[: -len(".record")]
        x = inputs[name]
        volts_per_code = inputs[i + ".volts_per_code"][0]
        sample_rate = inputs[i + ".sample_rate"][0]
        rest = x - inputs[i + ".clean"] if i + ".clean" in inputs else x
        vrms = np.sqrt(np.mean((rest - rest.mean()) ** 2)) * volts_per_code
        out[i + ".vrms"] = vrms
        out[i + ".dbv"] = 20 * np.log10(vrms)
        out[i + ".dbu"] = 20 * np.log10(vrms / np.sqrt(0.6))  # re 1 mW into 600 ohm
        out[i + ".dbm50"] = 10 * np.log10(vrms**2 / 50 / 1e-3)
        out[i + ".density"] = vrms / np.sqrt(sample_rate / 2)
    return out


if __name__ == "__main__":
    numpy_io.main(compute)
