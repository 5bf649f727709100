// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

// The file-set classes belong to the library's boundary as a whole: their
// members, virtual tables and type information. Giving them default
// visibility here, around their declaration, keeps the public header free of
// build attributes; the standard headers come first so that nothing of theirs
// is declared under the pragma. Their inline members (the constructors for
// constant strings, the implicit copy operations, ~ReadFileSet) stay hidden,
// as the library hides inline code. Which of the visible names are exported
// is the version script's say (tessera.map).
#include <string>
#include <vector>

#pragma GCC visibility push(default)
#include "tessera/fileset.h"
#pragma GCC visibility pop

#include <dirent.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct DirCloser {
  void operator()(DIR *dir) const { closedir(dir); }
};

// Closes the stream however the scan ends, a thrown std::bad_alloc included.
using DirStream = std::unique_ptr<DIR, DirCloser>;

inline bool is_dot_or_dot_dot(const char *name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FileSet::FileSet(std::string &dir_path, std::string &prefix)
    : dir_path_(dir_path), prefix_(prefix) {}

FileSet::FileSet(const char *dir_path, const char *prefix)
    : dir_path_(dir_path), prefix_(prefix) {}

FileSet::~FileSet() = default;

int FileSet::length() const { return static_cast<int>(filename_.size()); }

const std::string FileSet::operator[](int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= filename_.size()) {
    throw std::out_of_range("FileSet: index out of range");
  }
  return filename_[static_cast<std::size_t>(i)];
}

// Defined here rather than inline so that the virtual table and the type
// information of ReadFileSet, which has no virtual function of its own to
// anchor them, are emitted in the library.
ReadFileSet::ReadFileSet(std::string &dir_path, std::string &prefix)
    : FileSet(dir_path, prefix) {}

ReadFileSet::ReadFileSet(const char *dir_path, const char *prefix)
    : FileSet(dir_path, prefix) {}

int ReadFileSet::read_dir() {
  const DirStream dir(opendir(dir_path_.c_str()));
  if (!dir) return -1;

  // strncmp over the stored length stops at the prefix's first zero byte,
  // and a name shorter than the prefix differs at its own terminator.
  const char *const prefix = prefix_.c_str();
  const std::size_t prefix_length = prefix_.size();
  while (const dirent *entry = readdir(dir.get())) {
    const char *const name = entry->d_name;
    if (is_dot_or_dot_dot(name)) continue;
    if (std::strncmp(name, prefix, prefix_length) != 0) continue;
    filename_.emplace_back(name, std::strlen(name));
  }
  return static_cast<int>(filename_.size());
}
