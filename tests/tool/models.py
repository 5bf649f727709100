# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""The command's printed forms, from the plain models of the formats in
tests/support/model.py (written from the formats' definitions, sharing
nothing with the library), which the Python module's tests use too."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "support"))
import model  # noqa: E402
from model import (hashbig, hashlittle, hashlittle2, hashword,  # noqa: E402,F401
                   tokenize, vlong_encode)


def vlong_decode(data):
    """The values of a stream, and the offset of a value cut short (None)."""
    values, end = model.vlong_decode(data)
    return values, (None if end == len(data) else end)


def tool_hash(algorithm, data, seed=0, seed2=0):
    """The command's printed hash of `data`."""
    if algorithm == "hashlittle":
        return "%08x" % hashlittle(data, seed)
    if algorithm == "hashbig":
        return "%08x" % hashbig(data, seed)
    if algorithm == "hashlittle2":
        return "%08x%08x" % hashlittle2(data, seed, seed2)
    if algorithm == "hashword":
        words = [int.from_bytes(data[i:i + 4], "little")
                 for i in range(0, len(data), 4)]
        return "%08x" % hashword(words, seed)
    raise ValueError(algorithm)
