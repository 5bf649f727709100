// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// `tessera split` (the tokenizer on each line or on the whole input) and
// `tessera ls` (a file set's names).

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessera/fileset.h"
#include "tessera/string_utils.h"
#include "tool.h"

namespace tessera::tool {
namespace {

const char kSplitUsage[] =
    "Usage: tessera split -d DELIMS [OPTION]... [FILE]...\n"
    "Split each line (without its \\n) into fields at every byte of DELIMS.\n"
    "With no FILE, or when FILE is -, standard input is read.\n"
    "\n"
    "  -d, --delimiters=DELIMS  the delimiter bytes, each one on its own\n"
    "  -t, --trim               drop empty fields\n"
    "  -s, --subst=S            the text that stands for an empty field\n"
    "                           (default: none, the field stays empty)\n"
    "  -W, --whole              split the whole input as one text\n"
    "  -j, --json               one JSON array of strings per text (exact)\n"
    "  -h, --help               show this help\n"
    "\n"
    "DELIMS and S take the escapes \\t \\n \\r \\0 \\\\ and \\xHH.\n"
    "Output: a line's fields joined by tabs, one line per input line; with\n"
    "--whole, one field per line. These are for reading and are ambiguous\n"
    "when a field holds a tab or a line end; --json is exact for any bytes:\n"
    "control bytes and \" and \\ are escaped, and each byte from 0x80 to 0xff\n"
    "is written as \\u0080 to \\u00ff, so it reads back as that byte.\n"
    "An empty line (or an empty whole input) has no fields.\n";

const char kLsUsage[] =
    "Usage: tessera ls [-z] DIR [PREFIX]\n"
    "List the names of DIR's entries that begin with PREFIX (all of them\n"
    "when PREFIX is empty or missing), one per line, in directory order;\n"
    "never . or ..\n"
    "\n"
    "  -z, --zero  end each name with a NUL byte instead of a line end\n"
    "  -h, --help  show this help\n";

void put_json_string(Output &out, const std::string &field) {
  static const char kHex[] = "0123456789abcdef";
  out.put('"');
  for (char ch : field) {
    // Where char is signed, a byte such as 0xe9 would be negative, and the shift below would index
    // before the start of kHex.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f) {
      out.put(static_cast<char>(c));
    } else if (c == '\n') {
      out.write("\\n");
    } else if (c == '\t') {
      out.write("\\t");
    } else {
      char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.write(std::string_view(esc, 6));
    }
  }
  out.put('"');
}

struct SplitOptions {
  std::string delimiters;
  std::string subst;
  bool trim = false;
  bool whole = false;
  bool json = false;
};

void split_text(Output &out, const SplitOptions &options, const char *p,
                std::size_t n) {
  std::vector<std::string> fields;
  // Empty text skips the tokenizer, so it has no fields whatever the substitute is, and JSON
  // output for it is an empty array.
  if (n > 0) {
    fields = ::tokenize(std::string(p, n), options.delimiters, options.trim,
                        options.subst);
  }
  if (options.json) {
    out.put('[');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.put(',');
      put_json_string(out, fields[i]);
    }
    out.write("]\n");
    return;
  }
  const char separator = options.whole ? '\n' : '\t';
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.put(separator);
    out.write(fields[i]);
  }
  // In line mode an empty line still prints a line end, which keeps one output line for each input
  // line. With --whole, an input without fields prints nothing.
  if (!options.whole || !fields.empty()) out.put('\n');
}

}  // namespace

