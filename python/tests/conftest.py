# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.
"""The suite runs against whichever tessera is first on the path; where the
caller says which one it must be (TESSERA_PYTHON_EXPECT_DIR), a module from
anywhere else fails the run instead of passing on the wrong one."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
# The plain models of the formats, shared with the command's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "support"))


def pytest_configure(config):
    expect = os.environ.get("TESSERA_PYTHON_EXPECT_DIR")
    import tessera
    where = os.path.dirname(os.path.realpath(tessera.__file__))
    if expect and where != os.path.realpath(expect):
        raise pytest.UsageError(
            f"tessera imported from {where}, expected {expect}")
