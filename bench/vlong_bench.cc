// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The vlong codec next to protobuf's varints with zigzag, the usual choice
// for compact signed integers, on real and on generated value streams.
//
// Real streams, as a column store or an index keeps integers:
//
//   file_sizes   the sizes of the regular files under /usr/share, in the
//                order a walk of the directories meets them (each
//                directory's entries in the order it lists them), up to one
//                million; most are small, a few are large, and runs of
//                similar sizes follow each other;
//   size_deltas  the signed differences between consecutive sizes of that
//                list (the first size itself), as a sorted or a delta-coded
//                column keeps them: small magnitudes of both signs.
//
// Generated streams of one million values each, uniformly random, which
// flatter a writer without jumps (a real stream's sizes repeat, and a
// jump on them is mostly predicted):
//
//   mixed      50% in -112..127, 30% 16-bit, 15% 32-bit, 5% full 64-bit
//              magnitudes, random signs, in random order;
//   one_byte   every value in -112..127 (one byte each in tessera's format,
//              one or two after zigzag);
//   mostly_one_byte  90% in -112..127, the rest drawn like the mixed
//              input's longer values;
//   nine_byte  every value needs eight payload bytes (nine in tessera's
//              format, nine or ten in protobuf's): 64-bit values.
//
// Each is timed for
//
//   tessera      write_vlong / read_vlong through libtessera.so;
//   protobuf     protobuf's encoder and decoder inlined into the loop;
//   protobuf_so  the same encoder and decoder behind write_vlong's interface
//                in a shared object (vlong_peer.h): the cursor and the count
//                in memory and a call through the dynamic linker per value;
//   floor        a function of that interface that only stores (loads) one
//                byte and moves the cursor: the cost of the interface alone.
//
// Before timing, each codec's output is decoded and must give back the
// input values in order (the floor, which encodes nothing, is not checked).
// Times are per value (items_per_second).

#include <benchmark/benchmark.h>
#include <tessera/vlong.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "bench_util.h"
#include "vlong/kernels.h"
#include "vlong_peer.h"

#ifdef TESSERA_BENCH_HAVE_PROTOBUF
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>
#endif

namespace {

constexpr std::size_t kValues = 1'000'000;
constexpr std::size_t kMaxEncoded = 10;  // the longer of the two formats

// The generated inputs come first: their place seeds their values.
enum class Input {
  kMixed,
  kOneByte,
  kMostlyOneByte,
  kNineByte,
  kFileSizes,
  kSizeDeltas
};

// The sizes of the regular files under `root`, in the order of a walk of
// its directories, at most kValues of them. Unreadable directories are
// passed over, and symbolic links are not followed.
std::vector<long> file_sizes(const std::filesystem::path &root) {
  namespace fs = std::filesystem;
  std::vector<long> sizes;
  std::error_code ec;
  fs::recursive_directory_iterator it(
      root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    if (it->symlink_status(entry_ec).type() != fs::file_type::regular) {
      continue;
    }
    const std::uintmax_t size = it->file_size(entry_ec);
    if (entry_ec) continue;
    sizes.push_back(static_cast<long>(size));
    if (sizes.size() == kValues) break;
  }
  return sizes;
}

// Each value minus the one before it; the first is kept.
std::vector<long> deltas(const std::vector<long> &values) {
  std::vector<long> out(values.size());
  long previous = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    out[k] = values[k] - previous;
    previous = values[k];
  }
  return out;
}

