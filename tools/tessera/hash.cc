// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// `tessera hash`: the lookup3 hash of whole files, of each line as a key,
// and the check of listed hashes, in the formats sha256sum reads and writes.

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/lookup3.h"
#include "tool.h"

namespace tessera::tool {
namespace {

// The hash functions a run can choose between. hash_key switches on these values; kHashword is the
// only one that can refuse a key, because it works on whole 32-bit words and not on bytes.
enum class Algorithm { kHashlittle, kHashlittle2, kHashbig, kHashword };

struct AlgorithmInfo {
  const char *name;
  Algorithm id;
  // Also the exact length parse_hex demands, so a list line is malformed when its hash is shorter
  // or longer. It must not pass 16, the room put_hex reserves and the most a 64-bit value holds.
  int digits;  // of the printed hash
};

// The first entry is the default that Options points to. The names are matched against -a and are
// also written into --tag lines, so renaming one makes lists written before unreadable to --check.
constexpr AlgorithmInfo kAlgorithms[] = {
    {"hashlittle", Algorithm::kHashlittle, 8},
    {"hashlittle2", Algorithm::kHashlittle2, 16},
    {"hashbig", Algorithm::kHashbig, 8},
    {"hashword", Algorithm::kHashword, 8},
};

// The match is exact and case-sensitive. The result points into the static table, so Options and
// CheckEntry can keep it for the whole run. Null means an unknown name: hash_main makes that a
// usage error, while parse_check_line takes it as a sign that the line is not in the tagged form.
const AlgorithmInfo *find_algorithm(std::string_view name) {
  for (const AlgorithmInfo &info : kAlgorithms) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

const char kHashUsage[] =
    "Usage: tessera hash [OPTION]... [FILE]...\n"
    "Print the lookup3 hash of each FILE's bytes, as 'HASH  NAME' lines.\n"
    "With no FILE, or when FILE is -, standard input is read.\n"
    "\n"
    "  -a, --algorithm=NAME  hashlittle (the default), hashlittle2, hashbig "
    "or\n"
    "                        hashword (the bytes as little-endian 32-bit "
    "words)\n"
    "  -s, --seed=SEED       the seed, decimal or 0x hex (default 0); for\n"
    "                        hashlittle2 the first initial value (c)\n"
    "      --seed2=SEED      hashlittle2's second initial value (b)\n"
    "      --tag             write 'ALGORITHM (NAME) = HASH' lines\n"
    "  -k, --keys            hash each line of the input (without its \\n) as "
    "a\n"
    "                        key, one hash per line in order\n"
    "      --buckets=N       with -k, print each hash modulo N in decimal\n"
    "  -c, --check           read hash lines from the FILEs and check them\n"
    "  -q, --no-progress     no progress line on a terminal\n"
    "  -h, --help            show this help\n"
    "\n"
    "With --check:\n"
    "      --ignore-missing  skip files that do not exist\n"
    "      --quiet           do not print OK for each file checked\n"
    "      --status          print nothing; the exit status tells\n"
    "      --strict          exit 1 when a line is improperly formatted\n"
    "  -w, --warn            warn about each improperly formatted line\n"
    "\n"
    "HASH has 8 lower-case hex digits, 16 for hashlittle2 (c, then b).\n";

struct Options {
  const AlgorithmInfo *algorithm = &kAlgorithms[0];
  // Check lists do not record seeds, so --check hashes with the ones given here, and a list
  // matches only under the seeds it was written with.
  std::uint32_t seed = 0;
  std::uint32_t seed2 = 0;
  bool tag = false;
  bool check = false;
  bool keys = false;
  bool quiet = false;
  bool status = false;
  bool strict = false;
  bool warn = false;
  bool ignore_missing = false;
  bool no_progress = false;
  // 0 means that no bucket count was given and hashes are printed in hex. hash_main refuses an
  // explicit 0, so the modulo in hash_lines_as_keys never divides by zero.
  std::uint64_t buckets = 0;
};

// The hash of one key; false, with the reason printed, when hashword is
// given bytes that are not whole words. `where` names the key in messages.
bool hash_key(const Options &options, Algorithm algorithm, const char *data,
              std::size_t n, const std::string &where, std::uint64_t *value) {
  switch (algorithm) {
    case Algorithm::kHashlittle:
      *value = hashlittle(data, n, options.seed);
      return true;
    case Algorithm::kHashlittle2: {
      // hashlittle2 takes its seeds and returns its results through the same two variables, so it
      // gets copies; passing the options themselves would change the seeds for the next key. c
      // goes into the high half so that it prints first: c = 1 and b = 2 give 0000000100000002.
      std::uint32_t c = options.seed, b = options.seed2;
      hashlittle2(data, n, &c, &b);
      *value = (std::uint64_t{c} << 32) | b;
      return true;
    }
    case Algorithm::kHashbig:
      *value = hashbig(data, n, options.seed);
      return true;
    // Leaves the switch for the code below, since this case alone needs a length check and aligned
    // words.
    case Algorithm::kHashword:
      break;
  }
  // A key of 6 bytes leaves 2 over and is refused. An empty key passes and is hashed as zero
  // words.
  if (n % 4 != 0) {
    error(where + ": " + std::to_string(n) +
          " bytes is not a whole number of 32-bit words, as hashword needs");
    return false;
  }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The bytes can be read in place only when the host is little-endian and the key starts on a
  // word boundary. With -k a key starts wherever its line does, so misaligned keys are common and
  // take the copy below.
  if (reinterpret_cast<std::uintptr_t>(data) % alignof(std::uint32_t) == 0) {
    *value = hashword(reinterpret_cast<const std::uint32_t *>(data), n / 4,
                      options.seed);
    return true;
  }
#endif
  std::vector<std::uint32_t> words(n / 4);
  const auto *bytes = reinterpret_cast<const unsigned char *>(data);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const unsigned char *x = bytes + 4 * i;
    // Bytes 01 02 00 00 become 0x00000201 on any host, so this path and the direct one give the
    // same hash. Each byte is widened before the shift, which keeps the shift by 24 out of signed
    // int.
    words[i] = std::uint32_t{x[0]} | std::uint32_t{x[1]} << 8 |
               std::uint32_t{x[2]} << 16 | std::uint32_t{x[3]} << 24;
  }
  *value = hashword(words.data(), words.size(), options.seed);
  return true;
}

// Writes the highest digit first and keeps leading zeros: with 8 digits the shifts run from 28
// down to 0, so 0x1f is written as 0000001f.
void put_hex(Output &out, std::uint64_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  char *p = out.reserve(16);
  for (int i = 0; i < digits; ++i) {
    p[i] = kHex[(value >> (4 * (digits - 1 - i))) & 0xf];
  }
  out.commit(static_cast<std::size_t>(digits));
}

// Names holding a backslash or a line end are written escaped, and the line
// starts with a backslash, as sha256sum does, so that a check reads them back.
bool needs_escape(const std::string &name) {
  return name.find_first_of("\\\n\r") != std::string::npos;
}

// Escapes the name only. The backslash that marks the whole line is written by the caller, after
// asking needs_escape.
std::string escaped(const std::string &name) {
  std::string out;
  for (char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The inverse of escaped. It returns false for a backslash at the very end or before any character
// other than a backslash, n or r; *out then holds only the part decoded so far.
bool unescape_name(std::string_view text, std::string *out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    // Moves on to the character after the backslash, and the loop's own increment then steps past
    // the pair.
    if (++i == text.size()) return false;
    if (text[i] == '\\') {
      out->push_back('\\');
    } else if (text[i] == 'n') {
      out->push_back('\n');
    } else if (text[i] == 'r') {
      out->push_back('\r');
    } else {
      return false;
    }
  }
  return true;
}

// The hash of the whole file as one key. Returns 0, or 1 when it could not
// be read (or hashed), with the reason printed.
int hash_file(const Options &options, const AlgorithmInfo &algorithm,
              const std::string &name, Progress *progress,
              std::uint64_t *value) {
  Input input;
  // The whole file is a single key and the hash calls take one contiguous buffer, so everything
  // must be loaded before hashing starts.
  if (!input.open(name, progress) || !input.fill_all()) return kFailure;
  return hash_key(options, algorithm.id, input.data(), input.size(),
                  display_name(name), value)
             ? 0
             : kFailure;
}

// Stops a run that would sit waiting for someone to type. Standard input from a pipe or a
// redirected file is accepted, and "-" counts wherever it stands among the names.
bool refuse_terminal(const std::vector<std::string> &files) {
  for (const std::string &name : files) {
    if (name == "-" && isatty(0) == 1) {
      std::fputs(kHashUsage, stderr);
      return true;
    }
  }
  return false;
}

// False means that standard output can no longer be written. The callers then return kFailure at
// once and do not hash more files whose results would be lost.
bool flush_output(Output &out) {
  out.flush();
  if (out.ok()) return true;
  error("standard output: " + reason(out.error_number()));
  return false;
}

// A file that cannot be read or hashed sets the exit status but does not stop the rest; only a
// failed write does.
int hash_files(const Options &options, const std::vector<std::string> &files) {
  Output out;
  Progress progress(progress_wanted(options.no_progress), "hashing");
  int status = 0;
  for (const std::string &name : files) {
    std::uint64_t value = 0;
    if (hash_file(options, *options.algorithm, name, &progress, &value) != 0) {
      status = kFailure;
      continue;
    }
    bool escape = needs_escape(name);
    std::string shown = escape ? escaped(name) : name;
    if (options.tag) {
      // The mark goes before the algorithm name, not before the file name, because
      // parse_check_line looks for it only at the start of the line.
      if (escape) out.put('\\');
      out.write(options.algorithm->name);
      out.write(" (");
      out.write(shown);
      out.write(") = ");
      put_hex(out, value, options.algorithm->digits);
    } else {
      if (escape) out.put('\\');
      put_hex(out, value, options.algorithm->digits);
      out.write("  ");
      out.write(shown);
    }
    out.put('\n');
    progress.finish();
    // Flushing after each file puts its hash out before the next file, which may take long, is
    // read.
    if (!flush_output(out)) return kFailure;
  }
  return status;
}

// Keys are not copied: keys[] points into the input's window. The inner loop hashes all the
// complete lines there in batches, and only then does the outer loop consume them and fill the
// window again. Moving consume or fill ahead of the hashing could leave those pointers stale.
int hash_lines_as_keys(const Options &options,
                       const std::vector<std::string> &files) {
  Output out;
  Progress progress(progress_wanted(options.no_progress), "hashing keys");
  constexpr std::size_t kBatch = 1024;
  const void *keys[kBatch];
  std::size_t lengths[kBatch];
  std::uint32_t hashes[kBatch];
  // Prints one result. With 10 buckets a hash of 31 prints as 1. The largest 64-bit number has 20
  // digits, so 24 bytes also hold the terminating zero that snprintf writes; n leaves that zero
  // out, so it is not committed.
  auto emit = [&](std::uint64_t value) {
    if (options.buckets != 0) {
      char *p = out.reserve(24);
      int n = std::snprintf(
          p, 24, "%llu",
          static_cast<unsigned long long>(value % options.buckets));
      out.commit(static_cast<std::size_t>(n));
    } else {
      put_hex(out, value, options.algorithm->digits);
    }
    out.put('\n');
  };
  int status = 0;
  for (const std::string &name : files) {
    Input input;
    if (!input.open(name, &progress)) {
      status = kFailure;
      continue;
    }
    const bool mapped = input.regular_size() != 0;
    std::uint64_t line = 0;
    bool ok = true;
    for (;;) {
      // The complete lines in the window, a batch at a time; the last line
      // of the input counts even without its line end.
      std::size_t used = 0;
      for (;;) {
        std::size_t count = 0;
        const char *p = input.data() + used;
        const char *end = input.data() + input.size();
        while (count < kBatch && p < end) {
          const char *nl =
              static_cast<const char *>(std::memchr(p, '\n', end - p));
          if (nl == nullptr) {
            // Without a line end the rest of the window may be half a line. In "ab\ncd" the key
            // "ab" is taken and "cd" stays until more is read; once the input is at its end, "cd"
            // is a key too.
            if (!input.at_end()) break;
            nl = end;
          }
          keys[count] = p;
          lengths[count] = static_cast<std::size_t>(nl - p);
          ++count;
          // nl equals end only for a last line without its line end, where there is nothing to
          // step over. An empty line in the middle gives a key of length 0, but a final line end
          // does not start another key.
          p = nl == end ? end : nl + 1;
        }
        // The window is used up, or holds only an unfinished line.
        if (count == 0) break;
        // hash_keys takes a whole batch under one seed and serves only hashlittle here; the other
        // algorithms go through hash_key one key at a time.
        if (options.algorithm->id == Algorithm::kHashlittle) {
          hash_keys(keys, lengths, count, options.seed, hashes);
          for (std::size_t i = 0; i < count; ++i) emit(hashes[i]);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t value;
            if (!hash_key(
                    options, options.algorithm->id,
                    static_cast<const char *>(keys[i]), lengths[i],
                    display_name(name) + ":" + std::to_string(line + i + 1),
                    &value)) {
              // A line that hashword refuses ends this input. The hashes before it are still
              // printed, and the next file is still read.
              ok = false;
              break;
            }
            emit(value);
          }
          if (!ok) break;
        }
        // Added only after the batch is done, since the messages above count from its first line.
        line += count;
        std::size_t advanced =
            static_cast<std::size_t>(p - (input.data() + used));
        used += advanced;
        if (mapped) progress.advance(advanced);
      }
      if (!ok) break;
      // Nothing points into these bytes any more. An unfinished line lies beyond used and stays at
      // the front for the next fill.
      input.consume(used);
      // At the end the loop runs once more, for a last line without its end.
      if (input.at_end()) break;
      input.fill();
    }
    // A read error also ends the loop, so it has to be asked for here; otherwise a partly read
    // input would count as a success.
    if (!ok || input.failed()) status = kFailure;
    if (!flush_output(out)) return kFailure;
  }
  return status;
}

// One line of a check list, parsed.
struct CheckEntry {
  std::uint64_t line;
  // Kept for each entry, because one list may mix tagged lines of different algorithms with plain
  // ones.
  const AlgorithmInfo *algorithm;
  std::string name;
  std::uint64_t expected;
};

// Accepts upper and lower case, but neither a prefix nor spaces. *value is written only on
// success.
bool parse_hex(std::string_view text, int digits, std::uint64_t *value) {
  if (text.size() != static_cast<std::size_t>(digits)) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    // Each digit moves the earlier ones up by four bits: for "1f" v goes from 1 to 1 * 16 + 15 =
    // 31.
    v = v << 4 | static_cast<unsigned>(d);
  }
  *value = v;
  return true;
}

// Reads 'ALGORITHM (NAME) = HASH' or 'HASH  NAME' (also 'HASH *NAME'); the
// second form is in the algorithm of -a.
bool parse_check_line(const Options &options, std::string_view line,
                      CheckEntry *entry) {
  // Lets lists with \r\n line ends be read. A name that really ends in \r is not harmed, since it
  // is written escaped.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  bool escape = !line.empty() && line[0] == '\\';
  if (escape) line.remove_prefix(1);
  std::string_view name;
  // The first " (" and the last ") = " are used so that the name may contain either. In "hashbig
  // (a) = b) = 0000001f" open is 7 and close is 15, which gives the 6-character name "a) = b".
  std::size_t open = line.find(" (");
  std::size_t close = line.rfind(") = ");
  const AlgorithmInfo *tagged = open == std::string_view::npos
                                    ? nullptr
                                    : find_algorithm(line.substr(0, open));
  // An unknown word before " (" is no error: "0000001f  notes (1)" is a plain line whose name has
  // a parenthesis. When close lies after open it is at least open + 2, so the length taken below
  // cannot wrap around.
  if (tagged != nullptr && close != std::string_view::npos && close > open) {
    entry->algorithm = tagged;
    name = line.substr(open + 2, close - open - 2);
    if (!parse_hex(line.substr(close + 4), tagged->digits, &entry->expected)) {
      return false;
    }
  } else {
    entry->algorithm = options.algorithm;
    int digits = options.algorithm->digits;
    // The hash, two separator characters and at least one character of name: 11 for an 8-digit
    // hash. This also keeps the two index reads below within the line.
    if (line.size() < static_cast<std::size_t>(digits) + 3) return false;
    if (line[digits] != ' ' ||
        (line[digits + 1] != ' ' && line[digits + 1] != '*')) {
      return false;
    }
    if (!parse_hex(line.substr(0, digits), digits, &entry->expected)) {
      return false;
    }
    name = line.substr(digits + 2);
  }
  // Only the tagged form can get here with an empty name, as in "hashbig () = 0000001f".
  if (name.empty()) return false;
  if (escape) return unescape_name(name, &entry->name);
  entry->name = std::string(name);
  return true;
}

std::string plural(std::uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Works in three passes: parse the whole list, add up the file sizes for the progress total, then
// hash and compare. Malformed lines alone fail the check only under --strict, or when no good line
// is left. Returns 0 or kFailure.
int check_list(const Options &options, const std::string &list) {
  Input input;
  if (!input.open(list) || !input.fill_all()) return kFailure;
  const std::string shown_list = display_name(list);
  std::vector<CheckEntry> entries;
  std::vector<std::uint64_t> malformed;
  std::string_view text(input.data(), input.size());
  std::uint64_t line_number = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without its line end is still parsed: substr takes all that is left, and the
    // text is then emptied, which ends the loop.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_number;
    CheckEntry entry;
    entry.line = line_number;
    if (parse_check_line(options, line, &entry)) {
      entries.push_back(std::move(entry));
    } else {
      // Empty lines land here as well, as they hold no hash.
      malformed.push_back(line_number);
      if (options.warn && !options.status) {
        error(shown_list + ":" + std::to_string(line_number) +
              ": improperly formatted hash line");
      }
    }
  }
  if (entries.empty()) {
    if (!options.status) {
      error(shown_list + ": no properly formatted hash lines found");
    }
    return kFailure;
  }

  Progress progress(progress_wanted(options.no_progress), "checking");
  std::vector<bool> skip(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    struct stat st;
    if (stat(entries[i].name.c_str(), &st) == 0) {
      // Only regular files add to the total. Any stat error that does not mark the entry as
      // skipped is left for hash_file to run into and report.
      if (S_ISREG(st.st_mode)) {
        progress.add_total(static_cast<std::uint64_t>(st.st_size));
      }
    } else if (errno == ENOENT && options.ignore_missing) {
      // Decided once, before hashing starts. A file that disappears after this point counts as
      // unreadable even with --ignore-missing.
      skip[i] = true;
    }
  }
  Output out;
  std::uint64_t failed = 0, unreadable = 0, verified = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (skip[i]) continue;
    const CheckEntry &entry = entries[i];
    std::uint64_t value = 0;
    // The algorithm comes from the list entry, but the seeds come from the command line.
    int rc =
        hash_file(options, *entry.algorithm, entry.name, &progress, &value);
    const char *verdict;
    if (rc != 0) {
      ++unreadable;
      verdict = "FAILED open or read";
    } else if (value != entry.expected) {
      ++failed;
      verdict = "FAILED";
    } else {
      ++verified;
      verdict = "OK";
    }
    // --status hides every verdict, --quiet only the OK ones. The counters are already updated, so
    // the exit status is the same either way.
    if (options.status || (options.quiet && rc == 0 && value == entry.expected))
      continue;
    bool escape = needs_escape(entry.name);
    if (escape) out.put('\\');
    out.write(escape ? escaped(entry.name) : entry.name);
    out.write(": ");
    out.write(verdict);
    out.put('\n');
    progress.finish();
    if (!flush_output(out)) return kFailure;
  }
  // Needed again because an entry that is skipped or kept silent goes on to the next one before
  // reaching the call in the loop.
  progress.finish();
  if (!options.status) {
    if (!malformed.empty()) {
      std::string lines;
      // Names at most ten lines: with 12 malformed ones the message lists the first ten and then
      // ", ...".
      for (std::size_t i = 0; i < malformed.size() && i < 10; ++i) {
        lines += (i == 0 ? "" : ", ") + std::to_string(malformed[i]);
      }
      if (malformed.size() > 10) lines += ", ...";
      error("WARNING: " + plural(malformed.size(), "line is", "lines are") +
            " improperly formatted in " + shown_list + " (" +
            (malformed.size() == 1 ? "line " : "lines ") + lines + ")");
    }
    if (unreadable != 0) {
      error("WARNING: " + plural(unreadable, "listed file", "listed files") +
            " could not be read");
    }
    if (failed != 0) {
      error("WARNING: " + plural(failed, "computed hash", "computed hashes") +
            " did NOT match");
    }
  }
  // With every listed file missing and skipped, nothing has failed, yet nothing was checked
  // either; without this test such a run would end in success.
  if (options.ignore_missing && verified == 0 && failed == 0 &&
      unreadable == 0) {
    if (!options.status) error(shown_list + ": no file was verified");
    return kFailure;
  }
  if (failed != 0 || unreadable != 0) return kFailure;
  if (options.strict && !malformed.empty()) return kFailure;
  return 0;
}

}  // namespace

