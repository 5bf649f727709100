// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// `tessera vlong`: decimal integers to the vlong byte stream and back, and
// a listing of a stream's values with their offsets and bytes.

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "tool.h"

namespace tessera::tool {
namespace {

// Converts between text integers and a compact binary stream in which each value takes one to nine
// bytes. The entry point at the bottom parses the command line, then runs one of three actions
// over the named inputs in turn, with a single output buffer shared by them all. Encoding splits
// text into tokens, parses them into a fixed block of integers and passes full blocks to the
// codec. Decoding and dumping share one loop that fills such a block from the stream and hands it
// to a callback for printing. Output is flushed and checked before a named output file is
// committed or discarded.
const char kVlongUsage[] =
    "Usage: tessera vlong encode [-o OUT] [-f] [FILE]...\n"
    "       tessera vlong decode [FILE]...\n"
    "       tessera vlong dump [FILE]...\n"
    "encode: signed decimal integers separated by white space, to the vlong\n"
    "        byte stream on standard output (or OUT, replaced atomically)\n"
    "decode: a vlong stream to decimal integers, one per line\n"
    "dump:   one line per value: its byte offset, its bytes in hex, the value\n"
    "With no FILE, or when FILE is -, standard input is read.\n"
    "\n"
    "  -o, --output=OUT   (encode) write OUT instead of standard output\n"
    "  -f, --force        (encode) write binary output to a terminal anyway\n"
    "  -q, --no-progress  no progress line on a terminal\n"
    "  -h, --help         show this help\n";

// Values handled per batch: the length of the stack arrays and the most that one codec call is
// given.
constexpr std::size_t kBlock = 4096;

// Where a token stands, for messages: lines and columns counted from 1,
// columns in bytes.
struct Position {
  std::uint64_t line = 1;
  std::uint64_t line_start = 0;  // offset of the line's first byte
};

// Quotes a token for an error message. Bytes outside printable ASCII become \xNN, so control bytes
// in the input do not reach the terminal raw, and past 40 input bytes the text is cut and marked
// with "...".
std::string quoted_token(const char *p, std::size_t n) {
  std::string text = "'";
  for (std::size_t i = 0; i < n && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      text += esc;
    }
  }
  if (n > 40) text += "...";
  return text + "'";
}

// Succeeds only if the whole token is one integer: "12x" parses as 12 but stops early, so it is
// refused. `range` is set only when every character belonged to the number and it was merely too
// large, which lets the caller choose its message. "+-5" keeps its plus and so fails.
bool parse_token(const char *p, std::size_t n, long *value, bool *range) {
  const char *begin = p;
  const char *end = p + n;
  // A leading plus sign is taken as well; from_chars takes only the minus.
  if (n > 1 && *begin == '+' && begin[1] != '-') ++begin;
  auto [stop, ec] = std::from_chars(begin, end, *value, 10);
  *range = ec == std::errc::result_out_of_range && stop == end;
  return ec == std::errc() && stop == end;
}

// Writes the block of values through the codec into the output buffer.
void emit_values(Output &out, const long *values, std::size_t count) {
  while (count > 0) {
    std::size_t n = count < kBlock ? count : kBlock;
    // Nine bytes is the longest encoding, a header and eight payload bytes, so a full block
    // reserves 36864. Only the bytes actually produced are committed.
    char *start = out.reserve(9 * n);
    char *p = start;
    int left = static_cast<int>(9 * n);
    std::size_t done = encode_values(&p, &left, values, n);
    out.commit(static_cast<std::size_t>(p - start));
    values += done;
    count -= done;
  }
}

int encode(Output &out, const std::string &name, Progress &progress) {
  Input input;
  if (!input.open(name, &progress)) return kFailure;
  const bool mapped = input.regular_size() != 0;
  long values[kBlock];
  std::size_t count = 0;
  // Starts afresh for each input, so messages give the line within the named file. It lives
  // outside the read loop because lines run across reads.
  Position pos;
  for (;;) {
    const char *base = input.data();
    const char *p = base;
    const char *end = base + input.size();
    // Stays at `end` when the window finishes on a complete token or on white space, and then
    // everything is consumed.
    const char *kept = end;  // a token that may go on in the next read
    while (p < end) {
      while (p < end && is_space(*p)) {
        if (*p == '\n') {
          ++pos.line;
          // An absolute input offset, not a pointer, so it remains valid when the window moves.
          pos.line_start = input.offset() + (p - base) + 1;
        }
        ++p;
      }
      if (p == end) break;
      const char *token = p;
      while (p < end && !is_space(*p)) ++p;
      // A token longer than any integer is not kept waiting for more input.
      if (p == end && !input.at_end() && p - token < 256) {
        // The unfinished token stays unconsumed and is scanned again from its first byte after the
        // next fill. It holds no newline, so no line is counted twice.
        kept = token;
        break;
      }
      bool range = false;
      if (!parse_token(token, static_cast<std::size_t>(p - token),
                       &values[count], &range)) {
        // The good values before the fault are written out first, so the output ends exactly where
        // the input went wrong.
        emit_values(out, values, count);
        std::uint64_t column =
            input.offset() + (token - base) - pos.line_start + 1;
        error(display_name(name) + ":" + std::to_string(pos.line) + ":" +
              std::to_string(column) + ": " +
              quoted_token(token, static_cast<std::size_t>(p - token)) +
              (range ? " is outside the signed 64-bit range"
                     : " is not a decimal integer"));
        return kFailure;
      }
      if (++count == kBlock) {
        emit_values(out, values, count);
        count = 0;
        if (mapped) progress.advance(static_cast<std::uint64_t>(p - base));
        if (mapped) {
          // Consuming moves the input's offset forward, so `base` and `p` must be reset with it;
          // offset() + (p - base) then still names the same byte. The progress step above needs
          // the old `base`.
          input.consume(static_cast<std::size_t>(p - base));
          base = input.data();
          end = base + input.size();
          p = base;
        }
      }
    }
    input.consume(static_cast<std::size_t>(kept - input.data()));
    // At the end the loop runs once more, for a last token without a space.
    if (input.at_end()) break;
    input.fill();
  }
  emit_values(out, values, count);
  return input.failed() ? kFailure : 0;
}

// The longest value, -9223372036854775808, has 20 characters, so the conversion always fits.
void put_decimal(Output &out, long value) {
  char *p = out.reserve(21);
  auto result = std::to_chars(p, p + 21, value);
  out.commit(static_cast<std::size_t>(result.ptr - p));
}

// Reports the value cut short at the end of the input.
void report_cut_short(const std::string &name, const Input &input) {
  // Needs at least one byte of input, the header of the unfinished value.
  const unsigned char header = static_cast<unsigned char>(input.data()[0]);
  const int h = static_cast<signed char>(header);
  // The header read as a signed byte gives the payload length in two runs: 0x8f (-113) to 0x88
  // (-120) mean 1 to 8 bytes, and 0x87 (-121) to 0x80 (-128) mean 1 to 8 again.
  const int payload = h < -120 ? -120 - h : -112 - h;
  char text[96];
  std::snprintf(text, sizeof text,
                ": value cut short at byte offset %llu (header 0x%02x needs "
                "%d more byte%s, %zu left)",
                static_cast<unsigned long long>(input.offset()), header,
                payload, payload == 1 ? "" : "s", input.size() - 1);
  error(display_name(name) + text);
}

// Decodes the input a block at a time; `each(offset, bytes, size, value)`
// prints one value. Stops at a value cut short, after those before it.
template <typename Each>
int decode_stream(const std::string &name, Progress &progress, Each each) {
  Input input;
  if (!input.open(name, &progress)) return kFailure;
  const bool mapped = input.regular_size() != 0;
  long values[kBlock];
  for (;;) {
    while (input.size() > 0) {
      // The codec's count is an int; a window of at most 1 GiB at a time.
      std::size_t window = input.size() < (std::size_t{1} << 30)
                               ? input.size()
                               : (std::size_t{1} << 30);
      char *p = const_cast<char *>(input.data());
      char *start = p;
      int left = static_cast<int>(window);
      std::size_t n = decode_values(&p, &left, values, kBlock);
      if (n == 0) break;  // the next value is not whole in the window
      // Must come before consume(): the callback reads input.offset() as the position of the first
      // value, and `start` points into the current window.
      each(input, start, values, n, static_cast<std::size_t>(p - start));
      input.consume(static_cast<std::size_t>(p - start));
      if (mapped) progress.advance(static_cast<std::uint64_t>(p - start));
    }
    if (!input.fill()) break;
  }
  // Checked before the leftover bytes, so that a read error is not reported as a value cut short.
  if (input.failed()) return kFailure;
  if (input.size() > 0) {
    report_cut_short(name, input);
    return kFailure;
  }
  return 0;
}

int decode(Output &out, const std::string &name, Progress &progress) {
  return decode_stream(name, progress,
                       [&](const Input &, const char *, const long *values,
                           std::size_t n, std::size_t) {
                         for (std::size_t i = 0; i < n; ++i) {
                           put_decimal(out, values[i]);
                           out.put('\n');
                         }
                       });
}

// The encoded size of a value, from its first byte, as the format defines.
std::size_t encoded_size(unsigned char first) {
  // 0x90 (-112) and above are single-byte values. 0x8f (-113) gives 2 and 0x88 (-120) gives 9,
  // then 0x87 (-121) starts again at 2.
  const int h = static_cast<signed char>(first);
  if (h >= -112) return 1;
  return static_cast<std::size_t>(h < -120 ? -119 - h : -111 - h);
}

int dump(Output &out, const std::string &name, Progress &progress) {
  static const char kHex[] = "0123456789abcdef";
  int rc = decode_stream(
      name, progress,
      [&](const Input &input, const char *start, const long *values,
          std::size_t n, std::size_t) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(start);
        std::uint64_t offset = input.offset();
        for (std::size_t i = 0; i < n; ++i) {
          std::size_t size = encoded_size(*bytes);
          // Room for a 20-digit offset, two spaces, nine hex pairs with a space each, and the gap
          // before the value.
          char *p = out.reserve(20 + 2 + 27 + 2);
          auto r = std::to_chars(p, p + 20, offset);
          char *q = r.ptr;
          // The offset right-aligned in 10 columns where it fits.
          std::size_t digits = static_cast<std::size_t>(q - p);
          if (digits < 10) {
            // The ranges can overlap, hence memmove. Offset 123 shifts right by 7 and the gap is
            // filled with spaces.
            std::memmove(p + 10 - digits, p, digits);
            std::memset(p, ' ', 10 - digits);
            q = p + 10;
          }
          *q++ = ' ';
          *q++ = ' ';
          // Always fills nine cells, blank past the value's size, so the decimal column lines up.
          for (std::size_t b = 0; b < 9; ++b) {
            if (b < size) {
              *q++ = kHex[bytes[b] >> 4];
              *q++ = kHex[bytes[b] & 0xf];
            } else {
              *q++ = ' ';
              *q++ = ' ';
            }
            *q++ = ' ';
          }
          *q++ = ' ';
          // Committed here because put_decimal makes its own reservation.
          out.commit(static_cast<std::size_t>(q - p));
          put_decimal(out, values[i]);
          out.put('\n');
          // Depends on encoded_size agreeing with what the codec consumed; otherwise every later
          // row in the block would show the wrong bytes and offset.
          bytes += size;
          offset += size;
        }
      });
  return rc;
}

}  // namespace

