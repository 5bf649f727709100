#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""The Python module against what a script uses without it.

  python3 python/bench/bench_python.py [--repeat N] [--values N]

with the module (the release build's, say) on PYTHONPATH. Times are the
median of N repetitions, each a best of a few loops for the per-call cases,
in ns per value or per call; the ratio is the peer's time over tessera's.

Peers: the pure-Python varint functions of protobuf's Python package
(google.protobuf.internal.encoder._VarintBytes and decoder._DecodeVarint,
with zigzag for the sign, as a script would use them), zlib.crc32 for the
cost of a call on a short key, bytes.split and re.split on the lines of the
PCI ID database (/usr/share/misc/pci.ids, Debian package pci.ids).
"""

import argparse
import array
import os
import random
import re
import statistics
import sys
import time
import zlib

os.environ.setdefault("PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION", "python")

import tessera  # noqa: E402

PCI_IDS = "/usr/share/misc/pci.ids"


def median_time(fn, repeat):
    """Median over `repeat` runs of fn()'s wall time, in seconds."""
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def values_of_sizes(n, bits):
    # Magnitudes spread evenly over 0..bits-1 bits and both signs, so that
    # each encoded size up to the largest is as common as the next.
    rnd = random.Random(37)
    out = []
    for _ in range(n):
        v = rnd.getrandbits(rnd.randrange(bits))
        out.append(-v - 1 if rnd.getrandbits(1) else v)
    return out


def row(name, ours, peer, target):
    ratio = peer / ours
    met = "yes" if ratio >= target else "no"
    print(f"| {name} | {ours * 1e9:.1f} ns | {peer * 1e9:.1f} ns | "
          f"{ratio:.2f} | >= {target:g}: {met} |")


def codec(args):
    try:
        from google.protobuf.internal import decoder, encoder, wire_format
    except ImportError:
        print("protobuf's Python package missing (Debian: python3-protobuf); "
              "codec cases skipped")
        return
    for bits in (64, 24):
        codec_on(args, bits, encoder, decoder, wire_format)


def codec_on(args, bits, encoder, decoder, wire_format):
    n = args.values
    values = values_of_sizes(n, bits)
    arr = array.array("q", values)
    data = tessera.encode_vlongs(values)
    assert tessera.decode_vlongs(data) == values

    zz = wire_format.ZigZagEncode
    unzz = wire_format.ZigZagDecode
    varint = encoder._VarintBytes
    decode_varint = decoder._DecodeVarint

    def pb_encode():
        return b"".join([varint(zz(v)) for v in values])

    pb_data = pb_encode()

    def pb_decode():
        out = []
        append = out.append
        pos, end = 0, len(pb_data)
        while pos < end:
            v, pos = decode_varint(pb_data, pos)
            append(unzz(v))
        return out

    assert pb_decode() == values
    # The peer's loop is slow: fewer repetitions keep the run short, and its
    # spread is small beside the ratios sought.
    peer_repeat = max(1, args.repeat // 3)
    pb_enc = median_time(pb_encode, peer_repeat) / n
    pb_dec = median_time(pb_decode, peer_repeat) / n
    print(f"\n{n:,} values, magnitudes of 0-{bits - 1} bits, both signs; "
          f"{len(data) / n:.2f} bytes a value (protobuf {len(pb_data) / n:.2f})\n")
    print("| Case | tessera | protobuf (pure Python) | ratio | target |")
    print("|---|---|---|---|---|")
    row("encode from a list", median_time(lambda: tessera.encode_vlongs(values), args.repeat) / n, pb_enc, 20)
    row("decode to a list", median_time(lambda: tessera.decode_vlongs(data), args.repeat) / n, pb_dec, 20)
    row("encode from array('q')", median_time(lambda: tessera.encode_vlongs(arr), args.repeat) / n, pb_enc, 100)
    row("decode to array('q')", median_time(lambda: tessera.decode_vlongs(data, array=True), args.repeat) / n, pb_dec, 100)


def per_call(fn, arg, repeat, loops=200_000):
    """Median of best-of-3 per-call times of fn(arg) over `loops` calls."""
    def run():
        best = None
        for _ in range(3):
            t = time.perf_counter()
            for _ in range(loops):
                fn(arg)
            dt = time.perf_counter() - t
            best = dt if best is None or dt < best else best
        return best
    samples = []
    for _ in range(repeat):
        samples.append(run() / loops)
    return statistics.median(samples)


def hashes(args):
    key = b"abcdefghijklm"
    print(f"\nA call on a short key ({len(key)} bytes)\n")
    print("| Case | tessera | zlib.crc32 | ratio | target |")
    print("|---|---|---|---|---|")
    crc = per_call(zlib.crc32, key, args.repeat)
    row("hashlittle", per_call(tessera.hashlittle, key, args.repeat), crc, 0.5)


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().split(b"\n")


def tokenizer(args):
    if not os.path.exists(PCI_IDS):
        print(f"{PCI_IDS} missing (Debian: pci.ids); tokenizer cases skipped")
        return
    lines = [l for l in lines_of(PCI_IDS) if l]
    five = b"\t #:,"
    pattern = re.compile(b"[" + re.escape(five) + b"]")
    tok = tessera.tokenize
    for line in lines[:2000]:
        assert tok(line, b"\t") == line.split(b"\t")
        assert tok(line, five) == pattern.split(line)

    def loop(fn):
        def run():
            for line in lines:
                fn(line)
        return median_time(run, args.repeat) / len(lines)

    ours_tab = loop(lambda l: tok(l, b"\t"))
    split_tab = loop(lambda l: l.split(b"\t"))
    ours_five = loop(lambda l: tok(l, five))
    re_five = loop(pattern.split)
    print(f"\nThe {len(lines):,} lines of {PCI_IDS}, one call a line\n")
    print("| Case | tessera | peer | ratio | target |")
    print("|---|---|---|---|---|")
    row("tokenize at a tab / bytes.split(b'\\t')", ours_tab, split_tab, 0.6)
    row("tokenize at five bytes / re.split", ours_five, re_five, 2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=9)
    parser.add_argument("--values", type=int, default=1_000_000)
    args = parser.parse_args()
    print(f"tessera {tessera.__version__} from {tessera.__file__}; "
          f"Python {sys.version.split()[0]} ({sys.executable}); "
          f"medians of {args.repeat} repetitions")
    codec(args)
    hashes(args)
    tokenizer(args)


if __name__ == "__main__":
    main()
