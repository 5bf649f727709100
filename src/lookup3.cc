// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/lookup3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/attributes.h"
#include "base/byte_order.h"
#include "base/cpu.h"
#include "lookup3/hash.h"
#include "lookup3/kernels.h"

namespace lookup3 = tessera::lookup3;
using lookup3::BigEndian;
using lookup3::byte_key_start;
using lookup3::hash_bytes;
using lookup3::hash_words;
using lookup3::LittleEndian;
using lookup3::word_key_start;

extern "C" {

// The length counts 32-bit words, not bytes, and the words are taken by value. All three state
// words start equal, and hash_words updates them by reference, so the result is read from c
// afterwards.
TESSERA_EXPORT uint32_t hashword(const uint32_t *k, size_t length,
                                 uint32_t initval) noexcept {
  uint32_t a, b, c;
  a = b = c = word_key_start(length, initval);
  hash_words(k, length, a, b, c);
  return c;
}

// Both pc and pb are seeds on entry and results on return, so the caller must set them before the
// call. With *pb zero, *pc ends up as hashword(k, length, *pc) would return it.
TESSERA_EXPORT void hashword2(const uint32_t *k, size_t length, uint32_t *pc,
                              uint32_t *pb) noexcept {
  uint32_t a, b, c;
  a = b = c = word_key_start(length, *pc);
  // The second seed goes into c alone and before any mixing, so a and b still begin from the
  // common start value.
  c += *pb;
  hash_words(k, length, a, b, c);
  *pc = c;
  *pb = b;
}

// The length is in bytes. An empty key is not mixed, so its hash is just the start value derived
// from the length and initval.
TESSERA_EXPORT uint32_t hashlittle(const void *key, size_t length,
                                   uint32_t initval) noexcept {
  uint32_t a, b, c;
  a = b = c = byte_key_start(length, initval);
  hash_bytes<LittleEndian>(key, length, a, b, c);
  return c;
}

TESSERA_EXPORT void hashlittle2(const void *key, size_t length, uint32_t *pc,
                                uint32_t *pb) noexcept {
  uint32_t a, b, c;
  a = b = c = byte_key_start(length, *pc);
  // Must precede hash_bytes: for an empty key this sum is itself the value left in c, while b
  // keeps the plain start value.
  c += *pb;
  hash_bytes<LittleEndian>(key, length, a, b, c);
  *pc = c;
  *pb = b;
}

// Same start value and steps as hashlittle; only the reader that assembles key bytes into words
// differs.
TESSERA_EXPORT uint32_t hashbig(const void *key, size_t length,
                                uint32_t initval) noexcept {
  uint32_t a, b, c;
  a = b = c = byte_key_start(length, initval);
  hash_bytes<BigEndian>(key, length, a, b, c);
  return c;
}

}  // extern "C"

// tessera_hashlittle_many is bound once, as the codec's functions are
// (vlong.cc), to the first kernel of the family's list (lookup3/kernels.h)
// that the processor runs.
#if defined(__x86_64__)

namespace {

// Declared apart from its definition because GCC does not accept an asm label on a function
// definition.
[[maybe_unused]] lookup3::ManyFn *resolve_hashlittle_many() __asm__(
    "tessera_resolve_tessera_hashlittle_many");

TESSERA_RESOLVER lookup3::ManyFn *resolve_hashlittle_many() {
  return lookup3::choose(cpu_features(), lookup3::Kernels{});
}

}  // namespace

// Has no body here: calls go straight to the kernel the resolver returned, so this signature must
// agree with ManyFn.
extern "C" TESSERA_EXPORT void tessera_hashlittle_many(
    const void *const *keys, const size_t *lengths, size_t count,
    uint32_t initval, uint32_t *hashes) noexcept
    __attribute__((ifunc("tessera_resolve_tessera_hashlittle_many")));

#else

extern "C" TESSERA_EXPORT void tessera_hashlittle_many(
    const void *const *keys, const size_t *lengths, size_t count,
    uint32_t initval, uint32_t *hashes) noexcept {
  lookup3::hash_many_baseline(keys, lengths, count, initval, hashes);
}

#endif
