"""Named float arrays between a C++ test and its numpy script: one line each,
the name and then the values."""
import sys

import numpy as np


def read(path):
    arrays = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields:
                arrays[fields[0]] = np.array([float(v) for v in fields[1:]])
    return arrays


def write(path, arrays):
    with open(path, "w") as f:
        for name, values in arrays.items():
            values = np.atleast_1d(np.asarray(values, dtype=float))
            f.write(name + "".join(" %.17g" % v for v in values) + "\n")


def main(compute):
    """Runs compute(inputs, args) -> dict on the command line's files."""
    inputs = read(sys.argv[1])
    write(sys.argv[2], compute(inputs, sys.argv[3:]))
