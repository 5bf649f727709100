// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Built with one of libstdc++'s checked modes that keep the standard
// layout (_GLIBCXX_ASSERTIONS, _GLIBCXX_SANITIZE_VECTOR), this program must
// receive the library's strings and vectors intact: the fields of a
// tokenized text, and the names a derived file set reads through its
// protected members. Exits non-zero, naming what differs, otherwise.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tessera/fileset.h"
#include "tessera/string_utils.h"

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "checked mode: %s\n", what);
    ++failures;
  }
}

// Reads the names back through the members a derived class sees.
class NamesSeen : public ReadFileSet {
 public:
  using ReadFileSet::ReadFileSet;
  const std::vector<std::string> &names() const { return filename_; }
};

}  // namespace

int main() {
  const std::vector<std::string> fields =
      tokenize("a,b,,c;d", ",;", false, "-");
  expect(fields == std::vector<std::string>({"a", "b", "-", "c", "d"}),
         "tokenize(\"a,b,,c;d\", \",;\", false, \"-\") is not {a, b, -, c, d}");

  char dir[] = "/tmp/tessera-checked-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string file = std::string(dir) + "/app.log.with-a-long-name.1";
  const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  if (fd < 0) {
    std::perror("open");
    return 2;
  }
  close(fd);

  NamesSeen set(dir, "app.log.");
  expect(set.read_dir() == 1, "read_dir() did not find the one file");
  expect(set.length() == 1, "length() is not 1");
  expect(set.names().size() == 1, "the derived class does not see one name");
  expect(!set.names().empty() && set.names()[0] == "app.log.with-a-long-name.1",
         "the derived class does not see the name read");
  unlink(file.c_str());
  rmdir(dir);
  return failures == 0 ? 0 : 1;
}
