// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Support for the programs that exercise the directory file sets (the unit
// tests, the fuzz target and the benchmark): a scratch directory to scan and
// the names a file set holds.
//
// Failures to set up the directory throw std::system_error, with the errno
// of the call that failed, so that a test reports it and a benchmark can skip.
//
// Example:
//
//   tessera_test::ScratchDirectory dir;  // a fresh, empty directory
//   dir.make_files({"data.1", "data.2", "log"});
//   ReadFileSet set(dir.path().c_str(), "data");
//   if (set.read_dir() < 0) { /* the directory cannot be opened */ }
//   std::vector<std::string> names = tessera_test::names_of(set);

#ifndef TESSERA_TESTS_SUPPORT_FILE_SETS_H_
#define TESSERA_TESTS_SUPPORT_FILE_SETS_H_

#include <string>
#include <vector>

#include "tessera/fileset.h"

namespace tessera_test {

using Names = std::vector<std::string>;

// A fresh directory under the system's temporary directory ($TMPDIR, or else
// /tmp), removed with everything in it when the object goes, whatever
// permissions a test left on it or on its subdirectories.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;

  const std::string &path() const { return path_; }
  // The path of the entry `name` inside the directory.
  std::string path(const std::string &name) const;

  // Each creates one entry, failing if it exists already.
  void make_file(const std::string &name) const;  // empty regular file
  void make_files(const Names &names) const;
  void make_dir(const std::string &name) const;
  void make_symlink(const std::string &target, const std::string &name) const;

  // The names of the directory's entries (except "." and "..") that begin
  // with `prefix`, in the order the platform's directory stream returns them.
  Names stream_order(const std::string &prefix) const;

 private:
  std::string path_;
};

// The names `set` holds, in its order, read through its public interface.
Names names_of(const FileSet &set);

}  // namespace tessera_test

#endif  // TESSERA_TESTS_SUPPORT_FILE_SETS_H_
