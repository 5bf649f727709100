// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The texts the tokenizer's benchmarks split: the generated shapes of text
// (fields of 0-12 bytes, of about 64 bytes, lines of 2-4 KiB, and a text
// whose density changes) at the delimiter sets of the shape matrix, and the
// real texts read from Debian's own files, with the delimiter sets and the
// kinds of call of the real-text cases. Shared by the shape matrix, the
// real-text cases, the kernels' own cases and tessera_ab, so that each times
// the same bytes.

#ifndef TESSERA_BENCH_TOKENIZE_TEXTS_H_
#define TESSERA_BENCH_TOKENIZE_TEXTS_H_

#include <array>
#include <cstddef>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"

namespace tessera_bench {

// The delimiter sets of the shape matrix, by name: their sizes, and "64s"
// for 64 bytes scattered over every row of the byte table, the shape no
// kernel for structured sets takes. The other 64-byte set holds NUL and
// bytes from 0x80 up, which a table of seven-bit characters would miss.
inline std::string delimiter_set(const std::string &name) {
  if (name == "1") return "\n";
  if (name == "2") return ",;";
  if (name == "4") return ",;|\t";
  if (name == "6") return " \t,;|:";
  if (name == "16") return " !\"#$%&'()*+,-./";
  if (name == "64s") {
    // A shuffle written out, so that the set is the same with any standard
    // library: std::mt19937's outputs are fixed, std::shuffle's use is not.
    std::mt19937 rng(64);
    std::array<unsigned char, 256> bytes = {};
    for (unsigned b = 0; b < 256; ++b) bytes[b] = static_cast<unsigned char>(b);
    for (unsigned i = 255; i > 0; --i)
      std::swap(bytes[i], bytes[rng() % (i + 1)]);
    return std::string(bytes.begin(), bytes.begin() + 64);
  }
  std::string set(1, '\0');
  for (int b = 0x80; set.size() < 64; ++b) set += static_cast<char>(b);
  return set;
}

// Appends fields of `shortest`..`longest` bytes, each followed by a
// delimiter drawn from `set`, until `text` holds `until` bytes. Field bytes
// are letters, digits, '_' and bytes from 0xC0 up that are not in the set.
inline void append_fields(std::string &text, const std::string &set,
                          int shortest, int longest, std::size_t until,
                          std::mt19937_64 &rng) {
  std::string alphabet;
  for (int b = 0; b < 256; ++b) {
    const bool wanted = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                        (b >= 'A' && b <= 'Z') || b == '_' || b >= 0xC0;
    if (wanted && set.find(static_cast<char>(b)) == std::string::npos) {
      alphabet += static_cast<char>(b);
    }
  }
  std::uniform_int_distribution<int> length(shortest, longest);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> delimiter(0, set.size() - 1);
  while (text.size() < until) {
    for (int n = length(rng); n > 0; --n) text += alphabet[letter(rng)];
    text += set[delimiter(rng)];
  }
}

inline constexpr std::size_t kShapeBytes = 1 << 20;

struct Shape {
  const char *name;
  int shortest;
  int longest;
};
// A length of -1 marks the text whose density changes: a quarter each of
// short fields, lines, 64-byte fields and short fields again.
inline const Shape kShapes[] = {{"short_0_12", 0, 12},
                                {"fields_64", 48, 80},
                                {"lines_2k_4k", 2048, 4096},
                                {"changing", -1, -1}};
inline const char *const kSetNames[] = {"1", "2", "4", "6", "16", "64", "64s"};

inline std::string make_shape_text(const Shape &shape, const std::string &set) {
  auto rng = tessera_bench::seeded_rng(set.size() * 131 +
                                       static_cast<std::size_t>(shape.longest));
  std::string text;
  if (shape.longest >= 0) {
    append_fields(text, set, shape.shortest, shape.longest, kShapeBytes, rng);
  } else {
    const std::size_t q = kShapeBytes / 4;
    append_fields(text, set, 0, 12, q, rng);
    append_fields(text, set, 2048, 4096, 2 * q, rng);
    append_fields(text, set, 48, 80, 3 * q, rng);
    append_fields(text, set, 0, 12, 4 * q, rng);
  }
  text.pop_back();  // the text ends with a field, not a delimiter
  return text;
}

// The licences of base-files, in a fixed order; those missing are left out.
inline const char *const kLicences[] = {
    "GPL-3",    "LGPL-2.1", "LGPL-2",   "MPL-1.1", "GFDL-1.3",
    "GFDL-1.2", "GPL-2",    "MPL-2.0",  "GPL-1",   "Apache-2.0",
    "LGPL-3",   "CC0-1.0",  "Artistic", "BSD"};
inline constexpr std::size_t kProseBytes = 1'000'000;

inline bool read_file(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  out = bytes.str();
  return !out.empty();
}

struct TextSource {
  const char *name;
  const char *path;     // null for the prose, made of several files
  const char *package;  // where the text comes from, for the skip message
};
inline const TextSource kTexts[] = {
    {"words", "/usr/share/dict/american-english", "wamerican"},
    {"prose", nullptr, "base-files (/usr/share/common-licenses)"},
    {"pci_ids", "/usr/share/misc/pci.ids", "pci.ids"},
    {"dpkg_status", "/var/lib/dpkg/status", "dpkg"},
    {"dpkg_log", "/var/log/dpkg.log", "dpkg (a log written by installing)"},
};

// The text, read once; empty when it is not on this machine.
inline const std::string &text(const std::string &name) {
  static std::map<std::string, std::string> loaded;
  auto found = loaded.find(name);
  if (found != loaded.end()) return found->second;
  std::string &out = loaded[name];
  if (name == "prose") {
    std::string once;
    for (const char *licence : kLicences) {
      std::string one;
      if (read_file(std::string("/usr/share/common-licenses/") + licence, one))
        once += one;
    }
    if (!once.empty()) {
      while (out.size() < kProseBytes) out += once;
    }
    return out;
  }
  for (const TextSource &t : kTexts) {
    if (name == t.name) read_file(t.path, out);
  }
  return out;
}

// The delimiter sets of the real-text cases, by the name they carry in the
// case names.
struct NamedSet {
  const char *name;
  const char *bytes;
};
inline const NamedSet kSets[] = {
    {"nl", "\n"},
    {"tab", "\t"},
    {"space", " "},
    {"colon", ":"},
    {"tab_nl", "\t\n"},
    {"space_nl", " \n"},
    // What a program that counts words cuts words at.
    {"word6", " \t\n.,;"},
    // Spaces and the punctuation of English prose: twelve bytes.
    {"prose12", " \n.,;:!?()\"'"},
};

// The bytes of a set of kSets; empty for a name not there.
inline std::string set_bytes(const std::string &name) {
  for (const NamedSet &s : kSets) {
    if (name == s.name) return s.bytes;
  }
  return {};
}

// The non-empty runs of `src` between the bytes `delimiter`.
inline std::vector<std::string> cut_at(const std::string &src, char delimiter) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= src.size(); ++i) {
    if (i == src.size() || src[i] == delimiter) {
      if (i > start) out.emplace_back(src, start, i - start);
      start = i + 1;
    }
  }
  return out;
}

