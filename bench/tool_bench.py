#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""Whole-command timings of `tessera` against its floors, for
bench/results.md:

  - `tessera hash` of a 1 GiB file in the page cache against hashlittle over
    the same bytes already in memory (tool_floor hash, timed inside the
    process), with sha256sum and `xxhsum -H0` (Debian's xxhash) for scale;
  - `tessera vlong encode` of 10 million decimal integers against a floor
    that only parses them with std::from_chars, and `vlong decode` of their
    stream against one that only prints them with std::to_chars, both
    through the command's own buffered input and output (tool_floor).

The cases are run in turns, each round once, so that a shared machine's
drift reaches all alike; the figures are medians of the rounds.

  cmake --preset bench && cmake --build build/bench --target tessera_tool tool_floor
  python3 bench/tool_bench.py --build build/bench --cpu 11 --rounds 9
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, stdout=subprocess.DEVNULL):
    # The floors write their checksum to standard error, so that the
    # compiler keeps their work; it is not shown.

    start = time.perf_counter()
    subprocess.run(cmd, stdout=stdout, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def cpu_name():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown processor"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/bench")
    ap.add_argument("--cpu", default="11")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--dir", default=None,
                    help="where the data files go (default: a temporary "
                    "directory under /var/tmp)")
    args = ap.parse_args()
    tool = os.path.join(args.build, "tools", "tessera")
    floor = os.path.join(args.build, "bench", "tool_floor")
    pin = ["taskset", "-c", args.cpu]
    work = tempfile.mkdtemp(prefix="tessera-tool-bench-", dir=args.dir or
                            "/var/tmp")
    try:
        big = os.path.join(work, "1gib.bin")
        with open(big, "wb") as f:
            for _ in range(64):
                f.write(os.urandom(16 << 20))
        rng = random.Random(1)
        # Mixed sizes: small counts, 32-bit quantities and full 64-bit values,
        # both signs, as a stream of real measurements would hold.
        values = []
        for _ in range(10_000_000):
            r = rng.random()
            if r < 0.5:
                values.append(rng.randrange(-1000, 1000))
            elif r < 0.8:
                values.append(rng.randrange(-2**32, 2**32))
            else:
                values.append(rng.randrange(-2**63, 2**63))
        text = os.path.join(work, "ints.txt")
        with open(text, "w") as f:
            f.write("\n".join(map(str, values)) + "\n")
        raw = os.path.join(work, "ints.raw")
        with open(raw, "wb") as f:
            f.write(b"".join(v.to_bytes(8, sys.byteorder, signed=True)
                             for v in values))
        stream = os.path.join(work, "ints.vl")
        subprocess.run([tool, "vlong", "encode", "-o", stream, text],
                       check=True)
        decoded = subprocess.run([tool, "vlong", "decode", stream],
                                 check=True, capture_output=True).stdout
        with open(text, "rb") as f:
            assert decoded == f.read(), "decode does not give the text back"
        del values, decoded
        for path in (big, text, raw, stream):
            warm(path)

        cases = {
            "tessera hash": pin + [tool, "hash", "-q", big],
            "sha256sum": pin + ["sha256sum", big],
            "tessera vlong encode": pin + [tool, "vlong", "encode", "-f",
                                           text],
            "floor: parse (from_chars)": pin + [floor, "parse", text],
            "tessera vlong decode": pin + [tool, "vlong", "decode", stream],
            "floor: print (to_chars)": pin + [floor, "print", raw],
        }
        if shutil.which("xxhsum"):
            cases["xxhsum -H0"] = pin + ["xxhsum", "-H0", big]
        times = {name: [] for name in cases}
        memory = []
        for _ in range(args.rounds):
            for name, cmd in cases.items():
                times[name].append(timed(cmd))
            out = subprocess.run(pin + [floor, "hash", big, "3"], check=True,
                                 capture_output=True, text=True).stdout
            memory.append(float(out.split()[0]))
        med = {name: statistics.median(t) for name, t in times.items()}
        mem = statistics.median(memory)
        gib = 1 << 30
        print("CPU: %s, pinned to core %s; medians of %d rounds, run in "
              "turns" % (cpu_name(), args.cpu, args.rounds))
        print()
        print("| Case | time | GiB/s | against the floor | target |")
        print("|---|---|---|---|---|")
        print("| hashlittle in memory (floor) | %.3f s | %.2f | 1 | |"
              % (mem, 1 / mem))
        ratio = med["tessera hash"] / mem
        print("| `tessera hash` (whole command) | %.3f s | %.2f | %.3f x the "
              "time | <= 1.10: %s |" % (med["tessera hash"],
                                         1 / med["tessera hash"], ratio,
                                         "yes" if ratio <= 1.10 else "no"))
        for name in ("sha256sum", "xxhsum -H0"):
            if name in med:
                print("| `%s` (for scale) | %.3f s | %.2f | %.3f x the time "
                      "| |" % (name, med[name], 1 / med[name],
                               med[name] / mem))
        for tool_case, floor_case in (
                ("tessera vlong encode", "floor: parse (from_chars)"),
                ("tessera vlong decode", "floor: print (to_chars)")):
            speed = med[floor_case] / med[tool_case]
            print("| %s (floor) | %.3f s | | 1 | |" % (floor_case,
                                                      med[floor_case]))
            print("| `%s` (10M integers) | %.3f s | | %.2f x the speed | "
                  ">= 0.8: %s |" % (tool_case, med[tool_case], speed,
                                    "yes" if speed >= 0.8 else "no"))
        print()
        print("Files: %.1f MiB of text, %.1f MiB of vlong stream" % (
            os.path.getsize(text) / 2**20, os.path.getsize(stream) / 2**20))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
