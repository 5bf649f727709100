// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The library's byte-order assumption, stated once. The hashes take a plain
// 4-byte load as a little-endian word and a byte-swapped one as a big-endian
// word, and the codec byte-swaps its loads and stores to get the format's
// big-endian payload. On a big-endian host every one of those would silently
// give other values, so such a build stops here instead.

#ifndef TESSERA_SRC_BYTE_ORDER_H_
#define TESSERA_SRC_BYTE_ORDER_H_

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error \
    "tessera supports little-endian hosts only: on this host its hash values and encodings would differ"
#endif

#endif  // TESSERA_SRC_BYTE_ORDER_H_
