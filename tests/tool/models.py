# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""Plain models of the formats the command reads and writes, written from
their definitions and sharing nothing with the library: the lookup3 hashes,
the vlong codec and the tokenizer."""

M32 = 0xFFFFFFFF


def _rot(x, k):
    return ((x << k) | (x >> (32 - k))) & M32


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


def hash_bytes(key, seed=0, seed2=0, order="little"):
    """(c, b) of hashlittle2 (order little) or of hashbig (order big)."""
    n = len(key)
    a = b = c = (0xDEADBEEF + n + seed) & M32
    c = (c + seed2) & M32
    i = 0
    while n - i > 12:
        a = (a + int.from_bytes(key[i:i + 4], order)) & M32
        b = (b + int.from_bytes(key[i + 4:i + 8], order)) & M32
        c = (c + int.from_bytes(key[i + 8:i + 12], order)) & M32
        a, b, c = _mix(a, b, c)
        i += 12
    if n == 0:
        return c, b
    tail = key[i:] + bytes(12 - (n - i))
    a = (a + int.from_bytes(tail[0:4], order)) & M32
    b = (b + int.from_bytes(tail[4:8], order)) & M32
    c = (c + int.from_bytes(tail[8:12], order)) & M32
    a, b, c = _final(a, b, c)
    return c, b


def hashword(words, seed=0):
    n = len(words)
    a = b = c = (0xDEADBEEF + 4 * n + seed) & M32
    i = 0
    while n - i > 3:
        a = (a + words[i]) & M32
        b = (b + words[i + 1]) & M32
        c = (c + words[i + 2]) & M32
        a, b, c = _mix(a, b, c)
        i += 3
    left = n - i
    if left == 0:
        return c
    if left == 3:
        c = (c + words[i + 2]) & M32
    if left >= 2:
        b = (b + words[i + 1]) & M32
    a = (a + words[i]) & M32
    return _final(a, b, c)[2]


def tool_hash(algorithm, data, seed=0, seed2=0):
    """The command's printed hash of `data`."""
    if algorithm == "hashlittle":
        return "%08x" % hash_bytes(data, seed)[0]
    if algorithm == "hashbig":
        return "%08x" % hash_bytes(data, seed, order="big")[0]
    if algorithm == "hashlittle2":
        return "%08x%08x" % hash_bytes(data, seed, seed2)
    if algorithm == "hashword":
        words = [int.from_bytes(data[i:i + 4], "little")
                 for i in range(0, len(data), 4)]
        return "%08x" % hashword(words, seed)
    raise ValueError(algorithm)


def vlong_encode(v):
    if -112 <= v <= 127:
        return bytes([v & 0xFF])
    header = -112
    if v < 0:
        v = ~v
        header = -120
    payload = v.to_bytes((v.bit_length() + 7) // 8, "big")
    return bytes([(header - len(payload)) & 0xFF]) + payload


def vlong_decode(data):
    """The values of a stream, and the offset of a value cut short (None)."""
    values, i = [], 0
    while i < len(data):
        h = data[i] - 256 if data[i] >= 128 else data[i]
        if h >= -112:
            values.append(h)
            i += 1
            continue
        n = -120 - h if h < -120 else -112 - h
        if i + 1 + n > len(data):
            return values, i
        v = int.from_bytes(data[i + 1:i + 1 + n], "big")
        if h < -120:
            v = ~v & 0xFFFFFFFFFFFFFFFF
        values.append(v - (1 << 64) if v >= 1 << 63 else v)
        i += 1 + n
    return values, None


def tokenize(src, tok, trim=False, subst=b""):
    fields, field = [], b""
    for byte in src:
        if byte in tok:
            fields.append(field)
            field = b""
        else:
            field += bytes([byte])
    fields.append(field)
    if trim:
        return [f for f in fields if f]
    return [f if f else subst for f in fields]
