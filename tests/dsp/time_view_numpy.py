"""What a column of the time picture spans, from the samples: column x holds
samples 2x and 2x + 1 and is joined to sample 2x - 1, so it runs from the
lowest to the highest code of those.

Input: "codes" (2048 codes). Output: "low" and "high" (1024 each)."""
import numpy as np

import numpy_io


def compute(inputs, args):
    codes = np.asarray(inputs["codes"])
    previous = np.concatenate(([codes[0]], codes[1::2][:-1]))
    triples = np.stack([previous, codes[0::2], codes[1::2]])
    return {"low": triples.min(axis=0), "high": triples.max(axis=0)}


if __name__ == "__main__":
    numpy_io.main(compute)
