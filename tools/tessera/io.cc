// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tessera/lookup3.h"
#include "tessera/vlong.h"
#include "tool.h"

#ifndef MADV_POPULATE_READ
// The definition lets the code build with headers that lack the constant. A kernel that does not
// know this advice rejects the madvise call, and fill_all() ignores that result.
#define MADV_POPULATE_READ 22
#endif

namespace tessera::tool {

void error(const std::string &message) {
  std::string line = "tessera: " + message + "\n";
  // One write, so that the line is not interleaved with the progress line.
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

std::string reason(int err) { return std::strerror(err); }

std::string display_name(const std::string &name) {
  return name == "-" ? "standard input" : name;
}

namespace {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) +
         1e-9 * static_cast<double>(ts.tv_nsec);
}

// Divides by 1024 until the value is below 1024 or the last unit is reached: 1536 gives "1.5 KiB",
// 512 gives "512 B" without a decimal, and 2048 TiB stays in TiB.
std::string human_bytes(double bytes) {
  static const char *const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes,
                kUnits[unit]);
  return text;
}

}  // namespace

bool progress_wanted(bool quiet) { return !quiet && isatty(2) == 1; }

Progress::Progress(bool enabled, std::string label)
    : enabled_(enabled), label_(std::move(label)), start_(now_seconds()) {}

Progress::~Progress() { finish(); }

void Progress::advance(std::uint64_t bytes) {
  done_ += bytes;
  if (!enabled_) return;
  double now = now_seconds();
  // Short work shows nothing; long work is redrawn a few times a second.
  if (now - start_ < 0.5 || now - last_draw_ < 0.2) return;
  draw(now);
}

void Progress::draw(double now) {
  last_draw_ = now;
  double elapsed = now - start_;
  std::string line = "\r" + label_ + ": " + human_bytes(done_);
  // The total is shown only when it is non-zero and covers the bytes done, so the division is
  // defined and the percentage cannot pass 100.
  if (total_ >= done_ && total_ > 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, " (%.0f%%)",
                  100.0 * static_cast<double>(done_) / total_);
    line += " / " + human_bytes(total_) + percent;
  }
  // advance() draws no sooner than half a second after the start, so elapsed is not zero here. The
  // escape clears what a longer earlier line left behind.
  line += ", " + human_bytes(done_ / elapsed) + "/s\033[K";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
  shown_ = true;
}

void Progress::finish() {
  if (!shown_) return;
  static const char kErase[] = "\r\033[K";
  ssize_t ignored = ::write(2, kErase, sizeof kErase - 1);
  (void)ignored;
  shown_ = false;
}

Input::~Input() {
  if (map_ != nullptr) munmap(map_, map_size_);
  if (own_fd_) close(fd_);
}

