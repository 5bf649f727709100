// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/fileset.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/file_sets.h"

namespace {

using tessera_test::Names;
using tessera_test::names_of;

// Return types are not part of the mangled names that tests/abi lists, and
// neither is the layout, so they are pinned here.
static_assert(
    std::is_same_v<decltype(&FileSet::length), int (FileSet::*)() const>);
// The string comes back by value, so the caller owns its copy and a later scan cannot change it.
// Returning a reference instead would keep the mangled name, and callers built earlier would still
// link but misread the result.
static_assert(std::is_same_v<decltype(&FileSet::operator[]),
                             const std::string (FileSet::*)(int) const>);
static_assert(
    std::is_same_v<decltype(&ReadFileSet::read_dir), int (ReadFileSet::*)()>);
static_assert(sizeof(ReadFileSet) == sizeof(FileSet), "adds no data members");

// Opens the protected members to the tests.
class InspectableFileSet : public ReadFileSet {
 public:
  using ReadFileSet::ReadFileSet;
  // These accessors return references to the live members, so a later scan shows through them. A
  // test that needs the earlier list must copy it into a Names first.
  const std::string &dir_path() const { return dir_path_; }
  const std::string &prefix() const { return prefix_; }
  const Names &names() const { return filename_; }

  // Byte offsets of the data members within the object.
  std::ptrdiff_t offset_of_dir_path() const { return offset(&dir_path_); }
  std::ptrdiff_t offset_of_prefix() const { return offset(&prefix_); }
  std::ptrdiff_t offset_of_filename() const { return offset(&filename_); }

