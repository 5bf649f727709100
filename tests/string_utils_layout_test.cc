// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Strings and vectors built in place (src/tokenize/in_place.h) against ones
// built through the standard library's public interface: every property a
// caller can observe and every operation a caller can apply must agree, so
// that a tokenize result cannot be told from one built the ordinary way.
// This binary links the replaced allocation functions, so that the heap
// blocks' sizes are compared too; the sanitizer and valgrind runs check the
// releases.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/allocation_control.h"
#include "support/guarded_page.h"
#include "tokenize/in_place.h"

// The tokenizer's internals, which these tests call directly.
using namespace tessera::tokenize_internal;

namespace {

// Bytes that differ at every place, so that a shifted or cut copy shows.
std::string text_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += static_cast<char>('a' + (i * 7 + n) % 26);
  }
  return s;
}

bool held_in_object(const std::string &s) {
  const auto *object = reinterpret_cast<const char *>(&s);
  return s.data() >= object && s.data() < object + sizeof s;
}

// The lengths on either side of the in-object limit and of the inline
// copies of long strings.
const std::size_t kLengths[] = {0,  1,  2,  3,  4,  6,  7,  8,  14,  15,
                                16, 17, 31, 32, 33, 63, 64, 65, 200, 5000};

// One in-place string of each length, built by the way its length takes,
// into a vector given its storage by allocate_exactly.
std::vector<std::string> built_in_place(const std::string &source) {
  std::vector<std::string> v;
  allocate_exactly(v, std::size(kLengths));
  InPlaceStrings strings(v);
  for (const std::size_t n : kLengths) {
    const char *from = source.data();
    if (n > kLocalCapacity) {
      strings.add_long(from, n);
    } else if (n % 2 == 0) {
      strings.add_short(from, n);  // source has 16 bytes to read
    } else {
      strings.add_short_near_end(from, n);
    }
  }
  strings.commit();
  return v;
}

TEST(InPlaceStrings, PropertiesMatchTheConstructor) {
  const std::string source = text_of(5000);
  const std::vector<std::string> v = built_in_place(source);
  ASSERT_EQ(v.size(), std::size(kLengths));
  EXPECT_EQ(v.capacity(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::size_t n = kLengths[i];
    SCOPED_TRACE(n);
    const std::string &got = v[i];
    const std::string want(source.data(), n);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(got.length(), n);
    EXPECT_EQ(got.empty(), n == 0);
    EXPECT_EQ(got.capacity(), want.capacity());
    EXPECT_EQ(held_in_object(got), held_in_object(want));
    EXPECT_EQ(held_in_object(got), n <= kLocalCapacity);
    EXPECT_EQ(got.c_str()[n], '\0');
    EXPECT_EQ(got.data(), got.c_str());
    EXPECT_EQ(std::strlen(got.c_str()), n);
    EXPECT_EQ(got.compare(want), 0);
    EXPECT_EQ(std::hash<std::string>()(got), std::hash<std::string>()(want));
  }
}

// Every operation on an in-place string gives what it gives on a copy made
// by the constructor; the original source is never touched.
TEST(InPlaceStrings, OperationsMatchTheConstructor) {
  const std::string source = text_of(5000);
  const std::string extra = text_of(40);
  for (std::size_t i = 0; i < std::size(kLengths); ++i) {
    const std::size_t n = kLengths[i];
    SCOPED_TRACE(n);
    const auto fresh = [&] { return built_in_place(source); };
    const std::string want(source.data(), n);
    const auto expect_same = [](const std::string &a, const std::string &b) {
      EXPECT_EQ(a, b);
      EXPECT_EQ(a.capacity(), b.capacity());
      EXPECT_EQ(a.c_str()[a.size()], '\0');
      EXPECT_EQ(held_in_object(a), held_in_object(b));
    };
    {  // append, short and across the in-object limit
      std::vector<std::string> v = fresh();
      std::string w = want;
      v[i].append("xy");
      w.append("xy");
      expect_same(v[i], w);
      v[i].append(extra);
      w.append(extra);
      expect_same(v[i], w);
      v[i].push_back('!');
      w.push_back('!');
      expect_same(v[i], w);
    }
    {  // assign, shorter and longer
      std::vector<std::string> v = fresh();
      std::string w = want;
      v[i].assign("ab");
      w.assign("ab");
      expect_same(v[i], w);
      v[i] = extra;
      w = extra;
      expect_same(v[i], w);
    }
    {  // copy construction and assignment
      const std::vector<std::string> v = fresh();
      const std::string copy(v[i]);
      expect_same(copy, std::string(want));
      std::string assigned = "something else entirely, quite long";
      assigned = v[i];
      std::string assigned_want = "something else entirely, quite long";
      assigned_want = want;
      expect_same(assigned, assigned_want);
    }
    {  // move construction and assignment, and the moved-from string
      std::vector<std::string> v = fresh();
      std::string w = want;
      std::string moved(std::move(v[i]));
      std::string moved_want(std::move(w));
      expect_same(moved, moved_want);
      expect_same(v[i], w);  // NOLINT(bugprone-use-after-move)
      v = fresh();
      std::string w2 = want;
      std::string target = "a target long enough to be on the heap";
      std::string target_want = target;
      target = std::move(v[i]);
      target_want = std::move(w2);
      expect_same(target, target_want);
      v[i] = "reused";  // a moved-from string can be assigned and destroyed
      EXPECT_EQ(v[i], "reused");
    }
    {  // changes of size and capacity
      std::vector<std::string> v = fresh();
      std::string w = want;
      v[i].resize(n / 2);
      w.resize(n / 2);
      expect_same(v[i], w);
      v[i].reserve(100);
      w.reserve(100);
      expect_same(v[i], w);
      v[i].shrink_to_fit();
      w.shrink_to_fit();
      expect_same(v[i], w);
      v[i].clear();
      w.clear();
      expect_same(v[i], w);
    }
    {  // swap with a string of each kind
      std::vector<std::string> v = fresh();
      std::string small = "tiny";
      std::string large = text_of(30);
      v[i].swap(small);
      EXPECT_EQ(v[i], "tiny");
      expect_same(small, want);
      v[i].swap(large);
      EXPECT_EQ(v[i], text_of(30));
      EXPECT_EQ(large, "tiny");
    }
  }
  EXPECT_EQ(source, text_of(5000));
}

// The vector of in-place strings behaves as one reserved exactly through
// reserve(): the same capacity, the same growth when it is appended to, and
// its strings survive the move into larger storage.
TEST(InPlaceStrings, VectorMatchesAnExactlyReservedOne) {
  // Long enough for the longest string at the last place.
  const std::string source = text_of(8192);
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{1000}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> got;
    allocate_exactly(got, count);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(got.capacity(), count);
    InPlaceStrings strings(got);
    std::vector<std::string> want;
    want.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = kLengths[i % std::size(kLengths)];
      if (n > kLocalCapacity) {
        strings.add_long(source.data() + i, n);
      } else {
        strings.add_short(source.data() + i, n);
      }
      want.emplace_back(source.data() + i, n);
    }
    strings.commit();
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(got.capacity(), want.capacity());
    EXPECT_EQ(got.end() - got.begin(), static_cast<std::ptrdiff_t>(count));
    got.push_back("one more");
    want.push_back("one more");
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.capacity(), want.capacity());
    got.insert(got.begin(), text_of(20));
    want.insert(want.begin(), text_of(20));
    got.erase(got.begin() + 1);
    want.erase(want.begin() + 1);
    EXPECT_EQ(got, want);
    got.shrink_to_fit();
    want.shrink_to_fit();
    EXPECT_EQ(got.capacity(), want.capacity());
    const std::vector<std::string> copy = got;
    EXPECT_EQ(copy, want);
    std::vector<std::string> moved = std::move(got);
    EXPECT_EQ(moved, want);
    got.clear();  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(got.empty());
  }
}

