# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""Plain-Python models of the vlong format, lookup3 and the tokenizer.

Written from the format's and the hashes' definitions, byte by byte and
step by step, without the module: the tests compare the module against
these.
"""

M32 = 0xFFFFFFFF
INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1


# --- vlong -------------------------------------------------------------------

def vlong_encode(v):
    """The vlong bytes of the signed 64-bit v."""
    assert INT64_MIN <= v <= INT64_MAX
    if -112 <= v <= 127:
        return bytes([v & 0xFF])
    if v >= 0:
        u, base = v, -112
    else:
        u, base = ~v, -120  # ~v == -v - 1, non-negative here
    n = (u.bit_length() + 7) // 8
    header = (base - n) & 0xFF
    return bytes([header]) + u.to_bytes(n, "big")


def vlong_decode(data):
    """(values, end): the whole values of data and where they stop."""
    values = []
    pos = 0
    while pos < len(data):
        h = data[pos] - 256 if data[pos] >= 128 else data[pos]
        if h >= -112:
            values.append(h)
            pos += 1
            continue
        n = -112 - h if h >= -120 else -120 - h
        if pos + 1 + n > len(data):
            break
        u = int.from_bytes(data[pos + 1:pos + 1 + n], "big")
        if h < -120:
            u = ~u & 0xFFFFFFFFFFFFFFFF
        values.append(u - (1 << 64) if u >= 1 << 63 else u)
        pos += 1 + n
    return values, pos


# --- lookup3 -----------------------------------------------------------------

def _rot(x, r):
    return ((x << r) | (x >> (32 - r))) & M32


def _mix(a, b, c):
    a = (a - c) & M32; a ^= _rot(c, 4); c = (c + b) & M32
    b = (b - a) & M32; b ^= _rot(a, 6); a = (a + c) & M32
    c = (c - b) & M32; c ^= _rot(b, 8); b = (b + a) & M32
    a = (a - c) & M32; a ^= _rot(c, 16); c = (c + b) & M32
    b = (b - a) & M32; b ^= _rot(a, 19); a = (a + c) & M32
    c = (c - b) & M32; c ^= _rot(b, 4); b = (b + a) & M32
    return a, b, c


def _final(a, b, c):
    c ^= b; c = (c - _rot(b, 14)) & M32
    a ^= c; a = (a - _rot(c, 11)) & M32
    b ^= a; b = (b - _rot(a, 25)) & M32
    c ^= b; c = (c - _rot(b, 16)) & M32
    a ^= c; a = (a - _rot(c, 4)) & M32
    b ^= a; b = (b - _rot(a, 14)) & M32
    c ^= b; c = (c - _rot(b, 24)) & M32
    return a, b, c


def _words_hash(words, start, extra_c):
    a = b = c = start & M32
    c = (c + extra_c) & M32
    k = list(words)
    if not k:
        return c, b
    while len(k) > 3:
        a = (a + k[0]) & M32; b = (b + k[1]) & M32; c = (c + k[2]) & M32
        a, b, c = _mix(a, b, c)
        k = k[3:]
    k = k + [0] * (3 - len(k))
    a = (a + k[0]) & M32; b = (b + k[1]) & M32; c = (c + k[2]) & M32
    a, b, c = _final(a, b, c)
    return c, b


def hashword(words, seed=0):
    return _words_hash(words, 0xDEADBEEF + 4 * len(words) + seed, 0)[0]


def hashword2(words, c=0, b=0):
    return _words_hash(words, 0xDEADBEEF + 4 * len(words) + c, b)


def _bytes_hash(key, start, extra_c, order):
    key = bytes(key)
    a = b = c = start & M32
    c = (c + extra_c) & M32
    if not key:
        return c, b
    pos = 0
    while len(key) - pos > 12:
        w = [int.from_bytes(key[pos + 4 * i:pos + 4 * i + 4], order)
             for i in range(3)]
        a = (a + w[0]) & M32; b = (b + w[1]) & M32; c = (c + w[2]) & M32
        a, b, c = _mix(a, b, c)
        pos += 12
    tail = key[pos:] + bytes(12 - (len(key) - pos))
    w = [int.from_bytes(tail[4 * i:4 * i + 4], order) for i in range(3)]
    a = (a + w[0]) & M32; b = (b + w[1]) & M32; c = (c + w[2]) & M32
    a, b, c = _final(a, b, c)
    return c, b


def hashlittle(key, seed=0):
    return _bytes_hash(key, 0xDEADBEEF + len(key) + seed, 0, "little")[0]


def hashlittle2(key, c=0, b=0):
    return _bytes_hash(key, 0xDEADBEEF + len(key) + c, b, "little")


def hashbig(key, seed=0):
    return _bytes_hash(key, 0xDEADBEEF + len(key) + seed, 0, "big")[0]


# --- tokenizer ---------------------------------------------------------------

def tokenize(text, delims, trim=False, null_subst=None):
    """Fields of text at each element of delims, as the tokenizer splits."""
    if not text or not delims:
        raise ValueError("tokenize: empty string")
    if null_subst is None:
        null_subst = text[:0]
    fields, cur = [], []
    empty = text[:0]
    for i in range(len(text)):
        ch = text[i:i + 1]
        if ch in delims:
            fields.append(empty.join(cur))
            cur = []
        else:
            cur.append(ch)
    fields.append(empty.join(cur))
    if trim:
        return [f for f in fields if f]
    return [f if f else null_subst for f in fields]
