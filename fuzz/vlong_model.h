// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// A plain model of the vlong format, one byte at a time, and the codecs to
// hold against it: the exported functions (whichever kernel the library
// picked on this processor), then every kernel of the codec's list
// (src/vlong/kernels.h) compiled in here directly, so that each is checked on
// every machine that can run it. Shared by the unit tests and the fuzz
// target.

#ifndef TESSERA_FUZZ_VLONG_MODEL_H_
#define TESSERA_FUZZ_VLONG_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/vlong.h"
#include "vlong/kernels.h"

namespace tessera_fuzz {

// The encoding of `v`, built from the definition one byte at a time.
inline std::string model_encode(long v) {
  if (v >= -112 && v <= 127) return std::string(1, static_cast<char>(v));
  const bool negative = v < 0;
  const std::uint64_t payload =
      negative ? ~static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  int n = 0;
  for (std::uint64_t rest = payload; rest != 0; rest >>= 8) ++n;
  std::string out(1, static_cast<char>((negative ? -120 : -112) - n));
  for (int k = n - 1; k >= 0; --k) {
    out += static_cast<char>((payload >> (8 * k)) & 0xFF);
  }
  return out;
}

struct Decoded {
  bool ok = false;
  long value = 0;
  int size = 0;
};

// The value encoded at `p`, where `count` bytes may be read.
inline Decoded model_decode(const char *p, int count) {
  Decoded d;
  if (count <= 0) return d;
  const int header = static_cast<signed char>(p[0]);
  if (header >= -112) {
    d.ok = true;
    d.value = header;
    d.size = 1;
    return d;
  }
  const bool negative = header < -120;
  const int n = negative ? -120 - header : -112 - header;
  if (n > count - 1) return d;
  std::uint64_t v = 0;
  for (int k = 1; k <= n; ++k) v = (v << 8) | static_cast<unsigned char>(p[k]);
  d.ok = true;
  d.value = static_cast<long>(negative ? ~v : v);
  d.size = 1 + n;
  return d;
}

using Codec = tessera::vlong::Kernel;

// The exported pair first, then every kernel.
inline std::vector<Codec> all_codecs() {
  std::vector<Codec> codecs = {{"exported", write_vlong, read_vlong,
                                tessera_write_vlongs, tessera_read_vlongs,
                                true}};
  for (const Codec &k : tessera::vlong::every_kernel()) codecs.push_back(k);
  return codecs;
}

// The codecs this processor can run.
inline std::vector<Codec> runnable_codecs() {
  std::vector<Codec> out;
  for (const Codec &c : all_codecs()) {
    if (c.runs_here) out.push_back(c);
  }
  return out;
}

}  // namespace tessera_fuzz

#endif  // TESSERA_FUZZ_VLONG_MODEL_H_