std::vector<long> generate_values(Input input) {
  auto rng = tessera_bench::seeded_rng(static_cast<std::uint64_t>(input) + 1);
  std::uniform_int_distribution<long> one_byte(-112, 127);
  std::uniform_int_distribution<std::uint64_t> bits;
  auto signed_magnitude = [&](std::uint64_t lo, std::uint64_t hi) {
    const std::uint64_t m =
        std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    return (bits(rng) & 1) ? -static_cast<long>(m) : static_cast<long>(m);
  };
  std::vector<long> values(kValues);
  for (long &v : values) {
    switch (input) {
      case Input::kFileSizes:
      case Input::kSizeDeltas:
        break;  // real streams, not generated
      case Input::kOneByte:
        v = one_byte(rng);
        break;
      case Input::kNineByte:
        // Magnitude at least 2^56: the top byte of v is neither 00 nor FF.
        do {
          v = static_cast<long>(bits(rng));
        } while ((v >> 56) == 0 || (v >> 56) == -1);
        break;
      case Input::kMixed:
      case Input::kMostlyOneByte: {
        // The longer values of both inputs come in the proportions
        // 30 : 15 : 5 of 16-bit, 32-bit and 64-bit magnitudes.
        const int one_byte_share = input == Input::kMixed ? 50 : 90;
        const int pick = static_cast<int>(bits(rng) % 100);
        const int longer =
            (pick - one_byte_share) * 50 / (100 - one_byte_share);
        if (pick < one_byte_share) {
          v = one_byte(rng);
        } else if (longer < 30) {
          v = signed_magnitude(1u << 7, (1u << 16) - 1);
        } else if (longer < 45) {
          v = signed_magnitude(1u << 16, (1ULL << 32) - 1);
        } else {
          v = static_cast<long>(bits(rng));
        }
        break;
      }
    }
  }
  return values;
}

// The values of `input`. The real streams are read once per run, so that
// their cases all time the same list and the walk is not repeated.
std::vector<long> make_values(Input input) {
  switch (input) {
    case Input::kFileSizes: {
      static const std::vector<long> sizes = file_sizes("/usr/share");
      return sizes;
    }
    case Input::kSizeDeltas: {
      static const std::vector<long> size_deltas =
          deltas(make_values(Input::kFileSizes));
      return size_deltas;
    }
    default:
      return generate_values(input);
  }
}

const char *input_name(Input input) {
  switch (input) {
    case Input::kFileSizes:
      return "file_sizes";
    case Input::kSizeDeltas:
      return "size_deltas";
    case Input::kMixed:
      return "mixed";
    case Input::kOneByte:
      return "one_byte";
    case Input::kMostlyOneByte:
      return "mostly_one_byte";
    case Input::kNineByte:
      return "nine_byte";
  }
  return "";
}

// ---- write_vlong's interface: tessera, protobuf_so, floor -------------

using WriteFn = int(char **, int *, long) noexcept;
using ReadFn = int(char **, int *, long *) noexcept;

template <WriteFn *write>
std::size_t cursor_encode(const std::vector<long> &values, char *out) {
  char *p = out;
  int room = static_cast<int>(values.size() * kMaxEncoded);
  for (long v : values) {
    if (write(&p, &room, v) != 0) break;
  }
  return static_cast<std::size_t>(p - out);
}

// Decodes up to `count` values; returns how many were read.
template <ReadFn *read>
std::size_t cursor_decode(const char *in, std::size_t size, std::size_t count,
                          long *values) {
  char *p = const_cast<char *>(in);
  int left = static_cast<int>(size);
  std::size_t k = 0;
  for (; k < count; ++k) {
    if (read(&p, &left, &values[k]) != 0) break;
  }
  return k;
}

// ---- protobuf ----------------------------------------------------------

#ifdef TESSERA_BENCH_HAVE_PROTOBUF
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

std::size_t protobuf_inline_encode(const std::vector<long> &values, char *out) {
  auto *p = reinterpret_cast<std::uint8_t *>(out);
  for (long v : values) {
    p = CodedOutputStream::WriteVarint64ToArray(
        WireFormatLite::ZigZagEncode64(v), p);
  }
  return static_cast<std::size_t>(p - reinterpret_cast<std::uint8_t *>(out));
}

std::size_t protobuf_inline_decode(const char *in, std::size_t size,
                                   std::size_t count, long *values) {
  CodedInputStream stream(reinterpret_cast<const std::uint8_t *>(in),
                          static_cast<int>(size));
  std::size_t k = 0;
  for (; k < count; ++k) {
    std::uint64_t raw;
    if (!stream.ReadVarint64(&raw)) break;
    values[k] = WireFormatLite::ZigZagDecode64(raw);
  }
  return k;
}
#endif