bool Input::open(const std::string &name, Progress *progress) {
  name_ = name;
  progress_ = progress;
  if (name == "-") {
    fd_ = 0;
  } else {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error(name + ": " + reason(errno));
      return false;
    }
    own_fd_ = true;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    error(display_name(name) + ": " + reason(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error(display_name(name) + ": " + reason(EISDIR));
    return false;
  }
  // Standard input redirected from a file is mapped only when it is read
  // from the start: a shell may have consumed part of it already.
  const bool from_start = fd_ != 0 || lseek(fd_, 0, SEEK_CUR) == 0;
  // mmap refuses a length of zero, and some files, such as many in /proc, report size 0 yet have
  // content, so size 0 takes the reading path below.
  if (S_ISREG(st.st_mode) && st.st_size > 0 && from_start) {
    void *map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                     MAP_PRIVATE, fd_, 0);
    if (map != MAP_FAILED) {
      madvise(map, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
      map_ = map;
      map_size_ = static_cast<std::size_t>(st.st_size);
      mapped_ = true;
      data_ = static_cast<const char *>(map);
      size_ = map_size_;
      // The window already holds the whole file, so fill() returns false at once and never reaches
      // read_some(), whose pointer arithmetic needs data_ to point into buffer_.
      at_end_ = true;
      if (progress_ != nullptr) progress_->add_total(map_size_);
      return true;
    }
  }
  // Pipes, terminals, devices and files that cannot be mapped are read.
  buffer_.resize(std::size_t{1} << 20);
  data_ = buffer_.data();
  return true;
}

bool Input::is_terminal() const { return isatty(fd_) == 1; }

bool Input::read_some(std::size_t want) {
  // Keeps the unconsumed bytes at the start of the buffer, growing it when
  // they fill it.
  std::size_t start = static_cast<std::size_t>(data_ - buffer_.data());
  // The two ranges can overlap, hence memmove. The move comes before the resize, which may
  // reallocate the buffer and leave data_ dangling.
  if (start > 0 && size_ > 0) std::memmove(buffer_.data(), data_, size_);
  // With 1,000,000 bytes kept in the 1 MiB buffer, 48,576 are free; a request for 65,536 then
  // grows it to 2 * 1,048,576 + 65,536 = 2,162,688 bytes.
  if (buffer_.size() - size_ < want) buffer_.resize(2 * buffer_.size() + want);
  data_ = buffer_.data();
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data() + size_, buffer_.size() - size_);
    if (got > 0) {
      size_ += static_cast<std::size_t>(got);
      if (progress_ != nullptr) {
        progress_->add_total(static_cast<std::uint64_t>(got));
        progress_->advance(static_cast<std::uint64_t>(got));
      }
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error(display_name(name_) + ": " + reason(errno));
    // A failed read also ends the input, so that loops waiting for at_end() stop; only failed()
    // tells the two cases apart.
    failed_ = true;
    at_end_ = true;
    return false;
  }
}

bool Input::fill() {
  if (at_end_) return false;
  return read_some(std::size_t{1} << 16);
}

bool Input::fill_all() {
  if (mapped_) {
    if (progress_ != nullptr) {
      // Brings the file in a slice at a time, so that the progress line
      // follows the reading; the hash then runs over resident pages.
      constexpr std::size_t kSlice = std::size_t{64} << 20;
      // A 150 MiB file is brought in as slices of 64, 64 and 22 MiB. Each slice starts on a
      // multiple of 64 MiB, which meets madvise's demand for a page-aligned address.
      for (std::size_t at = 0; at < map_size_; at += kSlice) {
        std::size_t n = map_size_ - at < kSlice ? map_size_ - at : kSlice;
        madvise(static_cast<char *>(map_) + at, n, MADV_POPULATE_READ);
        progress_->advance(n);
      }
    }
    return true;
  }
  while (!at_end_) read_some(std::size_t{1} << 20);
  return !failed_;
}

void Output::write(std::string_view s) {
  while (!s.empty()) {
    if (used_ == kSize) flush();
    std::size_t n = std::min(s.size(), kSize - used_);
    std::memcpy(buffer_.data() + used_, s.data(), n);
    used_ += n;
    s.remove_prefix(n);
  }
}

