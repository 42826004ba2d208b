"""The window's time view from its definition: 2048 samples over the plot's
columns, column x holding samples floor(x N / C) to floor((x + 1) N / C) - 1
and joined to the sample before them, drawn from the lowest to the highest
level of those; a level v of a panel ranging LOW..HIGH on row
floor((HIGH - v) (ROWS - 1) / (HIGH - LOW) + 0.5) of the panel. A panel shows
channel 1's codes, channel 2's, or channel 1's less channel 2's (-255..255).
A column is clipped when one of its samples is 0 or 255 (of either channel
for the difference).

Input: "codes1", "codes2" (2048 each; codes2 only for ch2 and diff), and
optionally "tick_volts": levels in volts whose rows are asked for.
Args: PANEL (ch1, ch2 or diff), COLUMNS, ROWS, and VOLTS_PER_CODE (0: none).
Output: "top" and "bottom" (the rows of each column, from the panel's top),
"clipped" (1 or 0 a column) and, with volts, "volts" (each sample's level in
volts: (code - 128) x VOLTS_PER_CODE, the difference x VOLTS_PER_CODE) and
"tick_rows" (the row of each of "tick_volts")."""
import numpy as np

import numpy_io

N = 2048


def compute(inputs, args):
    panel, columns, rows = args[0], int(args[1]), int(args[2])
    volts_per_code = float(args[3]) if len(args) > 3 else 0.0
    c1 = np.asarray(inputs.get("codes1", np.zeros(N)), dtype=float)
    c2 = np.asarray(inputs.get("codes2", np.zeros(N)), dtype=float)
    if panel == "ch1":
        level, rail, low, high, centre = c1, (c1 == 0) | (c1 == 255), 0.0, 255.0, 128.0
    elif panel == "ch2":
        level, rail, low, high, centre = c2, (c2 == 0) | (c2 == 255), 0.0, 255.0, 128.0
    else:
        level = c1 - c2
        rail = (c1 == 0) | (c1 == 255) | (c2 == 0) | (c2 == 255)
        low, high, centre = -255.0, 255.0, 0.0
    first = (np.arange(columns + 1) * N) // columns
    top, bottom, clipped = [], [], []
    for x in range(columns):
        span = slice(max(0, first[x] - 1), first[x + 1])
        row = lambda v: np.floor((high - v) * (rows - 1) / (high - low) + 0.5)
        top.append(row(level[span].max()))
        bottom.append(row(level[span].min()))
        clipped.append(1.0 if rail[span].any() else 0.0)
    out = {"top": np.array(top), "bottom": np.array(bottom), "clipped": np.array(clipped)}
    if volts_per_code > 0:
        out["volts"] = (level - centre) * volts_per_code
        if "tick_volts" in inputs:
            codes = np.asarray(inputs["tick_volts"]) / volts_per_code + centre
            out["tick_rows"] = np.floor((high - codes) * (rows - 1) / (high - low) + 0.5)
    return out


if __name__ == "__main__":
    numpy_io.main(compute)
