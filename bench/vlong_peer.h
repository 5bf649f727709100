// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Reference codecs with the exact interface of write_vlong and read_vlong,
// built into a shared object of their own (libtessera_vlong_peer.so) so that
// the benchmark calls them the way it calls the library: through the
// dynamic linker, with the cursor and the count in memory.
//
//   protobuf_*  protobuf's varint with zigzag behind that interface; set
//               against protobuf's inlined loop, it shows what the interface
//               itself costs;
//   floor_*     stores (loads) one byte and moves the cursor: the least any
//               codec behind this interface can cost.

#ifndef TESSERA_BENCH_VLONG_PEER_H_
#define TESSERA_BENCH_VLONG_PEER_H_

extern "C" {

int floor_write_vlong(char **dest, int *left, long i) noexcept;
int floor_read_vlong(char **src, int *left, long *i) noexcept;

#ifdef TESSERA_BENCH_HAVE_PROTOBUF
int protobuf_write_vlong(char **dest, int *left, long i) noexcept;
int protobuf_read_vlong(char **src, int *left, long *i) noexcept;
#endif

}  // extern "C"

#endif  // TESSERA_BENCH_VLONG_PEER_H_