// ---- shared fixture ----------------------------------------------------

using Encoder = std::size_t (*)(const std::vector<long> &, char *);
using Decoder = std::size_t (*)(const char *, std::size_t, std::size_t, long *);

// Encodes with `encode`, decodes with `decode` and compares with the input:
// both peers must give back exactly the values they were given.
bool round_trips(const std::vector<long> &values, Encoder encode,
                 Decoder decode) {
  std::vector<char> bytes(values.size() * kMaxEncoded);
  const std::size_t size = encode(values, bytes.data());
  std::vector<long> back(values.size() + 1);
  const std::size_t n = decode(bytes.data(), size, back.size(), back.data());
  return n == values.size() &&
         std::equal(values.begin(), values.end(), back.begin());
}

struct Codec {
  const char *name;
  Encoder encode;
  Decoder decode;
  bool checked;  // whether its output must decode back to the input
};

const Codec kCodecs[] = {
    {"tessera", cursor_encode<write_vlong>, cursor_decode<read_vlong>, true},
#ifdef TESSERA_BENCH_HAVE_PROTOBUF
    {"protobuf", protobuf_inline_encode, protobuf_inline_decode, true},
    {"protobuf_so", cursor_encode<protobuf_write_vlong>,
     cursor_decode<protobuf_read_vlong>, true},
#endif
    {"floor", cursor_encode<floor_write_vlong>, cursor_decode<floor_read_vlong>,
     false},
};

// Skips the case when the stream could not be read on this machine.
bool have_values(benchmark::State &state, const std::vector<long> &values) {
  if (values.empty()) state.SkipWithError("no files found under /usr/share");
  return !values.empty();
}

// Whether `codec` gives the values back, where it is checked; the case is
// skipped with `what` otherwise.
bool gives_back(benchmark::State &state, const std::vector<long> &values,
                const Codec &codec, const std::string &what) {
  return !codec.checked ||
         tessera_bench::agree(
             state, round_trips(values, codec.encode, codec.decode), what);
}

// The counters of a case that wrote or read `count` values in `size`
// bytes at each iteration.
void report_per_value(benchmark::State &state, std::size_t count,
                      std::size_t size) {
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * count));
  state.counters["bytes_per_value"] =
      static_cast<double>(size) / static_cast<double>(count);
  state.counters["values"] = static_cast<double>(count);
}

