# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""The codec against the model, at every size boundary and on every kind of
input the module takes."""

import array
import io

import pytest
from hypothesis import given, strategies as st

import model
import tessera

INT64 = st.integers(model.INT64_MIN, model.INT64_MAX)

# Each size's first and last value on both sides of zero.
BOUNDARIES = sorted({0, 127, 128, -112, -113, -1, model.INT64_MIN, model.INT64_MAX}
                    | {s * (1 << (8 * n)) + d
                       for n in range(1, 8) for s in (1, -1) for d in (-1, 0, 1)})

WORKED = [
    (0, "00"), (127, "7f"), (-1, "ff"), (-112, "90"), (128, "8f80"),
    (255, "8fff"), (256, "8e0100"), (65536, "8d010000"), (-113, "8770"),
    (-128, "877f"), (-256, "87ff"), (-257, "860100"), (-65537, "85010000"),
    (1 << 56, "880100000000000000"),
    (model.INT64_MAX, "887fffffffffffffff"),
    (model.INT64_MIN, "807fffffffffffffff"),
]


def test_model_gives_the_worked_encodings():
    # The model is checked against the format's own examples first, so that
    # the comparisons below stand on it.
    for v, hexbytes in WORKED:
        assert model.vlong_encode(v).hex() == hexbytes, v
        assert model.vlong_decode(bytes.fromhex(hexbytes)) == ([v], len(hexbytes) // 2)


@pytest.mark.parametrize("v", BOUNDARIES)
def test_encode_vlong_at_boundaries(v):
    assert tessera.encode_vlong(v) == model.vlong_encode(v)
    assert tessera.decode_vlongs(tessera.encode_vlong(v)) == [v]


def test_encode_and_decode_many_at_boundaries():
    data = tessera.encode_vlongs(BOUNDARIES)
    assert data == b"".join(model.vlong_encode(v) for v in BOUNDARIES)
    assert tessera.decode_vlongs(data) == BOUNDARIES
    assert list(tessera.decode_vlongs(data, array=True)) == BOUNDARIES


@given(st.lists(INT64, max_size=200))
def test_round_trip_matches_model(values):
    data = tessera.encode_vlongs(values)
    assert data == b"".join(model.vlong_encode(v) for v in values)
    assert tessera.decode_vlongs(data) == values
    got = tessera.decode_vlongs(data, array=True)
    assert isinstance(got, array.array) and got.typecode == "q"
    assert got.tolist() == values


@given(st.binary(max_size=64))
def test_decode_of_any_bytes_matches_model(data):
    # Any header decodes, non-shortest forms and class-mismatched payloads
    # included; only a value cut short at the end is an error.
    values, end = model.vlong_decode(data)
    if end == len(data):
        assert tessera.decode_vlongs(data) == values
    else:
        with pytest.raises(ValueError) as info:
            tessera.decode_vlongs(data)
        assert info.value.offset == end
        assert f"offset {end}" in str(info.value)


@pytest.mark.parametrize("hexbytes, values", [
    ("8f01", [1]), ("8e0001", [1]), ("8700", [-1]),
    ("88" + "ff" * 8, [-1]), ("80" + "ff" * 8, [0]), ("90", [-112]),
    ("7f", [127]), ("", []),
])
def test_decode_of_unusual_forms(hexbytes, values):
    assert tessera.decode_vlongs(bytes.fromhex(hexbytes)) == values


@pytest.mark.parametrize("hexbytes, offset", [
    ("8f", 0), ("01028e01", 2), ("88" + "00" * 7, 0), ("7f80" + "00" * 7, 1),
])
def test_truncated_tail_gives_its_offset(hexbytes, offset):
    with pytest.raises(ValueError) as info:
        tessera.decode_vlongs(bytes.fromhex(hexbytes))
    assert info.value.offset == offset


def test_buffer_kinds():
    values = [0, -1, 300, model.INT64_MIN, model.INT64_MAX, -113, 1 << 40]
    expect = b"".join(model.vlong_encode(v) for v in values)
    a = array.array("q", values)
    raw = a.tobytes()
    # An int64 view at an odd address is copied, not read misaligned.
    odd = memoryview(b"\0" + raw)[1:].cast("q")
    strided = memoryview(array.array("q", [x for v in values for x in (v, 7)]))[::2]
    for buf in (a, memoryview(a), memoryview(raw).cast("q"), odd, strided,
                tuple(values), values):
        assert tessera.encode_vlongs(buf) == expect, type(buf)
    data = bytearray(expect)
    for buf in (expect, data, memoryview(data), array.array("B", expect)):
        assert tessera.decode_vlongs(buf) == values


def test_numpy_arrays():
    np = pytest.importorskip("numpy")
    values = np.array([5, -7, 1 << 62, -(1 << 62), 128], dtype=np.int64)
    expect = b"".join(model.vlong_encode(int(v)) for v in values)
    assert tessera.encode_vlongs(values) == expect
    assert tessera.encode_vlongs(values[::-1]) == b"".join(
        model.vlong_encode(int(v)) for v in values[::-1])
    assert tessera.decode_vlongs(np.frombuffer(expect, dtype=np.uint8)) == values.tolist()
    with pytest.raises(TypeError):
        tessera.encode_vlongs(values.astype(np.int32))


def test_large_input_round_trips():
    # Big enough that the work runs without the GIL, in pieces of blocks.
    values = [(i * 0x9E3779B97F4A7C15) % (1 << 64) - (1 << 63) for i in range(100_000)]
    values += list(range(-200, 200))
    data = tessera.encode_vlongs(values)
    assert data == tessera.encode_vlongs(array.array("q", values))
    assert tessera.decode_vlongs(data) == values
    assert tessera.decode_vlongs(data, array=True) == array.array("q", values)
    cut = data + b"\x88\x01"
    with pytest.raises(ValueError) as info:
        tessera.decode_vlongs(cut)
    assert info.value.offset == len(data)


@pytest.mark.parametrize("bad, exc", [
    (1 << 63, OverflowError), (-(1 << 63) - 1, OverflowError),
    (1 << 200, OverflowError), (1.0, TypeError), ("1", TypeError), (None, TypeError),
])
def test_bad_values(bad, exc):
    with pytest.raises(exc):
        tessera.encode_vlong(bad)
    with pytest.raises(exc):
        tessera.encode_vlongs([1, 2, bad])


@pytest.mark.parametrize("call", [
    lambda: tessera.encode_vlongs(5),
    lambda: tessera.encode_vlongs(array.array("i", [1])),
    lambda: tessera.encode_vlongs(array.array("d", [1.0])),
    lambda: tessera.encode_vlongs(b"\x01\x02"),
    lambda: tessera.decode_vlongs("text"),
    lambda: tessera.decode_vlongs(12),
    lambda: tessera.decode_vlongs(b"", True),
    lambda: tessera.encode_vlong(),
    lambda: tessera.encode_vlong(1, v=1),
    lambda: tessera.encode_vlong(w=1),
])
def test_bad_arguments_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


class Trickle(io.RawIOBase):
    """A binary file that gives at most `step` bytes a read."""

    def __init__(self, data, step):
        self._data, self._pos, self._step = data, 0, step

    def readable(self):
        return True

    def read(self, n=-1):
        n = self._step if n < 0 else min(n, self._step)
        out = self._data[self._pos:self._pos + n]
        self._pos += len(out)
        return out


@pytest.mark.parametrize("chunk_size, step", [(1, 100), (2, 100), (7, 3), (65536, 5), (4096, 4096)])
def test_vlong_reader_across_chunks(chunk_size, step):
    values = BOUNDARIES * 3
    data = b"".join(model.vlong_encode(v) for v in values)
    got = list(tessera.VlongReader(Trickle(data, step), chunk_size))
    assert got == values


def test_vlong_reader_truncated_file(tmp_path):
    path = tmp_path / "values.bin"
    good = b"".join(model.vlong_encode(v) for v in range(-500, 500))
    path.write_bytes(good + b"\x8d\x01")
    with open(path, "rb") as f:
        it = iter(tessera.VlongReader(f, 64))
        got = []
        with pytest.raises(ValueError) as info:
            for v in it:
                got.append(v)
    assert got == list(range(-500, 500))
    assert info.value.offset == len(good)


def test_vlong_reader_refuses_text_files():
    with pytest.raises(TypeError):
        list(tessera.VlongReader(io.StringIO("abc")))
    with pytest.raises(ValueError):
        tessera.VlongReader(io.BytesIO(b""), 0)