int vlong_main(int argc, char **argv) {
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"force", no_argument, nullptr, 'f'},
      {"no-progress", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  if (argc < 2) {
    std::fputs(kVlongUsage, stderr);
    return kUsage;
  }
  const std::string action = argv[1];
  if (action == "-h" || action == "--help") {
    std::fputs(kVlongUsage, stdout);
    return 0;
  }
  if (action != "encode" && action != "decode" && action != "dump") {
    error("unknown vlong command '" + action +
          "' (encode, decode or dump; try 'tessera vlong --help')");
    return kUsage;
  }
  // Drops the program name so that the action takes its place as argv[0] and option parsing starts
  // after it.
  --argc;
  ++argv;
  std::string output;
  bool force = false;
  bool quiet = false;
  int c;
  while ((c = getopt_long(argc, argv, "o:fqh", kOptions, nullptr)) != -1) {
    switch (c) {
      case 'o':
        output = optarg;
        break;
      case 'f':
        force = true;
        break;
      case 'q':
        quiet = true;
        break;
      case 'h':
        std::fputs(kVlongUsage, stdout);
        return 0;
      default:
        std::fputs("Try 'tessera vlong --help'.\n", stderr);
        return kUsage;
    }
  }
  if (action != "encode" && (!output.empty() || force)) {
    error("-o and -f apply to 'vlong encode'");
    return kUsage;
  }
  std::vector<std::string> files(argv + optind, argv + argc);
  if (files.empty()) files.emplace_back("-");
  Progress work(progress_wanted(quiet), action == "encode"   ? "encoding"
                                        : action == "decode" ? "decoding"
                                                             : "dumping");
  AtomicFile file;
  Output out;
  if (action == "encode") {
    if (output.empty()) {
      // Tested before any input is read, and only for standard output; a named file needs no -f.
      if (!binary_output_allowed(1, force)) return kFailure;
    } else {
      if (!file.open(output)) return kFailure;
      out.set_fd(file.fd());
    }
  }
  int status = 0;
  for (const std::string &name : files) {
    int rc = action == "encode"   ? encode(out, name, work)
             : action == "decode" ? decode(out, name, work)
                                  : dump(out, name, work);
    if (rc != 0) {
      // A later success does not clear an earlier failure. Decode and dump go on to the remaining
      // files.
      status = rc;
      // A stream stops at its first fault; an -o file is not left behind.
      if (action == "encode") break;
    }
  }
  // Must precede the ok() test and the commit, so that a failure writing the last buffered bytes
  // is seen while the file can still be discarded.
  out.flush();
  work.finish();
  const std::string where = output.empty() ? "standard output" : output;
  if (!out.ok()) {
    error(where + ": " + reason(out.error_number()));
    status = kFailure;
  }
  if (!output.empty()) {
    if (status != 0) {
      file.discard();
    } else if (!file.commit()) {
      status = kFailure;
    }
  }
  return status;
}

}  // namespace tessera::tool
