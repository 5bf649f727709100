# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""Directory listings by prefix, and the file-set class."""

import errno
import os

import pytest

import tessera


@pytest.fixture
def folder(tmp_path):
    for name in ("data.1", "data.2", "index", "log", ".data"):
        (tmp_path / name).write_text("x")
    (tmp_path / "data.d").mkdir()
    return tmp_path


@pytest.mark.parametrize("prefix, names", [
    ("data", {"data.1", "data.2", "data.d"}),
    ("", {"data.1", "data.2", "index", "log", ".data", "data.d"}),
    (".d", {".data"}),
    (".", {".data"}),
    ("data.1x", set()),
    (b"in", {"index"}),
])
def test_read_dir_by_prefix(folder, prefix, names):
    got = tessera.read_dir(folder, prefix)
    assert sorted(got) == sorted(names)
    assert sorted(tessera.read_dir(str(folder), prefix)) == sorted(names)
    assert sorted(tessera.read_dir(os.fsencode(folder), prefix)) == sorted(names)


def test_names_not_utf8_survive(tmp_path):
    name = b"caf\xe9"
    open(os.path.join(os.fsencode(tmp_path), name), "w").close()
    assert [os.fsencode(n) for n in tessera.read_dir(tmp_path)] == [name]


@pytest.mark.parametrize("make, code", [
    (lambda p: p / "missing", errno.ENOENT),
    (lambda p: p / "data.1", errno.ENOTDIR),
])
def test_read_dir_errors(folder, make, code):
    with pytest.raises(OSError) as info:
        tessera.read_dir(make(folder))
    assert info.value.errno == code
    assert info.value.filename == make(folder)


def test_unreadable_directory(folder):
    if os.geteuid() == 0:
        pytest.skip("root reads any directory")
    locked = folder / "locked"
    locked.mkdir(mode=0)
    with pytest.raises(PermissionError):
        tessera.read_dir(locked)


@pytest.mark.parametrize("path, prefix", [("a\0b", ""), (".", "x\0")])
def test_zero_bytes_are_refused(path, prefix):
    with pytest.raises(ValueError):
        tessera.read_dir(path, prefix)


def test_bad_types():
    with pytest.raises(TypeError):
        tessera.read_dir(12)
    with pytest.raises(TypeError):
        tessera.ReadFileSet(".", 3)


def test_file_set_appends_on_each_scan(folder):
    fs = tessera.ReadFileSet(folder, "data")
    assert len(fs) == 0
    assert fs.read_dir() == 3
    first = list(fs)
    assert sorted(first) == ["data.1", "data.2", "data.d"]
    assert fs.read_dir() == 6
    assert list(fs) == first + first
    assert [fs[i] for i in range(6)] == first + first
    assert fs[-1] == first[-1]
    for i in (6, -7):
        with pytest.raises(IndexError):
            fs[i]
    assert fs.path == folder and fs.prefix == "data"


def test_failed_scan_leaves_names(folder):
    fs = tessera.ReadFileSet(folder / "gone", "")
    with pytest.raises(FileNotFoundError):
        fs.read_dir()
    assert len(fs) == 0
