#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""Checks a shared object for the hardening that the library is built with.

  bind_now         the dynamic section asks for every symbol at load time
                   (BIND_NOW), so that the relocated table can be read-only
  relro            a GNU_RELRO segment: that table is made read-only
  execstack        a GNU_STACK segment without execute permission
  textrel          no relocation against the code (TEXTREL)
  endbr64          (x86-64) every exported function starts with endbr64, the
                   branch target of indirect calls under CET
  stack_protector  __stack_chk_fail is imported, and where the object has
                   debug information, every function that keeps an array
                   (its own or in a struct) at a fixed place in its frame
                   calls it
  resolvers        (x86-64) no resolver of an indirect function, nor a
                   function it calls, reads through %fs: in a statically
                   linked program the resolvers run before thread-local
                   storage exists, and the stack guard a protected function
                   reads lives there (%fs:0x28). Needs the symbol table,
                   which also lists the local indirect functions.

Prints one line per check and exits 1 if any fails. With
--expect-failures a,b the exit status says instead whether exactly those
checks failed, which is how an unhardened object shows that each check can
fail.
"""
import argparse
import re
import subprocess
import sys

CHECKS = ["bind_now", "relro", "execstack", "textrel", "endbr64",
          "stack_protector", "resolvers"]
ENDBR64 = bytes.fromhex("f30f1efa")

# Arrays kept on the stack without a guard, on purpose, as (function, array).
# The codec's writers store only fixed widths at fixed offsets into their
# scratch area, never at an offset drawn from the data, so a guard could
# catch nothing there; it would add a load, a store and a compare to every
# value written, which costs the writer about a tenth of its time.
UNGUARDED_BY_DESIGN = {("write_baseline", "scratch"), ("write_fast", "scratch"),
                       ("write_many_baseline", "scratch"),
                       ("write_many_fast", "scratch")}


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True,
                          text=True).stdout


def dynamic_flags(readelf, lib):
    out = run(readelf, "-dW", lib)
    return {
        "bind_now": re.search(r"\(FLAGS\).*\bBIND_NOW\b", out) is not None or
                    re.search(r"\(FLAGS_1\).*\bNOW\b", out) is not None,
        "textrel": re.search(r"\(TEXTREL\)|\(FLAGS\).*\bTEXTREL\b",
                             out) is not None,
    }


def segments(readelf, lib):
    out = run(readelf, "-lW", lib)
    stack = re.search(r"^\s*GNU_STACK\s.*\s([RWE ]{3})\s+0x[0-9a-f]+\s*$", out,
                      re.M)
    return {
        "relro": re.search(r"^\s*GNU_RELRO\s", out, re.M) is not None,
        # A missing GNU_STACK header means an executable stack to the loader.
        "stack_flags": stack.group(1).replace(" ", "") if stack else None,
    }


def exported_functions(readelf, lib):
    """(name, address) of the defined FUNC and IFUNC dynamic symbols."""
    out = run(readelf, "--dyn-syms", "-W", lib)
    funcs = []
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 8 and f[3] in ("FUNC", "IFUNC") and f[6] != "UND":
            funcs.append((f[7].split("@")[0], int(f[1], 16)))
    return funcs


def imports(readelf, lib, name):
    out = run(readelf, "--dyn-syms", "-W", lib)
    return re.search(r"\sUND\s+" + re.escape(name) + r"(@|\s|$)", out,
                     re.M) is not None


def read_at(readelf, lib, addr, size):
    """Bytes at a virtual address, through the section that holds it."""
    out = run(readelf, "-SW", lib)
    for m in re.finditer(r"\]\s+\S+\s+(PROGBITS)\s+([0-9a-f]+)\s+([0-9a-f]+)"
                         r"\s+([0-9a-f]+)", out):
        start, off, length = (int(m.group(i), 16) for i in (2, 3, 4))
        if start <= addr < start + length:
            with open(lib, "rb") as f:
                f.seek(off + addr - start)
                return f.read(size)
    return b""


def function_bodies(objdump, lib):
    """Disassembly text per function symbol; NAME.cold parts join NAME."""
    out = run(objdump, "-d", "--no-show-raw-insn", lib)
    bodies, addrs, name = {}, {}, None
    for line in out.splitlines():
        m = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
        if m:
            name = re.sub(r"\.cold(\.\d+)?$", "", m.group(2))
            addrs.setdefault(name, int(m.group(1), 16))
            bodies.setdefault(name, [])
        elif name is not None:
            bodies[name].append(line)
    return {n: "\n".join(b) for n, b in bodies.items()}, addrs


class Dwarf:
    """Just enough of readelf's dump of .debug_info to find stack arrays."""

    def __init__(self, readelf, lib):
        self.dies = {}
        out = run(readelf, "--debug-dump=info", "-W", lib)
        stack, cur = [], None
        for line in out.splitlines():
            m = re.match(r"^\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: (\d+)"
                         r"(?: \((\w+)\))?", line)
            if m:
                depth, off = int(m.group(1)), int(m.group(2), 16)
                del stack[depth:]
                if m.group(3) == "0":
                    cur = None
                    continue
                cur = {"tag": m.group(4), "attrs": {}, "children": [],
                       "off": off}
                if stack:
                    stack[-1]["children"].append(cur)
                self.dies[off] = cur
                stack.append(cur)
                continue
            m = re.match(r"^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$", line)
            if m and cur is not None:
                cur["attrs"][m.group(1)] = m.group(2)
        self.memo = {}

    def ref(self, die, attr):
        m = re.search(r"<0x([0-9a-f]+)>", die["attrs"].get(attr, ""))
        return self.dies.get(int(m.group(1), 16)) if m else None

    def holds_array(self, die, seen=()):
        if die is None or die["off"] in seen:
            return False
        if die["off"] in self.memo:
            return self.memo[die["off"]]
        seen = seen + (die["off"],)
        tag = die["tag"]
        if tag == "DW_TAG_array_type":
            # A SIMD vector is described as an array, but it is a scalar to
            # the compiler and is not what the stack protector guards.
            result = "DW_AT_GNU_vector" not in die["attrs"]
        elif tag in ("DW_TAG_typedef", "DW_TAG_const_type",
                     "DW_TAG_volatile_type"):
            result = self.holds_array(self.ref(die, "DW_AT_type"), seen)
        elif tag in ("DW_TAG_structure_type", "DW_TAG_class_type",
                     "DW_TAG_union_type"):
            result = any(
                self.holds_array(self.ref(c, "DW_AT_type"), seen)
                for c in die["children"]
                if c["tag"] in ("DW_TAG_member", "DW_TAG_inheritance") and
                "DW_AT_external" not in c["attrs"] and
                "DW_AT_declaration" not in c["attrs"])
        else:
            result = False
        self.memo[die["off"]] = result
        return result

    def var_type(self, var):
        while "DW_AT_type" not in var["attrs"]:
            var = self.ref(var, "DW_AT_abstract_origin")
            if var is None:
                return None
        return self.ref(var, "DW_AT_type")

    def functions_with_stack_arrays(self):
        """{address: (name, variable)} of out-of-line functions that keep an
        array-holding variable in their frame (a frame-based location)."""
        found = {}
        for die in self.dies.values():
            if (die["tag"] != "DW_TAG_subprogram" or
                    "DW_AT_low_pc" not in die["attrs"]):
                continue
            todo = list(die["children"])
            while todo:
                c = todo.pop()
                if c["tag"] in ("DW_TAG_lexical_block",
                                "DW_TAG_inlined_subroutine"):
                    todo.extend(c["children"])
                elif (c["tag"] == "DW_TAG_variable" and
                      "DW_OP_fbreg" in c["attrs"].get("DW_AT_location", "") and
                      self.holds_array(self.var_type(c))):
                    addr = int(die["attrs"]["DW_AT_low_pc"].split()[-1], 16)
                    found[addr] = (self.name(die), self.name(c))
                    break
        return found

    def name(self, die):
        for attr in ("DW_AT_name", "DW_AT_linkage_name"):
            if attr in die["attrs"]:
                return re.sub(r"^(\([^)]*\):?\s*)+", "", die["attrs"][attr])
        for attr in ("DW_AT_specification", "DW_AT_abstract_origin"):
            other = self.ref(die, attr)
            if other is not None:
                return self.name(other)
        return "?"


