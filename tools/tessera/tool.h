// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Shared pieces of the `tessera` command: reporting errors, reading inputs
// (mapped when they are regular files, streamed otherwise), buffered and
// atomic output, the progress line, and the seam between the commands and
// the library's codec and hashes.

#ifndef TESSERA_TOOLS_TESSERA_TOOL_H_
#define TESSERA_TOOLS_TESSERA_TOOL_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::tool {

// Exit statuses: 0 success, 1 a failure of the work (bad input, a file that
// cannot be read, a checksum that does not match), 2 a usage error.
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;

// Prints "tessera: " and the message on standard error.
void error(const std::string &message);
// The message of errno `err`, as strerror gives it.
std::string reason(int err);

// How a name is shown in messages: standard input is "-" on the command
// line and "standard input" in messages.
std::string display_name(const std::string &name);

// The progress line on standard error: bytes done, the total when known, and
// the rate, redrawn at most a few times a second once the work has taken
// half a second, and erased when the work ends. Enabled only when standard
// error is a terminal and the user did not turn it off.
class Progress {
 public:
  Progress(bool enabled, std::string label);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  void add_total(std::uint64_t bytes) { total_ += bytes; }
  void advance(std::uint64_t bytes);
  void finish();

 private:
  void draw(double now);

  bool enabled_;
  bool shown_ = false;
  std::string label_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  double start_;
  double last_draw_ = 0;
};

// True when standard error is a terminal and progress was not turned off.
bool progress_wanted(bool quiet);

// An input file (or standard input for "-"). A non-empty regular file is
// mapped whole; anything else is read in chunks into a buffer. The window
// [data(), data() + size()) holds the bytes not yet consumed that are in
// memory; fill() brings in more, keeping them, until the input ends.
class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;

  // Opens `name`; on failure returns false with the error printed.
  bool open(const std::string &name, Progress *progress = nullptr);
  const std::string &name() const { return name_; }
  bool is_terminal() const;
  // The size of a regular file, 0 otherwise.
  std::uint64_t regular_size() const { return mapped_ ? map_size_ : 0; }

  const char *data() const { return data_; }
  std::size_t size() const { return size_; }
  // The offset in the input of data()[0].
  std::uint64_t offset() const { return offset_; }
  bool at_end() const { return at_end_; }
  void consume(std::size_t n) {
    data_ += n;
    size_ -= n;
    offset_ += n;
  }
  // Reads more bytes after those in the window; returns false when there
  // are no more (the input ended, or a read failed: see failed()).
  bool fill();
  // Reads the whole input into the window (for hashing it as one key).
  bool fill_all();
  bool failed() const { return failed_; }

 private:
  bool read_some(std::size_t want);

  std::string name_;
  int fd_ = -1;
  bool own_fd_ = false;
  bool mapped_ = false;
  void *map_ = nullptr;
  std::size_t map_size_ = 0;
  std::vector<char> buffer_;
  const char *data_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t offset_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  Progress *progress_ = nullptr;
};

// Buffered output to a file descriptor. A write error is remembered and
// reported by close(), which also flushes.
class Output {
 public:
  explicit Output(int fd = 1) : fd_(fd) { buffer_.resize(kSize); }
  ~Output() = default;
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  void set_fd(int fd) { fd_ = fd; }
  // Room for at least `n` bytes at the returned pointer; commit(k) keeps k.
  char *reserve(std::size_t n) {
    if (kSize - used_ < n) flush();
    return buffer_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  void write(std::string_view s);
  void put(char c) {
    if (used_ == kSize) flush();
    buffer_[used_++] = c;
  }
  void flush();
  bool ok() const { return err_ == 0; }
  int error_number() const { return err_; }

  static constexpr std::size_t kSize = 1 << 16;

 private:
  int fd_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int err_ = 0;
};

// A file written under a temporary name beside its final one and renamed
// into place by commit(), so that a reader never sees a partial file. Until
// then, destruction (or a signal that ends the program) removes it.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  bool open(const std::string &path);
  int fd() const { return fd_; }
  bool commit();
  void discard();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// The white space that separates integers: space, \t, \n, \v, \f, \r.
inline bool is_space(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= '\t' && u <= '\r');
}

// Refuses binary output on a terminal: prints why and returns false.
bool binary_output_allowed(int fd, bool force);

// Parses an unsigned decimal or 0x-hexadecimal number up to `max`.
bool parse_unsigned(std::string_view text, std::uint64_t max,
                    std::uint64_t *value);

// Interprets the escapes \t \n \r \0 \\ and \xHH in a command-line text.
bool unescape(std::string_view text, std::string *out);

// The library calls the commands go through, a block of values or keys at
// a time.
std::size_t encode_values(char **dest, int *left, const long *values,
                          std::size_t count);
std::size_t decode_values(char **src, int *left, long *values,
                          std::size_t count);
void hash_keys(const void *const *keys, const std::size_t *lengths,
               std::size_t count, std::uint32_t seed, std::uint32_t *hashes);

// The commands; each takes its arguments after the command's name and
// returns the exit status.
int hash_main(int argc, char **argv);
int vlong_main(int argc, char **argv);
int split_main(int argc, char **argv);
int ls_main(int argc, char **argv);

// The text of `tessera --help`.
extern const char kUsageText[];

}  // namespace tessera::tool

#endif  // TESSERA_TOOLS_TESSERA_TOOL_H_
