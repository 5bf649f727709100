// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// fileset: the names of the entries of one directory that begin with a
// given prefix.
//
// A `FileSet` holds a directory path, a name prefix and a list of collected
// entry names. A `ReadFileSet` fills that list by scanning the directory with
// `read_dir()`. The names are bare entry names (not joined to the path), kept
// in the order the directory stream returned them: they are not sorted.
//
// The list is never cleared. Each `read_dir()` call appends the matching
// names it finds, so scanning the same directory twice lists every name
// twice; construct a new object for a fresh listing.
//
// Both classes have no copy operations of their own: a copy copies the path,
// the prefix and the names. One object must not be used by two threads at
// once; distinct objects may scan at the same time.
//
// Both classes take the path and the prefix as texts or as strings, constant
// or not; a text must not be null.
//
// Example:
//
//   ReadFileSet logs("/var/log/app", "app.log.");
//   if (logs.read_dir() < 0) { /* the directory cannot be opened */ }
//   for (int i = 0; i < logs.length(); ++i) std::puts(logs[i].c_str());

#ifndef TESSERA_FILESET_H_
#define TESSERA_FILESET_H_

#include <stdexcept>
#include <string>
#include <vector>

#include "tessera/internal/standard_library.h"

// A directory path, a name prefix and the entry names collected so far.
class FileSet {
 public:
  // Takes the directory path, then the prefix that names must begin with. The
  // list of names starts empty. A string is kept whole, zero bytes included;
  // a text is taken up to its zero terminator, and must not be null (the
  // behaviour is then undefined).
  //
  // The references are not constant because the binary interface fixes them
  // so; neither argument is modified.
  FileSet(std::string &dir_path, std::string &prefix);
  FileSet(const char *dir_path, const char *prefix);
  // For constant and temporary strings: forwards to the constructor above,
  // which leaves them as they are. Modifiable strings still bind to that one.
  FileSet(const std::string &dir_path, const std::string &prefix)
      : FileSet(const_cast<std::string &>(dir_path),
                const_cast<std::string &>(prefix)) {}

  virtual ~FileSet();

  // Returns the number of names held.
  [[nodiscard]] int length() const;

  // Returns a copy of name `i`, counted from 0 in the order the names were
  // collected. Throws std::out_of_range when `i` is not in [0, length()).
  //
  // The constant return type is part of the fixed interface, though not of
  // the symbol's name; the copy is the caller's.
  const std::string operator[](int i) const;

 protected:
  // Path of the directory, as the platform's directory-open call takes it:
  // relative to the working directory unless absolute, and ending at its
  // first zero byte.
  std::string dir_path_;
  // Prefix an entry name must begin with; empty matches every name. It ends
  // at its first zero byte: a prefix "ab\0c" matches only the name "ab".
  std::string prefix_;
  // The collected names, in the order they were found.
  std::vector<std::string> filename_;
};

// A file set filled by scanning its directory.
class ReadFileSet : public FileSet {
 public:
  // Takes the directory path, then the name prefix; see FileSet. The
  // references are not constant because the binary interface fixes them so;
  // neither argument is modified.
  ReadFileSet(std::string &dir_path, std::string &prefix);
  ReadFileSet(const char *dir_path, const char *prefix);
  // For constant and temporary strings, as in FileSet.
  ReadFileSet(const std::string &dir_path, const std::string &prefix)
      : ReadFileSet(const_cast<std::string &>(dir_path),
                    const_cast<std::string &>(prefix)) {}

  // Scans the directory once and appends every entry name that begins with
  // the prefix: files, subdirectories, links and entries of any other kind,
  // hidden names included, but never "." or "..". Returns the number of names
  // now held, counting those of earlier calls, or -1, with the list
  // untouched, when the directory cannot be opened (missing, not a directory,
  // or access denied); errno then holds the reason, as opendir(3) set it
  // (ENOENT, ENOTDIR, EACCES, ...). An error while reading ends the scan like
  // the end of the directory does.
  //
  // Throws std::bad_alloc when memory runs out while a name is added; the
  // names added before stay, and the directory is closed.
  [[nodiscard]] int read_dir();
};

#endif  // TESSERA_FILESET_H_