 private:
  // Subtracts addresses as char pointers, so the result is in bytes. It counts from the FileSet
  // part of the object, which makes the offsets those of the base class layout.
  std::ptrdiff_t offset(const void *member) const {
    return static_cast<const char *>(member) -
           reinterpret_cast<const char *>(static_cast<const FileSet *>(this));
  }
};

// Takes the list by value, so the caller's own list keeps its order and a braced list can be
// passed directly.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Each test scans a fresh directory of its own, removed afterwards.
class FileSetTest : public ::testing::Test {
 protected:
  tessera_test::ScratchDirectory dir_;
};

// One row of the prefix table. The label becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The expected names are in byte order, because they
// are compared with a sorted listing: "..twice" comes before ".data" since '.' is less than 'd'.
struct PrefixCase {
  const char *label;
  Names entries;
  std::string prefix;
  Names expected;  // sorted
};

// As long as a single file name may be. It must be defined before the table, which copies it
// during initialisation; objects of one source file are initialised in the order they are defined.
const std::string kLongestName(NAME_MAX, 'n');

const PrefixCase kPrefixCases[] = {
    {"SomeNamesMatch",
     {"data.1", "data.2", "index", "log"},
     "data",
     {"data.1", "data.2"}},
    {"EmptyPrefixMatchesAll",
     {"data.1", "data.2", "index", "log"},
     "",
     {"data.1", "data.2", "index", "log"}},
    {"NameEqualToPrefix",
     {"data", "data.1", "dat"},
     "data",
     {"data", "data.1"}},
    {"PrefixLongerThanEveryName",
     {"data.1", "data.2", "index", "log"},
     "data.1.and.more",
     {}},
    {"CaseSensitive", {"Data.1", "data.2", "DATA"}, "Data", {"Data.1"}},
    {"HiddenNameMatchesDotPrefix",
     {".data", ".hidden", "data"},
     ".d",
     {".data"}},
    {"SingleDotMatchesHiddenNamesOnly",
     {".data", ".hidden", "..twice", "data"},
     ".",
     {"..twice", ".data", ".hidden"}},
    {"EmptyPrefixListsHiddenNames", {".data", "data"}, "", {".data", "data"}},
    {"EmptyDirectory", {}, "", {}},
    {"LongestPossibleName", {kLongestName, "n"}, "nn", {kLongestName}},
    // strncmp stops at the prefix's first zero byte: the names must end
    // there too, so only the exact name "da" matches.
    {"ZeroByteEndsPrefix",
     {"da", "data.1", "dab", "d"},
     std::string("da\0ta", 5),
     {"da"}},
    {"LoneZeroBytePrefixMatchesNothing",
     {"data", "x"},
     std::string(1, '\0'),
     {}},
};

// GoogleTest finds this by argument-dependent lookup and shows the label in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const PrefixCase &c, std::ostream *os) { *os << c.label; }

class FileSetPrefix : public FileSetTest,
                      public ::testing::WithParamInterface<PrefixCase> {};

// Creates the row's entries, scans once and compares the sorted names. Comparing whole lists
// catches a missing name, an extra one and one listed twice.
TEST_P(FileSetPrefix, ListsExactlyTheMatchingNamesOnce) {
  const PrefixCase &c = GetParam();
  dir_.make_files(c.entries);
  std::string dir = dir_.path();
  // A modifiable copy, as the table row is constant and would bind to the inline overload instead
  // of the exported constructor.
  std::string prefix = c.prefix;
  ReadFileSet set(dir, prefix);

  // A scan that matches nothing returns 0, which differs from the -1 of a directory that cannot be
  // opened.
  EXPECT_EQ(set.read_dir(), static_cast<int>(c.expected.size()));
  EXPECT_EQ(set.length(), static_cast<int>(c.expected.size()));
  EXPECT_EQ(sorted(names_of(set)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FileSetPrefix,
                         ::testing::ValuesIn(kPrefixCases),
                         [](const ::testing::TestParamInfo<PrefixCase> &info) {
                           return std::string(info.param.label);
                         });

// Matching looks at the name alone. Five entries begin with "data": a file, a directory, a FIFO
// and two links, one of which has no target, so an entry need not resolve to be listed.
TEST_F(FileSetTest, TakesEntriesOfEveryKind) {
  dir_.make_file("data.file");
  dir_.make_dir("data.dir");
  dir_.make_file(
      "data.dir/data.inner");  // not listed: the scan does not recurse
  dir_.make_symlink("data.file", "data.link");
  dir_.make_symlink("no-such-target", "data.dangling");
  // Nothing ever writes to this FIFO, so a scan that opened its entries for ordinary reading would
  // hang here.
  ASSERT_EQ(mkfifo(dir_.path("data.fifo").c_str(), 0644), 0)
      << std::strerror(errno);
  dir_.make_dir("other.dir");

  ReadFileSet set(dir_.path().c_str(), "data");
  EXPECT_EQ(set.read_dir(), 5);
  EXPECT_EQ(sorted(names_of(set)),
            (Names{"data.dangling", "data.dir", "data.fifo", "data.file",
                   "data.link"}));
}

// Compares without sorting, unlike the other listing tests, so a scan that reordered its names
// would fail here even with the right set of names.
TEST_F(FileSetTest, NamesComeInDirectoryStreamOrder) {
  Names entries;
  for (int i = 0; i < 64; ++i) entries.push_back("file." + std::to_string(i));
  entries.push_back("other");
  dir_.make_files(entries);

  ReadFileSet set(dir_.path().c_str(), "file.");
  ASSERT_EQ(set.read_dir(), 64);
  EXPECT_EQ(names_of(set), dir_.stream_order("file."));
}

TEST_F(FileSetTest, ManyNamesSurviveTheListGrowing) {
  Names expected;
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    // The zero padding makes creation order equal byte order, so the expected list needs no
    // sorting: 0009 comes before 0010, where 9 would come after 10.
    std::snprintf(name, sizeof name, "segment-%04d.log", i);
    dir_.make_file(name);
    expected.push_back(name);
  }
  // Shares "segment" but not the dash with the prefix, so it must stay out of the 3000.
  dir_.make_file("segment.index");

  ReadFileSet set(dir_.path().c_str(), "segment-");
  ASSERT_EQ(set.read_dir(), 3000);
  EXPECT_EQ(sorted(names_of(set)), expected);
}

TEST_F(FileSetTest, SecondScanAppendsEveryNameAgain) {
  dir_.make_files({"data.1", "data.2", "index", "log"});
  ReadFileSet set(dir_.path().c_str(), "data");

  ASSERT_EQ(set.read_dir(), 2);
  const Names first = names_of(set);
  // The return value is the length of the whole list, 2 + 2 = 4, not the number of names this scan
  // added.
  ASSERT_EQ(set.read_dir(), 4);
  const Names both = names_of(set);

  EXPECT_EQ(Names(both.begin(), both.begin() + 2), first);
  EXPECT_EQ(Names(both.begin() + 2, both.end()), first);
  EXPECT_EQ(sorted(both), (Names{"data.1", "data.1", "data.2", "data.2"}));
}

// The first scan lists data.1 and data.2. After one file is added and one removed, the second
// appends data.2 and data.3, giving 4: the name of the deleted file stays and data.2 appears
// twice. The halves are sorted separately because order within a scan is the directory's.
TEST_F(FileSetTest, LaterScanCountsNamesFromAllScans) {
  dir_.make_files({"data.1", "data.2"});
  ReadFileSet set(dir_.path().c_str(), "data");
  ASSERT_EQ(set.read_dir(), 2);

  dir_.make_file("data.3");
  ASSERT_EQ(unlink(dir_.path("data.1").c_str()), 0);
  EXPECT_EQ(set.read_dir(), 4);
  const Names names = names_of(set);
  EXPECT_EQ(sorted(Names(names.begin(), names.begin() + 2)),
            (Names{"data.1", "data.2"}));
  EXPECT_EQ(sorted(Names(names.begin() + 2, names.end())),
            (Names{"data.2", "data.3"}));
}

TEST_F(FileSetTest, PathThatCannotBeOpenedFailsAndKeepsNames) {
  dir_.make_file("regular");
  // Each path, and the errno that says why it cannot be opened.
  const struct {
    std::string path;
    int error;
  } unopenable[] = {
      {dir_.path("missing"), ENOENT},
      {dir_.path("regular"), ENOTDIR},
      {dir_.path("regular/below"), ENOTDIR},
      {"", ENOENT},  // the empty path names no directory
  };
  for (const auto &bad : unopenable) {
    SCOPED_TRACE("path \"" + bad.path + "\"");
    // The empty prefix would match any name, so a length of 0 shows that nothing at all was
    // listed.
    ReadFileSet set(bad.path.c_str(), "");
    // Cleared so that a value left by an earlier call cannot pass for the one read_dir sets.
    errno = 0;
    EXPECT_EQ(set.read_dir(), -1);
    EXPECT_EQ(errno, bad.error) << std::strerror(errno);
    EXPECT_EQ(set.length(), 0);
  }
}

// Two sets scan the same directory, then each meets a different failure: one finds the path
// missing, the other finds a regular file there. Nothing changes between the two scans, so one
// copy of the list serves to check both sets.
TEST_F(FileSetTest, DirectoryGoneAfterAScanFailsAndKeepsNames) {
  dir_.make_dir("scanned");
  dir_.make_file("scanned/data.1");
  dir_.make_file("scanned/data.2");
  InspectableFileSet gone(dir_.path("scanned").c_str(), "data");
  InspectableFileSet replaced(dir_.path("scanned").c_str(), "data");
  ASSERT_EQ(gone.read_dir(), 2);
  ASSERT_EQ(replaced.read_dir(), 2);
  const Names before = gone.names();

  std::filesystem::remove_all(dir_.path("scanned"));
  EXPECT_EQ(gone.read_dir(), -1);
  EXPECT_EQ(gone.names(), before);

  dir_.make_file("scanned");  // a regular file where the directory was
  EXPECT_EQ(replaced.read_dir(), -1);
  EXPECT_EQ(replaced.names(), before);
}

TEST_F(FileSetTest, UnreadableDirectoryFailsForOrdinaryUsers) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root opens a directory whatever its permissions";
  }
  dir_.make_dir("locked");
  dir_.make_file("locked/data.1");
  InspectableFileSet set(dir_.path("locked").c_str(), "data");
  ASSERT_EQ(set.read_dir(), 1);

