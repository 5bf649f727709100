# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""What the module says of itself."""

import inspect
import os
import re

import tessera

PUBLIC = ["encode_vlong", "encode_vlongs", "decode_vlongs", "VlongReader",
          "hashlittle", "hashlittle2", "hashbig", "hashword", "hashword2",
          "hashlittle_many", "tokenize", "read_dir", "ReadFileSet"]


def test_version_is_the_librarys():
    # The project's version, as the top-level CMakeLists.txt sets it.
    root = os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt")
    if os.path.exists(root):
        with open(root) as f:
            want = re.search(r"project\(tessera\s+VERSION\s+(\S+)", f.read()).group(1)
        assert tessera.__version__ == want
    assert re.fullmatch(r"\d+\.\d+\.\d+", tessera.__version__)


def test_everything_public_is_documented_and_typed():
    stub = os.path.join(os.path.dirname(tessera.__file__), "tessera.pyi")
    with open(stub) as f:
        stub_text = f.read()
    assert sorted(tessera.__all__) == sorted(PUBLIC + ["__version__"])
    for name in PUBLIC:
        obj = getattr(tessera, name)
        assert obj.__doc__ and len(obj.__doc__) > 40, name
        assert re.search(rf"^(def|class) {name}\b", stub_text, re.M), name


def test_signatures_of_the_fast_calls():
    assert str(inspect.signature(tessera.hashlittle)) == "(data, seed=0)"
    assert str(inspect.signature(tessera.hashlittle2)) == "(data, c=0, b=0)"
    assert str(inspect.signature(tessera.decode_vlongs)) == "(data, *, array=False)"
    assert str(inspect.signature(tessera.tokenize)) == \
        "(text, delims, trim=False, null_subst=None)"