void Output::flush() {
  const char *p = buffer_.data();
  std::size_t n = used_;
  // The buffer is emptied even when an earlier error makes this call return without writing. Later
  // output is then dropped; if the buffer stayed full, write() would loop forever.
  used_ = 0;
  if (err_ != 0) return;
  while (n > 0) {
    ssize_t put = ::write(fd_, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

namespace {

// The temporary file a signal must remove; written before the handlers can
// see it and cleared before it is renamed away.
char g_temp_path[PATH_MAX];
// A handler can interrupt the program at any point, so it reads this flag and a fixed array, not a
// std::string. There is a single slot, so only one AtomicFile at a time may hold a temporary file.
volatile std::sig_atomic_t g_temp_live = 0;

// Makes only calls that POSIX permits in a signal handler. Raising the signal again under its
// default action lets the parent process see which signal ended the program.
extern "C" void remove_temp_and_die(int sig) {
  if (g_temp_live != 0) unlink(g_temp_path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string &path) {
  path_ = path;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout) is written in place:
    // renaming over it would replace the special file itself.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error(path + ": " + reason(errno));
      return false;
    }
    return true;
  }
  std::string::size_type slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The file stays in the target's directory because rename() cannot cross file systems:
  // "out/data.bin" gives "out/.data.bin.XXXXXX", and a path without a slash gives a name in the
  // current directory.
  temp_ = dir + "." + base + ".XXXXXX";
  if (temp_.size() >= sizeof g_temp_path) {
    error(path + ": " + reason(ENAMETOOLONG));
    temp_.clear();
    return false;
  }
  std::memcpy(g_temp_path, temp_.c_str(), temp_.size() + 1);
  fd_ = mkostemp(g_temp_path, O_CLOEXEC);
  if (fd_ < 0) {
    error(path + ": " + reason(errno));
    temp_.clear();
    return false;
  }
  // mkostemp has replaced the Xs in the array, so the real name is copied back for commit() and
  // discard().
  temp_ = g_temp_path;
  g_temp_live = 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    std::signal(sig, remove_temp_and_die);
  }
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  // An empty temp_ marks a special file written in place, which has nothing to rename.
  if (temp_.empty()) {
    int rc = close(fd_);
    fd_ = -1;
    if (rc != 0) error(path_ + ": " + reason(errno));
    return rc == 0;
  }
  // The permissions a newly created file would get, not mkstemp's 0600.
  mode_t mask = umask(0);
  umask(mask);
  // The data is synced before the rename, so that a crash does not leave the final name on
  // contents that never reached the disk.
  bool ok = fchmod(fd_, 0666 & ~mask) == 0 && fsync(fd_) == 0;
  int err = errno;
  // The descriptor is closed even after a failure, but the first error is the one reported.
  if (close(fd_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  fd_ = -1;
  if (ok && rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error(path_ + ": " + reason(err));
    discard();
    return false;
  }
  g_temp_live = 0;
  temp_.clear();
  return true;
}

void AtomicFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // After a successful commit() temp_ is empty, so the destructor's call removes nothing. A
  // special file written in place is closed but not unlinked.
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    g_temp_live = 0;
    temp_.clear();
  }
}

bool binary_output_allowed(int fd, bool force) {
  if (force || isatty(fd) != 1) return true;
  error(
      "refusing to write binary output to a terminal "
      "(redirect it, use -o FILE, or -f to force it)");
  return false;
}

// The whole text must be digits: "0x1F" gives 31, while "0x", "-1", "+1", " 1" and "12a" are
// refused, as is a number that overflows 64 bits or exceeds max. On failure *value is left as it
// was.
bool parse_unsigned(std::string_view text, std::uint64_t max,
                    std::uint64_t *value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t v = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || v > max) {
    return false;
  }
  *value = v;
  return true;
}

bool unescape(std::string_view text, std::string *out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 't':
        out->push_back('\t');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case '0':
        out->push_back('\0');
        break;
      case '\\':
        out->push_back('\\');
        break;
      case 'x': {
        // Exactly two hexadecimal digits must follow: "\x41" gives "A", while "\x4" fails this
        // length check and "\x4g" fails below because from_chars stops after one digit. A third
        // digit is ordinary text.
        if (i + 2 >= text.size()) return false;
        unsigned v = 0;
        auto [end, ec] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
        if (ec != std::errc() || end != text.data() + i + 3) return false;
        out->push_back(static_cast<char>(v));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The one place the commands meet the codec and the hashes: a block of
// values or keys per call.
std::size_t encode_values(char **dest, int *left, const long *values,
                          std::size_t count) {
  return tessera_write_vlongs(dest, left, values, count);
}

std::size_t decode_values(char **src, int *left, long *values,
                          std::size_t count) {
  return tessera_read_vlongs(src, left, values, count);
}

void hash_keys(const void *const *keys, const std::size_t *lengths,
               std::size_t count, std::uint32_t seed, std::uint32_t *hashes) {
  tessera_hashlittle_many(keys, lengths, count, seed, hashes);
}

}  // namespace tessera::tool