void bench_write(benchmark::State &state, Input input, const Codec *codec) {
  const std::vector<long> values = make_values(input);
  if (!have_values(state, values) ||
      !gives_back(state, values, *codec, "round trip")) {
    return;
  }
  std::vector<char> bytes(values.size() * kMaxEncoded);
  std::size_t size = 0;
  for (auto _ : state) {
    size = codec->encode(values, bytes.data());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  report_per_value(state, values.size(), size);
}

void bench_read(benchmark::State &state, Input input, const Codec *codec) {
  const std::vector<long> values = make_values(input);
  if (!have_values(state, values) ||
      !gives_back(state, values, *codec, "round trip")) {
    return;
  }
  std::vector<char> bytes(values.size() * kMaxEncoded);
  const std::size_t size = codec->encode(values, bytes.data());
  std::vector<long> back(values.size());
  for (auto _ : state) {
    const std::size_t n =
        codec->decode(bytes.data(), size, values.size(), back.data());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  report_per_value(state, values.size(), size);
}

// Every codec over the same stream in turn, each pass timed on its own, so
// that all of them meet the same state of the machine: on a shared host the
// speed of every case moves by a third from one minute to the next, which
// separate cases, timed minutes apart, take for differences between the
// codecs. The counters are each codec's time over tessera's; the targets are
// judged by them.
void bench_side_by_side(benchmark::State &state, Input input, bool write) {
  const std::vector<long> values = make_values(input);
  if (!have_values(state, values)) return;
  constexpr std::size_t kCount = std::size(kCodecs);
  std::array<std::vector<char>, kCount> encoded;
  std::array<std::size_t, kCount> sizes{};
  for (std::size_t k = 0; k < kCount; ++k) {
    const Codec &codec = kCodecs[k];
    if (!gives_back(state, values, codec,
                    std::string("round trip of ") + codec.name)) {
      return;
    }
    encoded[k].resize(values.size() * kMaxEncoded);
    sizes[k] = codec.encode(values, encoded[k].data());
  }
  std::vector<char> bytes(values.size() * kMaxEncoded);
  std::vector<long> back(values.size());
  std::array<std::chrono::steady_clock::duration, kCount> spent{};
  for (auto _ : state) {
    for (std::size_t k = 0; k < kCount; ++k) {
      const Codec &codec = kCodecs[k];
      const auto start = std::chrono::steady_clock::now();
      if (write) {
        benchmark::DoNotOptimize(codec.encode(values, bytes.data()));
      } else {
        benchmark::DoNotOptimize(codec.decode(encoded[k].data(), sizes[k],
                                              values.size(), back.data()));
      }
      benchmark::ClobberMemory();
      spent[k] += std::chrono::steady_clock::now() - start;
    }
  }
  for (std::size_t k = 1; k < kCount; ++k) {
    state.counters[std::string(kCodecs[k].name) + "_ratio"] =
        static_cast<double>(spent[k].count()) /
        static_cast<double>(spent[0].count());
  }
}

// ---- many values per call ---------------------------------------------
//
// tessera_write_vlongs / tessera_read_vlongs over a whole stream in one call
// (bulk), and each kernel of the codec's list called directly, timed in turns
// with the peers and floors over the same stream:
//
//   loop      write_vlong / read_vlong, one call a value (tessera's own
//             one-value loop);
//   protobuf  protobuf's varint and zigzag inlined into the loop;
//   memcpy    a copy of the stream's encoded bytes: the floor of the job.
//
// Counters: <name>_ratio is each one's time over bulk's (above 1: bulk is
// faster by that factor), bulk_bytes_per_cycle the encoded bytes bulk moves
// per core cycle. The values and the bytes are each in a block of their own,
// page-aligned, the bytes placed `offset` bytes into their page: at 0 both
// sit at the same place in their pages, as malloc places large blocks, where
// the loads of one can wait on the stores to the other (4K aliasing).

// A page-aligned block of `size` bytes with `offset` bytes of slack before
// its start.
class PageBlock {
 public:
  PageBlock(std::size_t size, std::size_t offset)
      : base_(static_cast<char *>(
            ::operator new (size + offset + 64, std::align_val_t{4096}))),
        at_(base_ + offset) {}
  ~PageBlock() { ::operator delete (base_, std::align_val_t{4096}); }
  PageBlock(const PageBlock &) = delete;
  PageBlock &operator=(const PageBlock &) = delete;
  char *data() const { return at_; }

 private:
  char *base_;
  char *at_;
};

struct BulkCase {
  std::string name;
  // Writes or reads the whole stream once; returns what it did, for
  // DoNotOptimize.
  std::function<std::size_t()> run;
};

std::size_t bulk_write_with(tessera::vlong::WriteManyFn *write,
                            const long *values, std::size_t count, char *out,
                            int room) {
  char *p = out;
  return write(&p, &room, values, count);
}

std::size_t bulk_read_with(tessera::vlong::ReadManyFn *read, const char *in,
                           int size, long *values, std::size_t count) {
  char *p = const_cast<char *>(in);
  return read(&p, &size, values, count);
}

void bench_bulk(benchmark::State &state, Input input, bool write,
                std::size_t offset) {
  const std::vector<long> source = make_values(input);
  if (!have_values(state, source)) return;
  const std::size_t count = source.size();
  const std::size_t room = count * kMaxEncoded;
  PageBlock values_block(count * sizeof(long), 0);
  PageBlock bytes_block(room, offset);
  PageBlock copy_block(room, offset);
  long *const values = reinterpret_cast<long *>(values_block.data());
  char *const bytes = bytes_block.data();
  std::copy(source.begin(), source.end(), values);
  const std::size_t size = cursor_encode<write_vlong>(source, bytes);
  std::vector<char> protobuf_bytes(room);
#ifdef TESSERA_BENCH_HAVE_PROTOBUF
  const std::size_t protobuf_size =
      protobuf_inline_encode(source, protobuf_bytes.data());
#endif
  // The encoded stream, kept to read from and to check each writer with.
  const std::vector<char> encoded(bytes, bytes + size);

  std::vector<BulkCase> cases;
  if (write) {
    cases.push_back({"bulk", [&] {
                       return bulk_write_with(tessera_write_vlongs, values,
                                              count, bytes,
                                              static_cast<int>(room));
                     }});
    for (const auto &k : tessera::vlong::every_kernel()) {
      if (!k.runs_here) continue;
      cases.push_back({std::string("kernel_") + k.name, [&, k] {
                         return bulk_write_with(k.write_many, values, count,
                                                bytes, static_cast<int>(room));
                       }});
    }
    cases.push_back(
        {"loop", [&] { return cursor_encode<write_vlong>(source, bytes); }});
#ifdef TESSERA_BENCH_HAVE_PROTOBUF
    cases.push_back({"protobuf", [&] {
                       return protobuf_inline_encode(source,
                                                     protobuf_bytes.data());
                     }});
#endif
    cases.push_back({"memcpy", [&] {
                       std::memcpy(bytes, encoded.data(), size);
                       return size;
                     }});
  } else {
    long *const back = values;
    cases.push_back({"bulk", [&] {
                       return bulk_read_with(tessera_read_vlongs, bytes,
                                             static_cast<int>(size), back,
                                             count);
                     }});
    for (const auto &k : tessera::vlong::every_kernel()) {
      if (!k.runs_here) continue;
      cases.push_back({std::string("kernel_") + k.name, [&, k] {
                         return bulk_read_with(k.read_many, bytes,
                                               static_cast<int>(size), back,
                                               count);
                       }});
    }
    cases.push_back(
        {"loop",
         [&] { return cursor_decode<read_vlong>(bytes, size, count, back); }});
#ifdef TESSERA_BENCH_HAVE_PROTOBUF
    cases.push_back({"protobuf", [&] {
                       return protobuf_inline_decode(
                           protobuf_bytes.data(), protobuf_size, count, back);
                     }});
#endif
    cases.push_back({"memcpy", [&] {
                       std::memcpy(copy_block.data(), bytes, size);
                       return size;
                     }});
  }
  // Every tessera case must write the stream's bytes, or read its values.
  for (const BulkCase &c : cases) {
    if (c.name == "protobuf" || c.name == "memcpy") continue;
    const std::size_t n = c.run();
    const bool same =
        write ? std::equal(encoded.begin(), encoded.end(), bytes)
              : n == count && std::equal(source.begin(), source.end(), values);
    if (!write) std::copy(source.begin(), source.end(), values);
    if (!tessera_bench::agree(state, same, c.name + " on " + input_name(input)))
      return;
  }
  std::vector<std::chrono::steady_clock::duration> spent(cases.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(cases[k].run());
      benchmark::ClobberMemory();
      spent[k] += std::chrono::steady_clock::now() - start;
    }
  }
  const double bulk_seconds = std::chrono::duration<double>(spent[0]).count();
  for (std::size_t k = 1; k < cases.size(); ++k) {
    state.counters[cases[k].name + "_ratio"] =
        static_cast<double>(spent[k].count()) /
        static_cast<double>(spent[0].count());
  }
  state.counters["bulk_bytes_per_cycle"] =
      static_cast<double>(size) * static_cast<double>(state.iterations()) /
      (bulk_seconds * tessera_bench::core_hz());
  report_per_value(state, count, size);
}

// Short calls: the stream in calls of `per_call` values, against the
// one-value loop over the same stream, in turns; loop_ratio is the loop's
// time over the calls'.
void bench_bulk_short(benchmark::State &state, Input input, bool write,
                      std::size_t per_call) {
  const std::vector<long> values = make_values(input);
  if (!have_values(state, values)) return;
  const std::size_t count = values.size();
  std::vector<char> bytes(count * kMaxEncoded);
  const std::size_t size = cursor_encode<write_vlong>(values, bytes.data());
  std::vector<long> back(count);
  auto in_calls = [&] {
    char *p = bytes.data();
    int left = static_cast<int>(write ? bytes.size() : size);
    std::size_t done = 0;
    while (done < count) {
      const std::size_t ask = std::min(per_call, count - done);
      const std::size_t n =
          write ? tessera_write_vlongs(&p, &left, &values[done], ask)
                : tessera_read_vlongs(&p, &left, &back[done], ask);
      done += n;
      if (n < ask) break;
    }
    return done;
  };
  auto one_by_one = [&] {
    return write ? cursor_encode<write_vlong>(values, bytes.data())
                 : cursor_decode<read_vlong>(bytes.data(), size, count,
                                             back.data());
  };
  if (!tessera_bench::agree(state, in_calls() == count, "short calls")) return;
  std::chrono::steady_clock::duration calls{};
  std::chrono::steady_clock::duration loop{};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(in_calls());
    benchmark::ClobberMemory();
    calls += std::chrono::steady_clock::now() - start;
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(one_by_one());
    benchmark::ClobberMemory();
    loop += std::chrono::steady_clock::now() - start;
  }
  state.counters["loop_ratio"] =
      static_cast<double>(loop.count()) / static_cast<double>(calls.count());
  report_per_value(state, count, size);
}

