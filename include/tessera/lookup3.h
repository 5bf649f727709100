// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// lookup3: fast, non-cryptographic 32-bit hashes of word arrays and byte
// strings, for hash tables and checksums of data that no adversary chooses.
//
// Every value is fixed bit for bit: the same key and seed give the same hash
// in every process, on every machine, in every release. A hash is built from
// a three-word state (a, b, c), all three set from the key's length in bytes
// and the seed. Each 12-byte block of the key is added in and mixed; the last
// 1 to 12 bytes are added with their missing bytes taken as zero and then
// mixed once more to finish. An empty key returns 0xdeadbeef plus the seed.
//
//   hashword     an array of uint32_t, taken as numbers (byte order plays no
//                part); its length is counted in words
//   hashlittle   bytes at any address, each four read as a little-endian word
//   hashbig      the same, each four read as a big-endian word
//   hashword2,   two 32-bit seeds in, two 32-bit hashes out, for callers that
//   hashlittle2  need 64 bits (two table probes, a bloom filter) at the cost
//                of one
//
// For a key of 4n bytes, hashlittle equals hashword over its n little-endian
// words, and hashbig hashword over its n big-endian words. hashlittle and
// hashbig give different values for the same bytes: pick one and keep it.
//
// The functions cannot fail, allocate nothing, keep no state, read no byte
// outside the key and are safe to call from any number of threads at once.
// A key of length 0 is not read, so its pointer may be anything.
//
// Example:
//
//   const char *name = "abcd";
//   uint32_t h = hashlittle(name, 4, 0);          // 0xb5f4889c
//
//   uint32_t primary = 0, secondary = 0;
//   hashlittle2(name, 4, &primary, &secondary);   // primary == h

#ifndef TESSERA_LOOKUP3_H_
#define TESSERA_LOOKUP3_H_

#include <stddef.h>
#include <stdint.h>

// A result left unread is a bug (the hash is the call's only effect), so
// compilers warn about it: in C++ through [[nodiscard]], in GNU C through
// warn_unused_result (which no cast to void silences).
#if defined(__cplusplus) && __cplusplus >= 201703L
#define TESSERA_LOOKUP3_NODISCARD [[nodiscard]]
#elif defined(__GNUC__)
#define TESSERA_LOOKUP3_NODISCARD __attribute__((__warn_unused_result__))
#else
#define TESSERA_LOOKUP3_NODISCARD
#endif

#ifdef __cplusplus
#define TESSERA_LOOKUP3_NOEXCEPT noexcept
extern "C" {
#else
#define TESSERA_LOOKUP3_NOEXCEPT
#endif

// Returns the hash of the `length` words at `k` with the seed `initval`.
//
// The start state takes the key's size in bytes, 4 * `length` modulo 2^32,
// while every one of the `length` words is hashed, however many there are.
// The words are taken as numbers, so a key of the same values hashes alike on
// hosts of either byte order.
//
// Precondition: `length` words are readable at `k` (`k` is not read when
// `length` is 0).
TESSERA_LOOKUP3_NODISCARD uint32_t hashword(const uint32_t *k, size_t length,
                                            uint32_t initval)
    TESSERA_LOOKUP3_NOEXCEPT;

// Hashes the `length` words at `k` with two seeds and gives two hashes.
//
// On entry `*pc` is the primary seed and `*pb` the secondary seed; both are
// read before anything is written. On return `*pc` holds the primary hash and
// `*pb` the secondary one, stored in that order (so if `pc` == `pb` the word
// ends holding the secondary hash). With `*pb` = 0 on entry, the primary hash
// equals hashword(k, length, *pc). Both words are read and written for an
// empty key too.
//
// Preconditions: as for hashword, and `pc` and `pb` point to writable words.
void hashword2(const uint32_t *k, size_t length, uint32_t *pc,
               uint32_t *pb) TESSERA_LOOKUP3_NOEXCEPT;

// Returns the hash of the `length` bytes at `key` with the seed `initval`,
// each group of four bytes read as a little-endian word.
//
// `key` may have any alignment and gives the same value at every address. The
// start state takes `length` modulo 2^32, while every byte is hashed.
//
// Precondition: `length` bytes are readable at `key` (`key` is not read when
// `length` is 0).
TESSERA_LOOKUP3_NODISCARD uint32_t hashlittle(
    const void *key, size_t length, uint32_t initval) TESSERA_LOOKUP3_NOEXCEPT;

// hashlittle with two seeds and two hashes, as hashword2 is to hashword.
//
// On entry `*pc` is the primary seed and `*pb` the secondary seed; on return
// `*pc` holds the primary hash and `*pb` the secondary one, stored in that
// order. With `*pb` = 0 on entry, the primary hash equals
// hashlittle(key, length, *pc).
//
// Example:
//
//   uint32_t pc = 0, pb = 0;
//   hashlittle2("abc", 3, &pc, &pb);   // pc == 0x0e397631, pb == 0x3c03be9e
//
// Preconditions: as for hashlittle, and `pc` and `pb` point to writable words.
void hashlittle2(const void *key, size_t length, uint32_t *pc,
                 uint32_t *pb) TESSERA_LOOKUP3_NOEXCEPT;

// Returns the hash of the `length` bytes at `key` with the seed `initval`,
// each group of four bytes read as a big-endian word: hashlittle with the
// other byte order, and a different value for the same bytes.
//
// Precondition: as for hashlittle.
TESSERA_LOOKUP3_NODISCARD uint32_t hashbig(
    const void *key, size_t length, uint32_t initval) TESSERA_LOOKUP3_NOEXCEPT;

// hashes[i] = hashlittle(keys[i], lengths[i], initval) for i in [0, count).
//
// One call for many keys, bit for bit the values of one hashlittle call per
// key, for any lengths and alignments; keys may overlap or repeat. Use it
// where the keys are at hand together (building a table, a bloom filter,
// partitioning a column): the work of several keys overlaps, where one call
// per key waits for each key's mixing to end. No byte outside a key is read;
// the key of a length of 0 is not read at all.
//
// Preconditions: `count` pointers and lengths are readable at `keys` and
// `lengths`, `lengths[i]` bytes at `keys[i]`, and `count` words writable at
// `hashes`, which overlaps none of the others (none is read when `count` is
// 0).
void tessera_hashlittle_many(const void *const *keys, const size_t *lengths,
                             size_t count, uint32_t initval,
                             uint32_t *hashes) TESSERA_LOOKUP3_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // TESSERA_LOOKUP3_H_
