# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""The hashes against the model: every length 0-64, each alignment, a large
buffer, the kinds of input taken, and many threads at once."""

import array
import concurrent.futures
import mmap

import pytest
from hypothesis import given, strategies as st

import model
import tessera

U32 = st.integers(0, model.M32)

# Published values for the letters a, b, c, ... (no terminating zero).
KNOWN = [
    # key, hashlittle 0, hashlittle 1, hashbig 0, hashbig 1
    (b"", 0xdeadbeef, 0xdeadbef0, 0xdeadbeef, 0xdeadbef0),
    (b"a", 0x58d68708, 0x42b17671, 0xe4ecaa40, 0x3358a059),
    (b"abc", 0x0e397631, 0xf9f08e9e, 0xb94b42a0, 0x86b2b36f),
    (b"abcd", 0xb5f4889c, 0x9669f924, 0x9fd986e3, 0x773c5a3e),
    (b"abcdefghijkl", 0x4012f87b, 0xa0c525be, 0xfa89d110, 0x0abf74bd),
    (b"abcdefghijklm", 0x928128f9, 0x8675b9c8, 0x5699f99f, 0x866668f0),
]
KNOWN2 = [
    (b"", 0, 1, 0xdeadbef0, 0xdeadbeef),
    (b"abc", 0, 0, 0x0e397631, 0x3c03be9e),
    (b"abc", 1, 0, 0xf9f08e9e, 0x1cefbed1),
    (b"abc", 0, 1, 0x7f0b6e21, 0xf394bcfa),
    (b"abcdefghijklm", 0, 0, 0x928128f9, 0x0f04ab68),
]
KNOWN_WORDS = [
    ([], 0, 0xdeadbeef), ([], 1, 0xdeadbef0), ([1], 0, 0x72a82a9b),
    ([1, 2, 3], 0, 0xa46158f5), ([1, 2, 3, 4], 0, 0x66491246),
    ([1, 2, 3, 4], 1, 0x044ec9ea),
]
KNOWN_WORDS2 = [
    ([1, 2, 3], 0, 0, 0xa46158f5, 0x45915a7e),
    ([1, 2, 3], 0, 1, 0x952a7d74, 0xb9b69243),
    ([], 0, 1, 0xdeadbef0, 0xdeadbeef),
]


def test_model_gives_the_published_values():
    for key, l0, l1, b0, b1 in KNOWN:
        assert (model.hashlittle(key), model.hashlittle(key, 1),
                model.hashbig(key), model.hashbig(key, 1)) == (l0, l1, b0, b1)
    for key, c, b, rc, rb in KNOWN2:
        assert model.hashlittle2(key, c, b) == (rc, rb)
    for words, seed, h in KNOWN_WORDS:
        assert model.hashword(words, seed) == h
    for words, c, b, rc, rb in KNOWN_WORDS2:
        assert model.hashword2(words, c, b) == (rc, rb)


@pytest.mark.parametrize("key, l0, l1, b0, b1", KNOWN)
def test_published_values(key, l0, l1, b0, b1):
    assert tessera.hashlittle(key) == l0
    assert tessera.hashlittle(key, 1) == l1
    assert tessera.hashlittle(key, seed=1) == l1
    assert tessera.hashbig(key) == b0
    assert tessera.hashbig(key, 1) == b1


@pytest.mark.parametrize("key, c, b, rc, rb", KNOWN2)
def test_published_values_2(key, c, b, rc, rb):
    assert tessera.hashlittle2(key, c, b) == (rc, rb)
    assert tessera.hashlittle2(key, b=b, c=c) == (rc, rb)


def test_words_published_values():
    for words, seed, h in KNOWN_WORDS:
        assert tessera.hashword(words, seed) == h
        assert tessera.hashword(array.array("I", words), seed) == h
    for words, c, b, rc, rb in KNOWN_WORDS2:
        assert tessera.hashword2(words, c, b) == (rc, rb)
        assert tessera.hashword2(array.array("I", words), c=c, b=b) == (rc, rb)


# Bytes that are not a repeat of a short pattern, so that a misplaced word
# changes the value.
PATTERN = bytes((i * 151 + 7) % 256 for i in range(64 + 4))


@pytest.mark.parametrize("length", range(65))
def test_every_length_and_alignment(length):
    seeds = [(0, 0), (1, 0), (0x9e3779b9, 0x7f4a7c15)]
    for offset in range(4):
        # The same bytes at each remainder modulo 4 of the address.
        buf = bytearray(PATTERN)
        key = memoryview(buf)[offset:offset + length]
        want = bytes(PATTERN[offset:offset + length])
        for c, b in seeds:
            assert tessera.hashlittle(key, c) == model.hashlittle(want, c)
            assert tessera.hashbig(key, c) == model.hashbig(want, c)
            assert tessera.hashlittle2(key, c, b) == model.hashlittle2(want, c, b)
    if length % 4 == 0:
        words = array.array("I", PATTERN[:length])
        for c, b in seeds:
            assert tessera.hashword(words, c) == model.hashword(list(words), c)
            assert tessera.hashword2(words, c, b) == model.hashword2(list(words), c, b)
            assert tessera.hashword(words, c) == tessera.hashlittle(PATTERN[:length], c)


@given(st.binary(max_size=100), U32, U32)
def test_hashes_match_model(key, c, b):
    assert tessera.hashlittle(key, c) == model.hashlittle(key, c)
    assert tessera.hashbig(key, c) == model.hashbig(key, c)
    assert tessera.hashlittle2(key, c, b) == model.hashlittle2(key, c, b)


@given(st.lists(U32, max_size=30), U32, U32)
def test_word_hashes_match_model(words, c, b):
    assert tessera.hashword(words, c) == model.hashword(words, c)
    assert tessera.hashword2(words, c, b) == model.hashword2(words, c, b)


def test_large_buffer():
    # Past the size from which the GIL is released, and past 2^16 bytes.
    data = bytes((i * 2654435761 >> 13) & 0xFF for i in range(3 << 16))
    assert tessera.hashlittle(data, 7) == model.hashlittle(data, 7)
    assert tessera.hashbig(data) == model.hashbig(data)
    assert tessera.hashlittle2(data, 1, 2) == model.hashlittle2(data, 1, 2)
    words = array.array("I", data)
    assert tessera.hashword(words) == model.hashword(words.tolist())


def test_key_kinds_are_read_as_their_bytes():
    raw = PATTERN[:23]
    expect = model.hashlittle(raw)
    mm = mmap.mmap(-1, len(raw))
    mm.write(raw)
    for key in (raw, bytearray(raw), memoryview(raw), array.array("B", raw), mm,
                memoryview(raw).cast("B", (23, 1))):
        assert tessera.hashlittle(key) == expect, type(key)
    mm.close()
    text = "grüße, 東京"
    assert tessera.hashlittle(text) == model.hashlittle(text.encode())
    assert tessera.hashbig(text) == model.hashbig(text.encode())
    assert tessera.hashlittle2(text) == model.hashlittle2(text.encode())


def test_hashlittle_many():
    keys = [PATTERN[:n] for n in range(40)] + ["ключ", bytearray(b"xyz"),
                                               memoryview(PATTERN)[3:20]]
    for seed in (0, 1, model.M32):
        assert tessera.hashlittle_many(keys, seed) == [
            model.hashlittle(k.encode() if isinstance(k, str) else bytes(k), seed)
            for k in keys]
    assert tessera.hashlittle_many([]) == []
    assert tessera.hashlittle_many(tuple(keys[:3])) == [tessera.hashlittle(k) for k in keys[:3]]
    big = [bytes([i % 256]) * 5000 for i in range(30)]
    assert tessera.hashlittle_many(big, seed=3) == [model.hashlittle(k, 3) for k in big]


@pytest.mark.parametrize("call, exc", [
    (lambda: tessera.hashlittle(b"a", -1), OverflowError),
    (lambda: tessera.hashlittle(b"a", 1 << 32), OverflowError),
    (lambda: tessera.hashlittle2(b"a", 0, 1 << 32), OverflowError),
    (lambda: tessera.hashword([1, 1 << 32]), OverflowError),
    (lambda: tessera.hashword([-1]), OverflowError),
    (lambda: tessera.hashword2([1], -1), OverflowError),
    (lambda: tessera.hashlittle(12), TypeError),
    (lambda: tessera.hashlittle(None), TypeError),
    (lambda: tessera.hashlittle(b"a", 1.5), TypeError),
    (lambda: tessera.hashlittle(b"a", "1"), TypeError),
    (lambda: tessera.hashlittle(), TypeError),
    (lambda: tessera.hashlittle(b"a", 0, 0), TypeError),
    (lambda: tessera.hashlittle(b"a", sed=0), TypeError),
    (lambda: tessera.hashbig(b"a", seed=1, data=b"b"), TypeError),
    (lambda: tessera.hashword(b"abcd"), TypeError),
    (lambda: tessera.hashword("abcd"), TypeError),
    (lambda: tessera.hashword(array.array("q", [1])), TypeError),
    (lambda: tessera.hashword([1.0]), TypeError),
    (lambda: tessera.hashlittle_many(b"abc"), TypeError),
    (lambda: tessera.hashlittle_many([b"a", 3]), TypeError),
    (lambda: tessera.hashlittle_many(7), TypeError),
    (lambda: tessera.hashlittle("\ud800"), UnicodeEncodeError),
    (lambda: tessera.hashlittle(memoryview(PATTERN)[::2]), BufferError),
])
def test_bad_input(call, exc):
    with pytest.raises(exc):
        call()


def test_threads_hash_in_parallel():
    # Large keys release the GIL: every thread must still see its own key.
    keys = [bytes(((i * 31 + j * 7) & 0xFF for j in range(70_000))) for i in range(16)]
    expect = {i: (model.hashlittle(k, i), model.hashbig(k, i)) for i, k in enumerate(keys[:4])}
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        little = list(pool.map(lambda i: tessera.hashlittle(keys[i], i), range(16)))
        both = list(pool.map(lambda i: (tessera.hashlittle(keys[i], i),
                                        tessera.hashbig(keys[i], i)), range(4)))
        many = list(pool.map(lambda s: tessera.hashlittle_many(keys, s), range(8)))
    assert both == [expect[i] for i in range(4)]
    assert little == [tessera.hashlittle(k, i) for i, k in enumerate(keys)]
    assert little[:4] == [expect[i][0] for i in range(4)]
    assert many == [[tessera.hashlittle(k, s) for k in keys] for s in range(8)]