// Names read vlong_bulk/<operation>/<input>/offset:<bytes> and
// vlong_bulk_short/<operation>/<input>/<values per call>.
const bool registered_bulk = [] {
  for (Input input :
       {Input::kFileSizes, Input::kSizeDeltas, Input::kMixed, Input::kOneByte,
        Input::kMostlyOneByte, Input::kNineByte}) {
    const std::string in = input_name(input);
    for (const bool write : {true, false}) {
      const std::string op = write ? "write/" : "read/";
      for (std::size_t offset : {0, 64, 2048, 3000}) {
        benchmark::RegisterBenchmark(
            ("vlong_bulk/" + op + in + "/offset:" + std::to_string(offset))
                .c_str(),
            bench_bulk, input, write, offset);
      }
      if (input == Input::kFileSizes || input == Input::kMixed) {
        for (std::size_t per_call : {1, 2, 4, 8, 16, 64}) {
          benchmark::RegisterBenchmark(
              ("vlong_bulk_short/" + op + in + "/" + std::to_string(per_call))
                  .c_str(),
              bench_bulk_short, input, write, per_call);
        }
      }
    }
  }
  return true;
}();

// Names read vlong/<operation>/<input>/<implementation>, and
// vlong_side_by_side/<operation>/<input> for the cases that time them in
// turn; the report pairs the implementations of each case.
const bool registered = [] {
  for (Input input :
       {Input::kFileSizes, Input::kSizeDeltas, Input::kMixed, Input::kOneByte,
        Input::kMostlyOneByte, Input::kNineByte}) {
    const std::string in = input_name(input);
    for (const Codec &codec : kCodecs) {
      benchmark::RegisterBenchmark(
          ("vlong/write/" + in + "/" + codec.name).c_str(), bench_write, input,
          &codec);
      benchmark::RegisterBenchmark(
          ("vlong/read/" + in + "/" + codec.name).c_str(), bench_read, input,
          &codec);
    }
    for (const bool write : {true, false}) {
      benchmark::RegisterBenchmark((std::string("vlong_side_by_side/") +
                                    (write ? "write/" : "read/") + in)
                                       .c_str(),
                                   bench_side_by_side, input, write);
    }
  }
  return true;
}();

}  // namespace