// The heap blocks are requested with the sizes the constructor requests,
// and everything is released with the vector.
TEST(InPlaceStrings, HeapBlocksMatchTheConstructorsAndAreReleased) {
  const std::string source = text_of(5000);
  for (const std::size_t n : kLengths) {
    SCOPED_TRACE(n);
    std::size_t want_total = 0;
    {
      const tessera_test::RequestSizes sizes;
      std::vector<std::string> want;
      want.reserve(1);
      want.emplace_back(source.data(), n);
      want_total = sizes.total();
    }
    const long live_before = tessera_test::blocks_live();
    {
      std::size_t got_total = 0;
      std::vector<std::string> got;
      {
        const tessera_test::RequestSizes sizes;
        allocate_exactly(got, 1);
        InPlaceStrings strings(got);
        if (n > kLocalCapacity) {
          strings.add_long(source.data(), n);
        } else {
          strings.add_short(source.data(), n);
        }
        strings.commit();
        got_total = sizes.total();
      }
      EXPECT_EQ(got_total, want_total);
    }
    EXPECT_EQ(tessera_test::blocks_live(), live_before);
  }
}

// Short strings read only what they may: add_short_near_end reads no byte
// past from[n - 1], add_short none past from[15]. The bytes are put where
// the page ends, before an inaccessible page.
TEST(InPlaceStrings, ShortStringsReadOnlyTheirBytes) {
  const tessera_test::GuardedPage page(PROT_NONE, 'q');
  ASSERT_TRUE(page.ok());
  for (std::size_t n = 0; n <= kLocalCapacity; ++n) {
    SCOPED_TRACE(n);
    const std::string want = text_of(n);
    std::vector<unsigned char> bytes(want.begin(), want.end());
    std::vector<std::string> v;
    allocate_exactly(v, 2);
    InPlaceStrings strings(v);
    strings.add_short_near_end(page.put_at_end(bytes), n);
    bytes.resize(16, 'z');
    strings.add_short(page.put_at_end(bytes), n);
    strings.commit();
    EXPECT_EQ(v[0], want);
    EXPECT_EQ(v[1], want);
  }
}

}  // namespace
