// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The module's per-value calls (fast.cc), added to the module by
// tessera.pyx as it is initialised.

#ifndef TESSERA_PYTHON_FAST_H_
#define TESSERA_PYTHON_FAST_H_

#include <Python.h>

#include <cerrno>

#include "tessera/fileset.h"

// Adds the codec's, the hashes' and the tokenizer's functions to the
// module's dictionary, named as from the module module_name. Returns 0, or
// -1 with an exception set.
int tessera_python_add_functions(PyObject *module_dict, PyObject *module_name);

// fs->read_dir(), with the errno of its failure in *error (0 on success).
// Called without the GIL; may throw std::bad_alloc.
inline int tessera_python_read_dir(ReadFileSet *fs, int *error) {
  errno = 0;
  int n = fs->read_dir();
  *error = n < 0 ? errno : 0;
  return n;
}

#endif  // TESSERA_PYTHON_FAST_H_
