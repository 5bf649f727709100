// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Fuzz target of the directory file sets. A fixed directory is built once,
// in a fresh temporary directory, with names chosen to sit near prefix
// boundaries: names that are prefixes of each other, hidden names, a
// subdirectory, a symbolic link, bytes above 0x7F and a long name. Each input
// is a prefix (zero bytes included) for which read_dir's names must equal,
// as a multiset, the directory's names filtered by a plain model of the
// match, for a file set made from strings and for one made from character
// texts (which keep the prefix only up to its first zero byte). A second scan
// lists every name twice, operator[] must agree with the list and refuse the
// indices just outside it, and a path that does not exist must give -1 and
// leave the list empty.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.h"
#include "support/file_sets.h"
#include "targets.h"
#include "tessera/fileset.h"

namespace tessera_fuzz {
namespace {

using tessera_test::Names;
using tessera_test::names_of;

// The scanned directory and the names made in it.
struct Directory {
  Directory() {
    names = {"data",     "data.1",   "data.2", "data.10",
             "dat",      "d",        "index",  "log",
             ".data",    ".hidden",  "..data", "x y",
             "\xff\xfe", "data\x7f", "DATA",   std::string(200, 'd')};
    scratch.make_files(names);
    scratch.make_dir("datadir");
    names.push_back("datadir");
    scratch.make_symlink("data.1", "data.link");
    names.push_back("data.link");
  }

  tessera_test::ScratchDirectory scratch;
  Names names;
};

const Directory &directory() {
  static const Directory instance;
  return instance;
}

// A name matches when it agrees with the stored prefix over the prefix's
// whole length, the name's end counting as a zero byte, and the comparison
// stops after the first zero byte of either. So a prefix with a zero byte
// inside ("ab\0c") matches only the one name before that byte ("ab").
bool model_matches(const std::string &name, const std::string &prefix) {
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    const char from_name = k < name.size() ? name[k] : '\0';
    if (from_name != prefix[k]) return false;
    if (from_name == '\0') return true;
  }
  return true;
}

bool throws_out_of_range(const FileSet &set, int index) {
  try {
    static_cast<void>(set[index]);
  } catch (const std::out_of_range &) {
    return true;
  }
  return false;
}

void check_scan(ReadFileSet &set, const std::string &prefix) {
  const Directory &dir = directory();
  Names expected;
  for (const std::string &name : dir.names) {
    if (model_matches(name, prefix)) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  const int count = static_cast<int>(expected.size());

  TESSERA_FUZZ_CHECK(set.read_dir() == count);
  TESSERA_FUZZ_CHECK(set.length() == count);
  Names names = names_of(set);
  std::sort(names.begin(), names.end());
  TESSERA_FUZZ_CHECK(names == expected);
  TESSERA_FUZZ_CHECK(throws_out_of_range(set, -1));
  TESSERA_FUZZ_CHECK(throws_out_of_range(set, count));

  // The list is never cleared: a second scan appends every name again.
  TESSERA_FUZZ_CHECK(set.read_dir() == 2 * count);
  names = names_of(set);
  std::sort(names.begin(), names.end());
  Names twice;
  for (const std::string &name : expected) {
    twice.push_back(name);
    twice.push_back(name);
  }
  TESSERA_FUZZ_CHECK(names == twice);
}

}  // namespace

void fileset_one_input(const std::uint8_t *data, std::size_t size) {
  ByteReader input(data, size);
  std::string prefix = input.rest();
  std::string path = directory().scratch.path();

  ReadFileSet from_strings(path, prefix);
  check_scan(from_strings, prefix);

  // The character-text constructor stores the prefix up to its first zero
  // byte, which then matches every name that begins with it.
  ReadFileSet from_texts(path.c_str(), prefix.c_str());
  check_scan(from_texts, prefix.substr(0, prefix.find('\0')));

  std::string missing = path + "/no-such-dir";
  ReadFileSet nowhere(missing, prefix);
  TESSERA_FUZZ_CHECK(nowhere.read_dir() == -1);
  TESSERA_FUZZ_CHECK(nowhere.length() == 0);
  TESSERA_FUZZ_CHECK(throws_out_of_range(nowhere, 0));
}

}  // namespace tessera_fuzz
