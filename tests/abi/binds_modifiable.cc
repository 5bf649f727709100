// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Constructs both file-set classes from modifiable strings, as callers built
// before the overloads for constant strings did. Compiled without
// optimisation, so that any inline constructor it called would stay in the
// object, where check_binding.cmake would see it: these calls must bind to
// the exported constructors alone.

#include <string>

#include "tessera/fileset.h"

namespace tessera_abi_probe {

int construct(std::string &dir, std::string &prefix) {
  const FileSet base(dir, prefix);
  ReadFileSet reader(dir, prefix);
  return base.length() + reader.length();
}

}  // namespace tessera_abi_probe