  // With no permission bits left, an ordinary user cannot open the directory. The checks up to the
  // second chmod use EXPECT, so a failed one still lets the permissions be restored; the fixture
  // has to empty this directory when it removes its own.
  ASSERT_EQ(chmod(dir_.path("locked").c_str(), 0), 0) << std::strerror(errno);
  errno = 0;
  EXPECT_EQ(set.read_dir(), -1);
  EXPECT_EQ(errno, EACCES) << std::strerror(errno);
  EXPECT_EQ(set.names(), Names{"data.1"});
  ASSERT_EQ(chmod(dir_.path("locked").c_str(), 0755), 0)
      << std::strerror(errno);
}

TEST_F(FileSetTest, PathEndsAtItsFirstZeroByte) {
  dir_.make_file("data.1");
  // The zero byte needs the count-and-character constructor, since the literal "\0" would append
  // nothing. If the part after it were used, the path would name a missing directory and the scan
  // would return -1.
  std::string dir = dir_.path() + std::string(1, '\0') + "/missing";
  std::string prefix = "data";
  ReadFileSet set(dir, prefix);
  EXPECT_EQ(set.read_dir(), 1);
  EXPECT_EQ(names_of(set), Names{"data.1"});
}

TEST_F(FileSetTest, BothConstructorFormsTakePathThenPrefix) {
  dir_.make_files({"data.1", "data.2", "log"});
  std::string dir = dir_.path();
  std::string prefix = "data";

  // Modifiable strings select the exported constructors, which take them by non-constant
  // reference; hence the check below that both arguments are unchanged.
  InspectableFileSet from_strings(dir, prefix);
  InspectableFileSet from_texts(dir_.path().c_str(), "data");
  ReadFileSet direct_strings(dir, prefix);
  ReadFileSet direct_texts(dir_.path().c_str(), "data");

  EXPECT_EQ(dir, dir_.path()) << "arguments are not modified";
  EXPECT_EQ(prefix, "data");
  for (const InspectableFileSet *set : {&from_strings, &from_texts}) {
    EXPECT_EQ(set->dir_path(), dir_.path());
    EXPECT_EQ(set->prefix(), "data");
    EXPECT_TRUE(set->names().empty());
  }
  // A braced list in a range-based for needs elements of one type, so the derived pointers are
  // cast to ReadFileSet pointers.
  for (ReadFileSet *set : {static_cast<ReadFileSet *>(&from_strings),
                           static_cast<ReadFileSet *>(&from_texts),
                           &direct_strings, &direct_texts}) {
    EXPECT_EQ(set->length(), 0);
    EXPECT_EQ(set->read_dir(), 2);
    EXPECT_EQ(sorted(names_of(*set)), (Names{"data.1", "data.2"}));
  }
}

