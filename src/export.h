// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Marks a function definition as part of the shared object's public
// boundary. The library is built with hidden visibility, so anything not
// marked stays local, and the version script (tessera.map) cannot export a
// hidden symbol: the mark makes a name eligible, and the script's patterns
// decide which eligible names are exported. The file-set classes are marked
// as a whole instead, by a visibility pragma around their header
// (fileset.cc), since their virtual tables and type information have no
// definition to carry a mark.
#ifndef TESSERA_SRC_EXPORT_H_
#define TESSERA_SRC_EXPORT_H_

#define TESSERA_EXPORT __attribute__((visibility("default")))

#endif  // TESSERA_SRC_EXPORT_H_