int split_main(int argc, char **argv) {
  static const option kOptions[] = {
      {"delimiters", required_argument, nullptr, 'd'},
      {"trim", no_argument, nullptr, 't'},
      {"subst", required_argument, nullptr, 's'},
      {"whole", no_argument, nullptr, 'W'},
      {"json", no_argument, nullptr, 'j'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  SplitOptions options;
  bool have_delimiters = false;
  int c;
  while ((c = getopt_long(argc, argv, "d:ts:Wjh", kOptions, nullptr)) != -1) {
    switch (c) {
      case 'd':
        if (!unescape(optarg, &options.delimiters)) {
          error(std::string("bad escape in delimiters '") + optarg + "'");
          return kUsage;
        }
        have_delimiters = true;
        break;
      case 't':
        options.trim = true;
        break;
      case 's':
        if (!unescape(optarg, &options.subst)) {
          error(std::string("bad escape in substitute '") + optarg + "'");
          return kUsage;
        }
        break;
      case 'W':
        options.whole = true;
        break;
      case 'j':
        options.json = true;
        break;
      case 'h':
        std::fputs(kSplitUsage, stdout);
        return 0;
      default:
        std::fputs("Try 'tessera split --help'.\n", stderr);
        return kUsage;
    }
  }
  // An explicit -d with an empty argument is refused in the same way as a missing -d.
  if (!have_delimiters || options.delimiters.empty()) {
    error("split needs a non-empty delimiter set (-d DELIMS)");
    return kUsage;
  }
  // Checked after all options are parsed, so the order of -t and -s does not matter. An empty
  // substitute equals the default and is accepted.
  if (options.trim && !options.subst.empty()) {
    error("--subst has no effect with --trim, which drops empty fields");
    return kUsage;
  }
  // getopt_long has left optind at the first argument that is not an option, so the rest are file
  // names.
  std::vector<std::string> files(argv + optind, argv + argc);
  if (files.empty()) files.emplace_back("-");
  Output out;
  int status = 0;
  for (const std::string &name : files) {
    Input input;
    if (!input.open(name)) {
      status = kFailure;
      continue;
    }
    if (options.whole) {
      // An input that cannot be read to its end prints nothing in this mode, and the remaining
      // files are still processed.
      if (!input.fill_all()) {
        status = kFailure;
        continue;
      }
      split_text(out, options, input.data(), input.size());
      continue;
    }
    // Each pass prints the complete lines in the window, consumes them and reads more. With
    // "ab\ncd" in the window, "ab" is printed, three bytes are consumed, and "cd" waits for fill()
    // to append the rest of its line. Once the input has ended, "cd" is printed as a last line
    // without a line end. A mapped file is at its end from the start and needs a single pass.
    for (;;) {
      const char *p = input.data();
      const char *end = p + input.size();
      while (p < end) {
        const char *nl =
            static_cast<const char *>(std::memchr(p, '\n', end - p));
        if (nl == nullptr) {
          if (!input.at_end()) break;
          nl = end;
        }
        split_text(out, options, p, static_cast<std::size_t>(nl - p));
        // Stepping past the line end, and not past the end of the window, means that input ending
        // in \n yields no extra empty line.
        p = nl == end ? end : nl + 1;
      }
      input.consume(static_cast<std::size_t>(p - input.data()));
      if (input.at_end()) break;
      // The result can be ignored: when nothing more arrives, at_end() is set, and the next pass
      // prints any unfinished line before leaving the loop.
      input.fill();
    }
    if (input.failed()) status = kFailure;
  }
  // The destructor of Output does not flush, so without this call the last buffered bytes would be
  // lost. It must also precede ok(), since a write error shows up only once the bytes are written.
  out.flush();
  if (!out.ok()) {
    error("standard output: " + reason(out.error_number()));
    return kFailure;
  }
  return status;
}

int ls_main(int argc, char **argv) {
  static const option kOptions[] = {
      {"zero", no_argument, nullptr, 'z'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bool zero = false;
  int c;
  while ((c = getopt_long(argc, argv, "zh", kOptions, nullptr)) != -1) {
    switch (c) {
      // A file name may contain a line end but never a NUL byte, so only this form separates all
      // names unambiguously.
      case 'z':
        zero = true;
        break;
      case 'h':
        std::fputs(kLsUsage, stdout);
        return 0;
      default:
        std::fputs("Try 'tessera ls --help'.\n", stderr);
        return kUsage;
    }
  }
  int rest = argc - optind;
  if (rest < 1 || rest > 2) {
    std::fputs(kLsUsage, stderr);
    return kUsage;
  }
  std::string dir = argv[optind];
  std::string prefix = rest == 2 ? argv[optind + 1] : "";
  ReadFileSet files(dir, prefix);
  // Cleared first, so that a value left by an earlier call is not reported as the cause of a
  // failure here. If it is still zero after a failure, the general message is used.
  errno = 0;
  int count = files.read_dir();
  if (count < 0) {
    // Saved before the message is built, because the string operations may change errno.
    int err = errno;
    error(dir + ": " +
          (err != 0 ? reason(err) : std::string("cannot open the directory")));
    return kFailure;
  }
  Output out;
  // A count of zero is not an error: nothing is printed and the status is 0.
  for (int i = 0; i < count; ++i) {
    out.write(files[i]);
    out.put(zero ? '\0' : '\n');
  }
  out.flush();
  if (!out.ok()) {
    error("standard output: " + reason(out.error_number()));
    return kFailure;
  }
  return 0;
}

}  // namespace tessera::tool