// The overloads for constant and temporary strings hold what the exported
// string form holds, every byte included, and scan alike.
TEST_F(FileSetTest, ConstantAndTemporaryStringsConstructToo) {
  dir_.make_files({"data.1", "data.2", "da", "log"});
  const std::string dir = dir_.path();
  const std::string prefix = "data";
  const std::string zero_inside("da\0ta", 5);

  InspectableFileSet from_constants(dir, prefix);
  // The appended "/." names the same directory and makes the argument a temporary, so the stored
  // path differs from dir while the scan finds the same files.
  InspectableFileSet from_temporaries(dir_.path() + "/.", std::string("data"));
  // A std::string does not convert to a character pointer, so the mixed call takes the string
  // overload and the literal becomes a temporary string.
  InspectableFileSet from_string_and_text(dir, "data");
  InspectableFileSet keeps_zero_byte(dir, zero_inside);

  EXPECT_EQ(from_constants.dir_path(), dir);
  EXPECT_EQ(from_constants.prefix(), prefix);
  EXPECT_EQ(from_temporaries.dir_path(), dir + "/.");
  EXPECT_EQ(from_string_and_text.prefix(), prefix);
  EXPECT_EQ(keeps_zero_byte.prefix(), zero_inside);
  for (InspectableFileSet *set :
       {&from_constants, &from_temporaries, &from_string_and_text}) {
    EXPECT_TRUE(set->names().empty());
    EXPECT_EQ(set->read_dir(), 2);
    EXPECT_EQ(sorted(names_of(*set)), (Names{"data.1", "data.2"}));
  }
  // All five bytes are stored, but matching ends at the zero byte, so only the file "da" fits. The
  // three sets above use "data" and leave that file out.
  EXPECT_EQ(keeps_zero_byte.read_dir(), 1);
  EXPECT_EQ(names_of(keeps_zero_byte), Names{"da"});
}

TEST(FileSetConstruction, StringFormKeepsEveryByteOfThePrefix) {
  std::string dir = "some/dir";
  // The explicit length is needed: built from the literal alone, the string would end after "da"
  // with size 2.
  std::string prefix("da\0ta", 5);
  const InspectableFileSet set(dir, prefix);
  EXPECT_EQ(set.prefix(), prefix);
  EXPECT_EQ(set.prefix().size(), 5u);
}