// Collects the options, refuses combinations that do not fit together, and hands the files to one
// of the three modes. The combinations are tested after the loop so that the order of options does
// not matter: --seed2 may come before -a hashlittle2.
int hash_main(int argc, char **argv) {
  enum {
    // Options without a short letter start above every character value, so they cannot clash with
    // the letters in the switch.
    kSeed2 = 256,
    kTag,
    kBuckets,
    kQuiet,
    kStatus,
    kStrict,
    kIgnoreMissing,
  };
  static const option kOptions[] = {
      {"algorithm", required_argument, nullptr, 'a'},
      {"seed", required_argument, nullptr, 's'},
      {"seed2", required_argument, nullptr, kSeed2},
      {"tag", no_argument, nullptr, kTag},
      {"keys", no_argument, nullptr, 'k'},
      {"buckets", required_argument, nullptr, kBuckets},
      {"check", no_argument, nullptr, 'c'},
      {"quiet", no_argument, nullptr, kQuiet},
      {"status", no_argument, nullptr, kStatus},
      {"strict", no_argument, nullptr, kStrict},
      {"warn", no_argument, nullptr, 'w'},
      {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
      {"no-progress", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  bool seed2_given = false;
  bool buckets_given = false;
  int c;
  while ((c = getopt_long(argc, argv, "a:s:kcwqh", kOptions, nullptr)) != -1) {
    std::uint64_t v = 0;
    switch (c) {
      case 'a':
        options.algorithm = find_algorithm(optarg);
        if (options.algorithm == nullptr) {
          error(std::string("unknown algorithm '") + optarg +
                "' (hashlittle, hashlittle2, hashbig or hashword)");
          return kUsage;
        }
        break;
      case 's':
      case kSeed2:
        // The limit makes the cast to 32 bits below lossless.
        if (!parse_unsigned(optarg, UINT32_MAX, &v)) {
          error(std::string("seed '") + optarg +
                "' is not a 32-bit number (decimal or 0x hex)");
          return kUsage;
        }
        (c == 's' ? options.seed : options.seed2) =
            static_cast<std::uint32_t>(v);
        // Records that the option was present, not its value, so --seed2=0 with another algorithm
        // is refused too.
        seed2_given |= c == kSeed2;
        break;
      case kTag:
        options.tag = true;
        break;
      case 'k':
        options.keys = true;
        break;
      case kBuckets:
        if (!parse_unsigned(optarg, UINT64_MAX, &v) || v == 0) {
          error(std::string("bucket count '") + optarg +
                "' is not a number from 1 to 2^64 - 1");
          return kUsage;
        }
        options.buckets = v;
        buckets_given = true;
        break;
      case 'c':
        options.check = true;
        break;
      case kQuiet:
        options.quiet = true;
        break;
      case kStatus:
        options.status = true;
        break;
      case kStrict:
        options.strict = true;
        break;
      case 'w':
        options.warn = true;
        break;
      case kIgnoreMissing:
        options.ignore_missing = true;
        break;
      case 'q':
        options.no_progress = true;
        break;
      // Help ends the run as soon as it is reached, so options after it are not looked at, while
      // an error before it has already returned.
      case 'h':
        std::fputs(kHashUsage, stdout);
        return 0;
      default:
        std::fputs("Try 'tessera hash --help'.\n", stderr);
        return kUsage;
    }
  }
  if (seed2_given && options.algorithm->id != Algorithm::kHashlittle2) {
    error("--seed2 is hashlittle2's second initial value (use -a hashlittle2)");
    return kUsage;
  }
  if (options.check && (options.keys || options.tag)) {
    error("--check reads both formats and hashes files, not keys");
    return kUsage;
  }
  if (buckets_given && !options.keys) {
    error("--buckets applies to keys (-k)");
    return kUsage;
  }
  if (!options.check && (options.quiet || options.status || options.strict ||
                         options.warn || options.ignore_missing)) {
    error(
        "--quiet, --status, --strict, --warn and --ignore-missing apply "
        "to --check");
    return kUsage;
  }
  std::vector<std::string> files(argv + optind, argv + argc);
  // Has to come before refuse_terminal, which recognizes standard input only by this name; that is
  // how a bare "tessera hash" on a terminal gets the usage text.
  if (files.empty()) files.emplace_back("-");
  if (refuse_terminal(files)) return kUsage;
  if (options.keys) return hash_lines_as_keys(options, files);
  if (!options.check) return hash_files(options, files);
  int status = 0;
  for (const std::string &list : files) {
    // A list that fails does not keep the later ones from being checked.
    if (check_list(options, list) != 0) status = kFailure;
  }
  return status;
}

}  // namespace tessera::tool
