// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Constructs both file-set classes from constant strings, which bind to the
// inline overloads. check_binding.cmake expects them in this object, which
// shows that its check on binds_modifiable.cc would see them there.

#include <string>

#include "tessera/fileset.h"

namespace tessera_abi_probe {

int construct(const std::string &dir, const std::string &prefix) {
  const FileSet base(dir, prefix);
  ReadFileSet reader(dir, prefix);
  return base.length() + reader.length();
}

}  // namespace tessera_abi_probe