TEST(FileSetConstruction, BaseClassHoldsPathAndPrefix) {
  // The members are protected, so a local subclass exposes them. It derives from FileSet directly,
  // which tests the base constructors without going through ReadFileSet.
  class InspectableBase : public FileSet {
   public:
    using FileSet::FileSet;
    const std::string &dir_path() const { return dir_path_; }
    const std::string &prefix() const { return prefix_; }
  };
  std::string dir = "a/b";
  std::string prefix = "p";
  const InspectableBase from_strings(dir, prefix);
  const InspectableBase from_texts("c/d", "q");
  const std::string constant_dir = "g/h";
  const InspectableBase from_constants(constant_dir, std::string("s"));
  const FileSet plain("e/f", "r");

  EXPECT_EQ(from_strings.dir_path(), "a/b");
  EXPECT_EQ(from_strings.prefix(), "p");
  EXPECT_EQ(from_texts.dir_path(), "c/d");
  EXPECT_EQ(from_texts.prefix(), "q");
  EXPECT_EQ(from_constants.dir_path(), "g/h");
  EXPECT_EQ(from_constants.prefix(), "s");
  EXPECT_EQ(from_strings.length(), 0);
  EXPECT_EQ(plain.length(), 0);
}

// Callers compiled earlier have these offsets built in, so moving, adding or resizing a member
// breaks them. With 8-byte pointers and the 32-byte strings of 64-bit libstdc++, the path lies at
// 8, the prefix at 40 and the list at 72; its 24 bytes bring the size to 96.
TEST(FileSetConstruction, MembersLieInDeclarationOrderAfterTheVtable) {
  const InspectableFileSet set("dir", "prefix");
  EXPECT_EQ(set.offset_of_dir_path(),
            static_cast<std::ptrdiff_t>(sizeof(void *)));
  EXPECT_EQ(set.offset_of_prefix(),
            set.offset_of_dir_path() +
                static_cast<std::ptrdiff_t>(sizeof(std::string)));
  EXPECT_EQ(set.offset_of_filename(),
            set.offset_of_prefix() +
                static_cast<std::ptrdiff_t>(sizeof(std::string)));
  EXPECT_EQ(sizeof(FileSet),
            sizeof(void *) + 2 * sizeof(std::string) + sizeof(Names));
}

TEST_F(FileSetTest, IndexOutsideTheListThrows) {
  dir_.make_files({"data.1", "data.2"});
  ReadFileSet set(dir_.path().c_str(), "data");
  EXPECT_THROW(set[0], std::out_of_range) << "empty list";
  ASSERT_EQ(set.read_dir(), 2);

  EXPECT_EQ(sorted({set[0], set[1]}), (Names{"data.1", "data.2"}));
  // With two names, -1 and 2 are the nearest indices outside the list on either side, and the
  // extremes of int check that no conversion wraps a bad index back into range.
  for (int bad : {-1, 2, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(set[bad], std::out_of_range);
  }
}

TEST_F(FileSetTest, CopyCopiesPathPrefixAndNames) {
  dir_.make_files({"data.1", "data.2", "log"});
  InspectableFileSet original(dir_.path().c_str(), "data");
  ASSERT_EQ(original.read_dir(), 2);

  InspectableFileSet copy(original);
  EXPECT_EQ(copy.dir_path(), original.dir_path());
  EXPECT_EQ(copy.prefix(), original.prefix());
  EXPECT_EQ(copy.names(), original.names());

  // The copy owns its own list: scanning it leaves the original alone.
  EXPECT_EQ(copy.read_dir(), 4);
  EXPECT_EQ(original.length(), 2);

  // Starts with a path and prefix of its own, so the checks pass only if assignment replaces both.
  InspectableFileSet assigned("elsewhere", "x");
  assigned = copy;
  EXPECT_EQ(assigned.dir_path(), dir_.path());
  EXPECT_EQ(assigned.prefix(), "data");
  EXPECT_EQ(assigned.names(), copy.names());
}

TEST_F(FileSetTest, WorksThroughABasePointer) {
  dir_.make_files({"data.1"});
  std::unique_ptr<FileSet> set =
      std::make_unique<ReadFileSet>(dir_.path().c_str(), "data");
  // The cast compiles only because FileSet is polymorphic, and it gives access to read_dir, a
  // member of ReadFileSet. Both pointers refer to one object, so names appended through reader are
  // visible through set.
  auto *reader = dynamic_cast<ReadFileSet *>(set.get());
  ASSERT_NE(reader, nullptr);
  const FileSet &base = *set;
  EXPECT_EQ(typeid(base), typeid(ReadFileSet));
  EXPECT_EQ(reader->read_dir(), 1);
  EXPECT_EQ(set->length(), 1);
  EXPECT_EQ((*set)[0], "data.1");
  // Deletes a ReadFileSet through a FileSet pointer, which is defined only with a virtual
  // destructor. Both reader and base dangle from here on.
  set.reset();  // the sanitizers report the names if the wrong destructor ran
}

}  // namespace
