# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""The tokenizer against the model, for str and bytes."""

import concurrent.futures

import pytest
from hypothesis import given, strategies as st

import model
import tessera

CASES = [
    # text, delims, trim, fields (S is the substitute)
    ("a,b,,c", ",", False, ["a", "b", "S", "c"]),
    ("a,b,,c", ",", True, ["a", "b", "c"]),
    (",a,", ",", False, ["S", "a", "S"]),
    (",a,", ",", True, ["a"]),
    (",,", ",", True, []),
    (",,", ",", False, ["S", "S", "S"]),
    ("a;b,c", ",;", False, ["a", "b", "c"]),
    ("a;b,c", ";;,", False, ["a", "b", "c"]),
    ("abc", ",", False, ["abc"]),
    ("a b", ",", True, ["a b"]),
]


def test_model_gives_the_documented_fields():
    for text, delims, trim, fields in CASES:
        assert model.tokenize(text, delims, trim, "S") == fields


@pytest.mark.parametrize("text, delims, trim, fields", CASES)
def test_documented_fields_for_str_and_bytes(text, delims, trim, fields):
    assert tessera.tokenize(text, delims, trim, "S") == fields
    assert tessera.tokenize(text, delims, trim=trim, null_subst="S") == fields
    got = tessera.tokenize(text.encode(), delims.encode(), trim, b"S")
    assert got == [f.encode() for f in fields]
    assert all(type(f) is bytes for f in got)


def test_default_substitute_is_empty():
    assert tessera.tokenize("a,,b", ",") == ["a", "", "b"]
    assert tessera.tokenize(b"a,,b", b",", null_subst=None) == [b"a", b"", b"b"]


@given(st.binary(min_size=1, max_size=80), st.binary(min_size=1, max_size=5),
       st.booleans(), st.binary(max_size=3))
def test_bytes_match_model(text, delims, trim, subst):
    assert tessera.tokenize(text, delims, trim, subst) == model.tokenize(text, delims, trim, subst)


@given(st.text(min_size=1, max_size=60),
       st.text(st.characters(max_codepoint=127), min_size=1, max_size=4),
       st.booleans(), st.text(max_size=3))
def test_str_matches_model(text, delims, trim, subst):
    # Every field is a str of whole characters, the text's non-ASCII ones
    # included.
    assert tessera.tokenize(text, delims, trim, subst) == model.tokenize(text, delims, trim, subst)


def test_bytes_like_texts_give_bytes():
    for text in (bytearray(b"x\ty"), memoryview(b"x\ty")):
        assert tessera.tokenize(text, b"\t") == [b"x", b"y"]
    assert tessera.tokenize(b"x\ty", bytearray(b"\t"), null_subst=memoryview(b"-")) == [b"x", b"y"]


def test_non_ascii_delimiter_in_str_is_refused():
    # The library splits at bytes; "é" is C3 A9 and would split "è" (C3 A8)
    # too. A str takes ASCII delimiters only; its UTF-8 bytes may be split at
    # any byte set.
    with pytest.raises(ValueError, match="ASCII"):
        tessera.tokenize("caféè", "é")
    assert tessera.tokenize("caféè".encode(), "é".encode()) == [b"caf", b"", b"", b"\xa8"]
    assert tessera.tokenize("naïve;東京;", ";") == ["naïve", "東京", ""]


@pytest.mark.parametrize("args", [("", ","), ("a", ""), (b"", b","), (b"a", b"")])
def test_empty_text_or_delims(args):
    with pytest.raises(ValueError, match="^tokenize: empty string$"):
        tessera.tokenize(*args)


@pytest.mark.parametrize("args, kwargs", [
    (("a,b", b","), {}), ((b"a,b", ","), {}), (("a,b", ","), {"null_subst": b"x"}),
    ((b"a,b", b","), {"null_subst": "x"}), ((1, ","), {}), (("a",), {}),
    (("a", ",", False, "", 5), {}), (("a", ","), {"trimm": True}),
])
def test_bad_arguments(args, kwargs):
    with pytest.raises(TypeError):
        tessera.tokenize(*args, **kwargs)


def test_surrogates_are_refused():
    with pytest.raises(UnicodeEncodeError):
        tessera.tokenize("a\ud800,b", ",")


def test_large_text_in_threads():
    # Past the size from which the GIL is released.
    line = "vendor\tdevice\t\tname ü\n" * 5000
    expect = model.tokenize(line, "\t\n", False, "-")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: tessera.tokenize(line, "\t\n", False, "-"), range(8)))
    assert results == [expect] * 8
    assert tessera.tokenize(line.encode(), b"\n", True) == [l.encode() for l in line.split("\n") if l]