// How a real text is handed to tokenize: whole, one call per non-empty line,
// one call per word (the word list's lines), or one call per one-byte word
// (the prose's).
enum class Call { kWhole, kPerLine, kPerWord, kPerOneByteWord };
inline constexpr Call kCalls[] = {Call::kWhole, Call::kPerLine, Call::kPerWord,
                                  Call::kPerOneByteWord};

inline const char *call_name(Call call) {
  switch (call) {
    case Call::kWhole:
      return "whole";
    case Call::kPerLine:
      return "per_line";
    case Call::kPerWord:
      return "per_word";
    case Call::kPerOneByteWord:
      return "per_word_1byte";
  }
  return "?";
}

// The texts of the calls of one kind, in the order of the file: the whole
// text, its non-empty lines, or its one-byte words (cut at the prose set).
inline std::vector<std::string> call_texts(const std::string &src, Call call) {
  switch (call) {
    case Call::kWhole:
      return {src};
    case Call::kPerLine:
    case Call::kPerWord:
      return cut_at(src, '\n');
    case Call::kPerOneByteWord: {
      std::array<bool, 256> in_set{};
      for (char c : set_bytes("prose12"))
        in_set[static_cast<unsigned char>(c)] = true;
      std::vector<std::string> out;
      std::size_t start = 0;
      for (std::size_t i = 0; i <= src.size(); ++i) {
        if (i == src.size() || in_set[static_cast<unsigned char>(src[i])]) {
          if (i - start == 1) out.emplace_back(src, start, 1);
          start = i + 1;
        }
      }
      return out;
    }
  }
  return {};
}

}  // namespace tessera_bench

#endif  // TESSERA_BENCH_TOKENIZE_TEXTS_H_
