// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The C++ facilities pass std::string and std::vector across the library's
// boundary, laid out as the libstdc++ that built the library lays them out,
// with its C++11 string ABI. A program compiled against libc++, or against
// libstdc++'s old string ABI (_GLIBCXX_USE_CXX11_ABI=0), would see objects of
// another size and layout: it could link and then crash, or fail to link
// with a message that names no cause. Its build stops here instead. The C
// headers (vlong.h, lookup3.h) do not include this one and work with any
// toolchain.
//
// libstdc++'s debug mode (_GLIBCXX_DEBUG) is another layout too: its
// std::vector is a checked wrapper of another size, and a function's
// mangled name does not carry the type it returns, so a program built in
// that mode links against the library and then reads its results wrongly.
// _GLIBCXX_ASSERTIONS checks the same accesses without changing any layout,
// so it, like _GLIBCXX_SANITIZE_VECTOR, is accepted.
//
// Included by string_utils.h and fileset.h after a standard header, which
// defines the macros tested.

#ifndef TESSERA_INTERNAL_STANDARD_LIBRARY_H_
#define TESSERA_INTERNAL_STANDARD_LIBRARY_H_

#if defined(_LIBCPP_VERSION)
#error \
    "tessera's C++ headers need libstdc++, which the library is built with, not libc++: build without -stdlib=libc++ (vlong.h and lookup3.h work with either)"
#elif !defined(__GLIBCXX__)
#error \
    "tessera's C++ headers need libstdc++, the standard library the library is built with"
#elif !_GLIBCXX_USE_CXX11_ABI
#error \
    "tessera's C++ headers need libstdc++'s C++11 string ABI, which the library is built with: build without -D_GLIBCXX_USE_CXX11_ABI=0"
#elif defined(_GLIBCXX_DEBUG)
#error \
    "tessera's C++ headers cannot be used in libstdc++'s debug mode, whose containers differ from the library's: build without -D_GLIBCXX_DEBUG; -D_GLIBCXX_ASSERTIONS checks the same accesses and works with tessera"
#endif

#endif  // TESSERA_INTERNAL_STANDARD_LIBRARY_H_
