// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "support/file_sets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace tessera_test {
namespace {

namespace fs = std::filesystem;

// Builds a temporary directory, fills it with empty files, subdirectories and links, and lists
// what it holds. The constructor creates the directory and stores its path in path_, against which
// the other methods resolve names, and the destructor removes the tree. Failed system calls are
// reported through fail, which reads errno and so has to run before another call changes it.
[[noreturn]] void fail(const std::string &what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A directory whose permissions a test took away cannot be listed, so it is
// opened up again, top down, before anything in it can be removed.
void make_removable(const fs::path &dir) {
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The error_code overloads keep file system errors from being thrown, as a destructor calls
  // this. A directory that cannot be opened yields the end iterator, so the loop is skipped.
  for (fs::directory_iterator it(dir, ignored), end; it != end;
       it.increment(ignored)) {
    // is_directory follows links, so without the second test a link to a directory would lead the
    // permission changes outside the scratch tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      make_removable(it->path());
    }
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  // mkdtemp writes the chosen name over the X characters in place, so it needs a writable string,
  // which then holds the real path.
  std::string pattern = (fs::temp_directory_path() / "tessera.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  make_removable(path_);
  fs::remove_all(path_, ignored);
}

std::string ScratchDirectory::path(const std::string &name) const {
  return path_ + "/" + name;
}

void ScratchDirectory::make_file(const std::string &name) const {
  const int fd = open(path(name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  if (fd < 0) fail("creating " + path(name));
  close(fd);
}

void ScratchDirectory::make_files(const Names &names) const {
  for (const std::string &name : names) make_file(name);
}

void ScratchDirectory::make_dir(const std::string &name) const {
  if (mkdir(path(name).c_str(), 0755) != 0) fail("mkdir " + path(name));
}

void ScratchDirectory::make_symlink(const std::string &target,
                                    const std::string &name) const {
  if (symlink(target.c_str(), path(name).c_str()) != 0) {
    fail("symlink " + path(name));
  }
}

Names ScratchDirectory::stream_order(const std::string &prefix) const {
  DIR *dir = opendir(path_.c_str());
  if (dir == nullptr) fail("opendir " + path_);
  Names names;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A name shorter than the prefix compares unequal, and an empty prefix matches every name.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

Names names_of(const FileSet &set) {
  Names names;
  for (int i = 0; i < set.length(); ++i) names.push_back(set[i]);
  return names;
}

}  // namespace tessera_test