def indirect_functions(readelf, lib):
    """({name: resolver address} of the defined IFUNC symbols, local ones
    included, and whether the object has a symbol table to list them)."""
    out = run(readelf, "-sW", lib)
    found = {}
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 8 and f[3] == "IFUNC" and f[6] != "UND":
            found[f[7].split("@")[0]] = int(f[1], 16)
    return found, "'.symtab'" in out


def thread_pointer_reads(bodies, addrs, start):
    """Functions reached from the one at `start` by direct calls and jumps
    whose code reads through %fs, as [(function, path from start)]."""
    by_addr = {addr: name for name, addr in addrs.items()}
    first = by_addr.get(start)
    if first is None:
        return [("?", "no function at 0x%x" % start)]
    found, seen, todo = [], {first}, [(first, first)]
    while todo:
        name, path = todo.pop()
        body = bodies.get(name, "")
        if "%fs:" in body:
            found.append((name, path))
        for target in re.findall(r"\b(?:call|jmp)\s+([0-9a-f]+) <", body):
            callee = by_addr.get(int(target, 16))
            if callee is not None and callee not in seen:
                seen.add(callee)
                todo.append((callee, path + " -> " + callee))
    return found


def has_debug_info(readelf, lib):
    return re.search(r"\s\.debug_info\s", run(readelf, "-SW", lib)) is not None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--readelf", default="readelf")
    ap.add_argument("--objdump", default="objdump")
    ap.add_argument("--arch", default="x86_64",
                    help="target processor; endbr64 is checked on x86_64 only")
    ap.add_argument("--expect-failures", default=None,
                    help="comma-separated checks that must fail, all others pass")
    ap.add_argument("library")
    a = ap.parse_args()
    lib = a.library
    results = {}

    flags = dynamic_flags(a.readelf, lib)
    seg = segments(a.readelf, lib)
    results["bind_now"] = (flags["bind_now"], "BIND_NOW in the dynamic section")
    results["relro"] = (seg["relro"], "GNU_RELRO segment")
    results["execstack"] = (
        seg["stack_flags"] is not None and "E" not in seg["stack_flags"],
        "GNU_STACK flags %s" % (seg["stack_flags"] or "missing"))
    results["textrel"] = (not flags["textrel"], "no TEXTREL")

    funcs = exported_functions(a.readelf, lib)
    if a.arch in ("x86_64", "AMD64", "amd64"):
        missing = [n for n, addr in funcs
                   if read_at(a.readelf, lib, addr, 4) != ENDBR64]
        results["endbr64"] = (
            bool(funcs) and not missing,
            "endbr64 at %d of %d exported function entries%s" % (
                len(funcs) - len(missing), len(funcs),
                "; missing: " + " ".join(missing) if missing else ""))
    else:
        print("skip endbr64: not an x86-64 object (%s)" % a.arch)

    bodies, _ = function_bodies(a.objdump, lib)
    calls = sorted(n for n, b in bodies.items()
                   if "<__stack_chk_fail@plt>" in b and "@plt" not in n)
    ok = imports(a.readelf, lib, "__stack_chk_fail")
    detail = "__stack_chk_fail %s" % ("imported" if ok else "not imported")
    if calls:
        detail += "; called from %d functions" % len(calls)
    if has_debug_info(a.readelf, lib):
        _, addrs = function_bodies(a.objdump, lib)
        by_addr = {addr: n for n, addr in addrs.items()}
        arrays = Dwarf(a.readelf, lib).functions_with_stack_arrays()
        unguarded = [
            (name, var) for addr, (name, var) in arrays.items()
            if "<__stack_chk_fail@plt>" not in bodies.get(by_addr.get(addr), "")]
        unprotected = sorted("%s (%s)" % nv for nv in unguarded
                             if nv not in UNGUARDED_BY_DESIGN)
        by_design = sorted("%s (%s)" % nv for nv in unguarded
                           if nv in UNGUARDED_BY_DESIGN)
        # An optimised build describes most locals by location lists, which
        # are not followed here: there the list may be short or empty.
        ok = ok and not unprotected
        if arrays:
            detail += "; %d functions keep an array on the stack (%s), %s" % (
                len(arrays), ", ".join(sorted({n for n, _ in arrays.values()})),
                "unprotected: " + ", ".join(unprotected) if unprotected
                else "the others protected" if by_design else "all protected")
            if by_design:
                detail += "; unguarded by design: " + ", ".join(by_design)
        else:
            detail += ("; the debug information places no array in a frame "
                       "(locations in location lists are not followed)")
    else:
        detail += "; no debug information, functions not checked one by one"
    results["stack_protector"] = (ok, detail)

    if a.arch in ("x86_64", "AMD64", "amd64"):
        ifuncs, has_symtab = indirect_functions(a.readelf, lib)
        _, addrs = function_bodies(a.objdump, lib)
        reads = sorted("%s (%s)" % (name, path)
                       for ifunc, start in ifuncs.items()
                       for name, path in thread_pointer_reads(bodies, addrs,
                                                              start))
        if not has_symtab:
            results["resolvers"] = (False, "no symbol table: the local "
                                    "indirect functions cannot be listed")
        else:
            results["resolvers"] = (
                not reads,
                "%d resolvers%s" % (
                    len(ifuncs),
                    ", reading through %fs (the stack guard is %fs:0x28): " +
                    ", ".join(reads) if reads else
                    " and what they call read nothing through %fs"))
    else:
        print("skip resolvers: not an x86-64 object (%s)" % a.arch)

    failed = []
    for check in CHECKS:
        if check not in results:
            continue
        passed, text = results[check]
        print("%s %-15s %s" % ("ok  " if passed else "FAIL", check, text))
        if not passed:
            failed.append(check)

    if a.expect_failures is not None:
        expected = [c for c in a.expect_failures.split(",") if c in results]
        if sorted(expected) != sorted(failed):
            print("expected exactly these checks to fail: %s" %
                  (" ".join(expected) or "none"))
            return 1
        print("each expected failure was reported")
        return 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
