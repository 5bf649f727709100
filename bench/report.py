#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""Turns a tessera_bench JSON run into bench/results.md and the plot data.

Usage: report.py RESULTS.json RESULTS.md HASH.dat [TOKENIZE.dat] [--only tokenize|vlong]

With --only tokenize (or vlong), only the tokenizer's (the codec's) sections
of an existing RESULTS.md are replaced (for a run of those benchmarks alone).

Every figure is the median of the run's repetitions (real time). Ratios are
peer time / tessera time, so above 1 means tessera is faster. The notes of an
earlier RESULTS.md (from its "## Notes" heading on) are kept below the tables.
"""
import json
import os
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
HASH_SIZES = [4, 8, 16, 32, 64, 256, 4096, 1 << 20]
# Each 12-byte block costs 13 dependent steps of the mixing chain (two per
# row of the mix, one for adding the block's last word), whatever the width
# of the machine.
HASH_LIMIT = 12 / 13
# Coefficient of variation of each case over its repetitions, when reported.
CV = {}
# The heading of the notes written by hand under the generated tables.
NOTES = "## Notes"


def load(path):
    with open(path) as f:
        run = json.load(f)
    medians, errors = {}, {}
    for b in run["benchmarks"]:
        name = b.get("run_name", b["name"])
        # Cases timed by the benchmark itself carry this suffix; their names
        # are the same cases'.
        if name.endswith("/manual_time"):
            name = name[:-len("/manual_time")]
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        if b.get("aggregate_name") == "cv":
            CV[name] = b["real_time"]
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        b["ns"] = b["real_time"] * SCALE[b["time_unit"]]
        medians[name] = b
    context = run["context"]
    # The clock benchmark ran interleaved with the others: where it is there,
    # cycles are counted at the clock of the run rather than the start-up one.
    clock = medians.get("clock/dependent_adds")
    if clock:
        hz = clock["adds_per_iteration"] / (clock["ns"] * 1e-9)
        context["hz"] = hz
        context["core_clock"] = (f"{hz / 1e9:.3f} GHz (median of a dependent-add "
                                 f"chain interleaved with the run)")
        for b in medians.values():
            if "bytes_per_second" in b:
                b["bytes_per_cycle"] = b["bytes_per_second"] / hz
    return context, medians, errors


def fmt_time(ns):
    if ns is None:
        return "-"
    for unit, div in (("ms", 1e6), ("µs", 1e3)):
        if ns >= div:
            return f"{ns / div:.2f} {unit}"
    return f"{ns:.2f} ns"


def ratio(peer, mine):
    return f"{peer / mine:.2f}" if peer and mine else "-"


def met(ok):
    return "yes" if ok else "**no**"


VLONG_INPUTS = (("mixed", "mixed"), ("one_byte", "one-byte only"),
                ("mostly_one_byte", "90% one-byte"), ("nine_byte", "64-bit only"))
VLONG_REAL_INPUTS = (("file_sizes", "file sizes"),
                     ("size_deltas", "deltas of file sizes"))
VLONG_PEERS = ("tessera", "protobuf", "protobuf_so", "floor")
# Least ratio protobuf (inlined) / tessera for each operation on the
# generated runs: on the mixed run, and on every other run.
VLONG_TARGETS = {"write": (1.5, 1.0), "read": (2.0, 1.0)}
# Least ratio protobuf .so / tessera for each operation on every run, real
# or generated: the two behind the same interface.
VLONG_SO_TARGETS = {"write": 1.0, "read": 1.5}


def vlong_rows(m, out, hz, inputs, real):
    for op in ("write", "read"):
        for inp, label in inputs:
            got = {p: m.get(f"vlong/{op}/{inp}/{p}") for p in VLONG_PEERS}
            if not got["tessera"]:
                continue
            # Per value: the real streams count their values, the
            # generated ones hold a million.
            ns = {p: (b["ns"] / b.get("values", 1e6) if b else None)
                  for p, b in got.items()}
            # Peer time / tessera time, from the case that times them in
            # turn where it ran, else from the separate cases.
            pair = m.get(f"vlong_side_by_side/{op}/{inp}") or {}
            ratios = {p: pair.get(f"{p}_ratio") or
                      (ns[p] / ns["tessera"] if ns[p] else None)
                      for p in VLONG_PEERS[1:]}

            def cell(p):
                if ns[p] is None:
                    return "-"
                cycles = f" ({ns[p] * hz / 1e9:.1f} c)" if hz else ""
                return fmt_time(ns[p]) + cycles

            def goal(target, peer):
                r = ratios[peer]
                return f">= {target:g}: {met(r >= target)}" if r else "-"
            cells = [cell(p) for p in VLONG_PEERS]
            cells += [f"{ratios[p]:.2f}" if ratios[p] else "-"
                      for p in ("protobuf", "protobuf_so")]
            if real:
                cells.append(f"{ratios['floor']:.2f}" if ratios["floor"] else "-")
                sizes = [got[p].get("bytes_per_value") if got[p] else None
                         for p in ("tessera", "protobuf")]
                cells.append(" / ".join(f"{x:.2f}" if x else "-" for x in sizes))
            else:
                cells.append(goal(VLONG_TARGETS[op][0 if inp == "mixed" else 1],
                                  "protobuf"))
            cells.append(goal(VLONG_SO_TARGETS[op], "protobuf_so"))
            out.append(f"| {op} {label} | " + " | ".join(cells) + " |")
    out.append("")


def vlong_table(m, out, hz):
    values = next((b.get("values") for k, b in m.items()
                   if k.startswith("vlong/write/file_sizes/")), None)
    count = f"{values:,.0f} file sizes" if values else "file sizes"
    out.append(f"### vlong codec on real integers ({count} under /usr/share "
               "in directory order, and their signed deltas; time and core "
               "cycles per value)\n")
    out.append("protobuf: its varint+zigzag encoder and decoder inlined into the "
               "loop. protobuf .so: the same behind write_vlong's interface in a "
               "shared object (cursor and count in memory, one call per value). "
               "floor: a function of that interface in a shared object that only "
               "stores (loads) one byte and moves the cursor, the cost of the "
               "interface alone. Times: medians of the separate cases. Ratios: "
               "peer time / tessera time in the cases that time the codecs in "
               "turn over the same stream (vlong_side_by_side/*), which a shared "
               "host's changes of speed from one minute to the next do not "
               "reach; the target compares the two codecs behind the same "
               "interface.\n")
    out.append("| Case | tessera | protobuf | protobuf .so | floor | "
               "protobuf / tessera | protobuf .so / tessera | floor / tessera | "
               "bytes per value (tessera / protobuf) | Target (.so) |")
    out.append("|---|---|---|---|---|---|---|---|---|---|")
    vlong_rows(m, out, hz, VLONG_REAL_INPUTS, True)
    out.append("### vlong codec on generated integers (1,000,000 values; time "
               "and core cycles per value)\n")
    out.append("The same codecs on uniformly random streams, which flatter a "
               "writer without jumps; times and ratios as above. Target: "
               "protobuf inlined / tessera; Target (.so): protobuf .so / "
               "tessera.\n")
    out.append("| Case | tessera | protobuf | protobuf .so | floor | "
               "protobuf / tessera | protobuf .so / tessera | Target | "
               "Target (.so) |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    vlong_rows(m, out, hz, VLONG_INPUTS, False)
    out.append("c: core cycles per value at the run's measured clock.\n")

# The real texts' cases: (text, call, set) in the order of the table, and
# what each text is.
REAL_TEXTS = {
    "words": "word list (wamerican)",
    "prose": "prose (licences, ~1 MB)",
    "pci_ids": "ID database (pci.ids)",
    "dpkg_status": "dpkg status file",
    "dpkg_log": "dpkg log",
}
REAL_CALLS = {"whole": "whole text", "per_line": "one call per line",
              "per_word": "one call per word",
              "per_word_1byte": "one call per one-byte word"}
REAL_SETS = {"nl": "`\\n`", "tab": "`\\t`", "space": "`' '`", "colon": "`:`",
             "tab_nl": "`\\t\\n`", "space_nl": "`' '\\n`",
             "word6": "6: `' '\\t\\n.,;`", "prose12": "12: `' '\\n.,;:!?()\"'`"}


def real_target(call, set_name):
    """Least tessera / floor speed and absl / tessera for a real case."""
    if call == "whole":
        return (1.5 if set_name == "prose12" else 0.95), None
    if call == "per_line":
        return 0.85, 1.5
    if call == "per_word_1byte":
        return 0.75, 1.0
    return 0.9, 1.0


def num(x):
    """A count or a mean: whole above 100, else to two places."""
    return f"{x:,.0f}" if x >= 100 else f"{x:.2f}"


def tokenize_real_table(m, out):
    names = {k.rsplit("/", 2)[0] for k in m if k.startswith("tokenize_real/")}
    names |= {"tokenize_real/" + k.split("/", 1)[1].rsplit("/", 1)[0]
              for k in m if k.startswith("tokenize_real_turns/")}
    names = sorted(names, key=lambda k: REAL_ORDER.get(k, (99, k)))
    if not names:
        return
    out.append("### tokenize on real texts\n")
    out.append("Texts from Debian's own files, none written for the benchmark: the "
               "word list `/usr/share/dict/american-english` (wamerican), prose (the "
               "14 licences of `/usr/share/common-licenses` in the order GPL-3, "
               "LGPL-2.1, LGPL-2, MPL-1.1, GFDL-1.3, GFDL-1.2, GPL-2, MPL-2.0, GPL-1, "
               "Apache-2.0, LGPL-3, CC0-1.0, Artistic, BSD, 237,320 bytes on Debian 12, "
               "repeated to 1 MB or more: five times), the ID database `/usr/share/misc/pci.ids` "
               "(pci.ids), `/var/lib/dpkg/status` and `/var/log/dpkg.log` (these two "
               "change as packages are installed). Times are per call: one call on the "
               "whole text, one per non-empty line, or one per word (a one-field "
               "text: the word list's lines, the prose's one-byte words), timed 256 "
               "calls at a time on texts just read. Each call "
               "passes `tok` and `null_subst` as strings, copied as by-value "
               "arguments are. The floor builds the same vector for each call, reserved "
               "exactly, from the cuts found beforehand. absl: `absl::StrSplit` with "
               "`ByChar` for one byte, `ByAnyChar` for more, `SkipEmpty` for trim. "
               "tessera / floor is a speed ratio (floor time / tessera time). The "
               "side-by-side columns time the three in turns of 256 calls within one "
               "case (`tokenize_real_turns/...`); the target is judged on the worse "
               "of the two measurements.\n")
    kernels = any(m.get(n + "/keep/tessera", {}).get("label") for n in names)
    out.append("| Text | Calls | Set | Mode | bytes / call | fields / call | tessera | "
               "floor | absl | tessera / floor | absl / tessera | side by side: "
               "tessera / floor | absl / tessera | Target (floor; absl) |" +
               (" Kernel |" if kernels else ""))
    out.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|" +
               ("---|" if kernels else ""))
    worst_floor = worst_absl = None
    for n in names:
        _, text, call, set_name = n.split("/")
        for mode in ("keep", "trim"):
            t, f, a = (m.get(f"{n}/{mode}/{x}") for x in ("tessera", "floor", "absl"))
            turns = m.get(f"tokenize_real_turns/{text}/{call}/{set_name}/{mode}", {})
            if not t and not turns:
                continue
            calls = (t or turns).get("calls", 1)

            def per_call(x):
                if not x:
                    return None
                return x["ns_per_call"] if "ns_per_call" in x else x["ns"] / calls
            tn, fn, an = (per_call(x) for x in (t, f, a))
            if not t:
                # Only the side-by-side run: its times stand in the columns.
                t = turns
                tn, fn, an = (turns.get(x + "_ns") for x in ("tessera", "floor", "absl"))
            floors = [r for r in (fn / tn if fn and t is not turns else None,
                                  turns.get("floor_over_tessera")) if r]
            absls = [r for r in (an / tn if an and t is not turns else None,
                                 turns.get("absl_over_tessera")) if r]
            floor_goal, absl_goal = real_target(call, set_name)
            case = f"{n}/{mode}"
            if floors and (worst_floor is None or min(floors) < worst_floor[0]):
                worst_floor = (min(floors), case)
            if absls and (worst_absl is None or min(absls) < worst_absl[0]):
                worst_absl = (min(absls), case)
            goal = f">= {floor_goal:g}" + (f"; >= {absl_goal:g}" if absl_goal else "")
            if floors:
                ok = min(floors) >= floor_goal
                if absl_goal and absls:
                    ok = ok and min(absls) >= absl_goal
                goal += f": {met(ok)}"

            def side(key):
                return f"{turns[key]:.2f}" if key in turns else "-"
            row = (f"| {REAL_TEXTS.get(text, text)} | {REAL_CALLS.get(call, call)}"
                   f"{f' ({calls:,.0f})' if calls > 1 else ''} | "
                   f"{REAL_SETS.get(set_name, set_name)} | {mode} | "
                   f"{num(t['bytes_per_call'])} | {num(t['fields_per_call'])} | "
                   f"{fmt_time(tn)} | {fmt_time(fn)} | {fmt_time(an)} | "
                   f"{ratio(fn, tn) if t is not turns else '-'} | "
                   f"{ratio(an, tn) if t is not turns else '-'} | "
                   f"{side('floor_over_tessera')} | {side('absl_over_tessera')} | "
                   f"{goal} |")
            if kernels:
                row += f" {t.get('label', '') or '-'} |"
            out.append(row)
    out.append("")
    if worst_floor:
        out.append(f"Lowest tessera / floor: {worst_floor[0]:.2f} "
                   f"(`{worst_floor[1]}`)." +
                   (f" Lowest absl / tessera: {worst_absl[0]:.2f} "
                    f"(`{worst_absl[1]}`)." if worst_absl else ""))
        out.append("")


REAL_ORDER = {}
for _i, _n in enumerate([
        "tokenize_real/words/whole/nl", "tokenize_real/words/per_word/space",
        "tokenize_real/words/per_word/word6", "tokenize_real/prose/whole/prose12",
        "tokenize_real/prose/per_line/prose12",
        "tokenize_real/prose/per_word_1byte/space",
        "tokenize_real/pci_ids/whole/tab_nl", "tokenize_real/pci_ids/per_line/tab",
        "tokenize_real/dpkg_status/whole/nl",
        "tokenize_real/dpkg_status/per_line/colon",
        "tokenize_real/dpkg_log/whole/nl", "tokenize_real/dpkg_log/whole/space_nl",
        "tokenize_real/dpkg_log/per_line/space"]):
    REAL_ORDER[_n] = (_i, _n)


def tokenize_table(m, out):
    out.append("### tokenize (delimiters `,;`, into `std::vector<std::string>`)\n")
    out.append("| Case | tessera | absl::StrSplit | boost::split | absl / tessera | boost / tessera | Target (absl / tessera >= 1.5) |")
    out.append("|---|---|---|---|---|---|---|")
    for text, label in (("line_20_fields", "20-field line"),
                        ("text_200k_fields", "200,000-field text")):
        for mode in ("keep", "trim"):
            base = f"tokenize/{text}/{mode}/"
            t, a, b = (m.get(base + x) for x in ("tessera", "absl", "boost"))
            if not t:
                continue
            size = t.get("text_bytes")
            head = f"{label} ({size / 1e6:.1f} MB)" if size and size > 1e5 else \
                f"{label} ({size:.0f} bytes)" if size else label
            an, bn = (x["ns"] if x else None for x in (a, b))
            goal = met(an / t["ns"] >= 1.5) if an else "-"
            out.append(f"| {head}, {'trim' if mode == 'trim' else 'keep empty'} | "
                       f"{fmt_time(t['ns'])} | {fmt_time(an)} | {fmt_time(bn)} | "
                       f"{ratio(an, t['ns'])} | {ratio(bn, t['ns'])} | {goal} |")
    out.append("")


SHAPES = [("short_0_12", "fields of 0-12 bytes", 0.9, 1.5),
          ("fields_64", "fields of 48-80 bytes", 0.8, 1.1),
          ("lines_2k_4k", "lines of 2-4 KiB", 0.75, 1.0),
          ("changing", "changing density", None, None)]
SET_SIZES = ["1", "2", "4", "6", "16", "64", "64s"]


def tokenize_shape_table(m, out, dat_path):
    out.append("### tokenize by shape of text (about 1 MiB each, empty fields kept)\n")
    out.append("Sets: 1 = `\\n`, 2 = `,;`, 4 = `,;|\\t`, 6 = space, tab and `,;|:`, "
               "16 = the bytes 0x20-0x2F, 64 = NUL and 0x80-0xBE, 64s = 64 bytes "
               "scattered over every row of the byte table (a fixed shuffle). The floor is the "
               "same vector built from boundaries found beforehand, reserved exactly, "
               "by `emplace_back(pointer, length)`. Ratios are time / tessera time "
               "(tessera / floor speed in the floor column); the target column gives "
               "floor and absl targets. The side-by-side columns time tessera, the "
               "floor and absl in turns, one call each on the same text within one "
               "case (`tokenize_shape_turns/...`; boost, whose calls of milliseconds "
               "slow the calls after them, only alone); the target is judged on the "
               "worse of the two measurements.\n")
    out.append("| Shape | Set | tessera | floor | absl | boost | floor / tessera | "
               "absl / tessera | boost / tessera | side by side: floor / tessera | "
               "absl / tessera | GB/s | Target (floor; absl) |")
    out.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    rows = []
    for shape, label, floor_goal, absl_goal in SHAPES:
        for size in SET_SIZES:
            base = f"tokenize_shape/{shape}/set{size}/"
            t, f, a, b = (m.get(base + x) for x in ("tessera", "floor", "absl", "boost"))
            turns = m.get(f"tokenize_shape_turns/{shape}/set{size}", {})
            if not t and not turns:
                continue
            if t:
                tn, fn, an, bn = (x["ns"] if x else None for x in (t, f, a, b))
                gbs = t["bytes_per_second"] / 1e9
            else:
                # Only the side-by-side run: its times stand in the columns.
                tn, fn, an, bn = (turns.get(x + "_ns")
                                  for x in ("tessera", "floor", "absl", "boost"))
                gbs = turns["text_bytes"] / tn if tn else None
            floors = [r for r in (fn / tn if fn and t else None,
                                  turns.get("floor_over_tessera")) if r]
            absls = [r for r in (an / tn if an and t else None,
                                 turns.get("absl_over_tessera")) if r]
            goal = "-"
            if floor_goal and floors and absls:
                ok = min(floors) >= floor_goal and min(absls) >= absl_goal
                goal = f">= {floor_goal:g}; >= {absl_goal:g}: {met(ok)}"

            def alone(x):
                return ratio(x, tn) if t else "-"

            def side(key):
                return f"{turns[key]:.2f}" if key in turns else "-"
            out.append(f"| {label} | {size} | {fmt_time(tn)} | {fmt_time(fn)} | "
                       f"{fmt_time(an)} | {fmt_time(bn)} | {alone(fn)} | "
                       f"{alone(an)} | {alone(bn)} | {side('floor_over_tessera')} | "
                       f"{side('absl_over_tessera')} | "
                       f"{f'{gbs:.2f}' if gbs else '-'} | {goal} |")
        if shape != "changing":
            mean = None
            cols = []
            for size in SET_SIZES:
                base = f"tokenize_shape/{shape}/set{size}/"
                for impl in ("tessera", "floor", "absl"):
                    x = m.get(base + impl)
                    if x and mean is None:
                        mean = x["text_bytes"] / x["fields"]
                    cols.append(f"{x['bytes_per_second'] / 1e9:.4f}" if x else "?")
            if mean:
                rows.append(f"{mean:.2f} " + " ".join(cols))
    out.append("")
    mem = [(n, m.get(f"tokenize_memory/{n}")) for n in
           ("dense_head_long_field", "dense_head_delimiter_run_trim",
            "long_field_dense_tail")]
    if any(x for _, x in mem):
        out.append("### tokenize memory on texts of changing density\n")
        out.append("Texts of 16 MiB of one field or of delimiters after or before "
                   "dense `a,` fields; the result's vector as returned.\n")
        out.append("| Text | fields | capacity | vector bytes | capacity <= 2 x fields + 64 |")
        out.append("|---|---|---|---|---|")
        for name, x in mem:
            if not x:
                continue
            out.append(f"| {name} | {x['fields']:.0f} | {x['capacity']:.0f} | "
                       f"{x['vector_bytes']:.0f} | "
                       f"{met(x['capacity'] <= 2 * x['fields'] + 64)} |")
        out.append("")
    if dat_path and not rows:
        # No shape case ran: no plot data, rather than an old run's.
        if os.path.exists(dat_path):
            os.remove(dat_path)
    elif dat_path:
        with open(dat_path, "w") as f:
            cols = [f"set{s}/{i}" for s in SET_SIZES for i in ("tessera", "floor", "absl")]
            f.write("# mean_field_bytes " + " ".join(cols) + "\n")
            f.write("\n".join(rows) + "\n")


def fileset_table(m, out):
    out.append("### File sets (one `read_dir` of a directory of 100,000 entries)\n")
    out.append("| Case | tessera | std::filesystem | readdir loop | std::filesystem / tessera | loop / tessera | Target (> 1; >= 0.91) |")
    out.append("|---|---|---|---|---|---|---|")
    for case, label in (("prefix_10pct", "prefix matching 10%"),
                        ("empty_prefix", "empty prefix (all)")):
        base = f"fileset/{case}/"
        t, f, r = (m.get(base + x) for x in ("tessera", "std_filesystem", "readdir_loop"))
        if not t:
            continue
        fn, rn = (x["ns"] if x else None for x in (f, r))
        goal = "-"
        if fn and rn:
            goal = met(fn / t["ns"] > 1 and rn / t["ns"] >= 1 / 1.1)
        out.append(f"| {label} | {fmt_time(t['ns'])} | {fmt_time(fn)} | {fmt_time(rn)} | "
                   f"{ratio(fn, t['ns'])} | {ratio(rn, t['ns'])} | {goal} |")
    out.append("")


def hash_tables(m, out, dat_path):
    funcs = ["hashlittle", "hashlittle2", "hashbig"]
    out.append("### lookup3 hashes (time per call at offset 0; bytes per core cycle)\n")
    out.append(f"The mixing chain limits long keys to 12 bytes per 13 cycles "
               f"({HASH_LIMIT:.3f} bytes/cycle). Offset columns: the slowest of "
               f"offsets 1-3 relative to offset 0 (target <= 1.05), timed side by "
               f"side in one run that takes turns of a few microseconds between "
               f"the offsets (hash_offsets/*). XXH32 and "
               f"XXH3_64bits are other functions, shown for scale.\n")
    head = "| Size |"
    rule = "|---|"
    for f in funcs:
        head += f" {f} | B/cycle | offsets |"
        rule += "---|---|---|"
    head += " hashword | B/cycle | XXH32 | XXH3_64bits |"
    rule += "---|---|---|---|"
    out.append(head)
    out.append(rule)
    rows = []
    worst_offset, worst_limit = 0.0, 1e9
    worst_offset_case = worst_limit_case = None
    for size in HASH_SIZES:
        row = f"| {size if size < 4096 else str(size // 1024) + ' KiB'} |"
        dat = [str(size)]
        for f in funcs:
            at = [m.get(f"hash/{f}/{size}/{off}") for off in range(4)]
            if not at[0]:
                row += " - | - | - |"
                dat += ["?"] * 4
                continue
            paired = m.get(f"hash_offsets/{f}/{size}")
            if paired:
                slow = max(paired[f"offset{k}"] for k in (1, 2, 3))
            else:
                slow = max(x["ns"] for x in at[1:] if x) / at[0]["ns"]
            if slow > worst_offset:
                worst_offset, worst_offset_case = slow, f"hash/{f}/{size}/"
            bpc = at[0]["bytes_per_cycle"]
            if size >= 4096:
                for off, x in enumerate(at):
                    if x and x["bytes_per_cycle"] < worst_limit:
                        worst_limit = x["bytes_per_cycle"]
                        worst_limit_case = f"hash/{f}/{size}/{off}"
            row += f" {fmt_time(at[0]['ns'])} | {bpc:.3f} | {slow:.3f} |"
            dat += [f"{x['bytes_per_cycle']:.4f}" if x else "?" for x in at]
        for f in ("hashword", "XXH32", "XXH3_64bits"):
            x = m.get(f"hash/{f}/{size}/0")
            if f == "hashword":
                row += (f" {fmt_time(x['ns'])} | {x['bytes_per_cycle']:.3f} |" if x
                        else " - | - |")
            else:
                row += f" {fmt_time(x['ns']) if x else '-'} |"
            dat.append(f"{x['bytes_per_cycle']:.4f}" if x else "?")
        out.append(row)
        rows.append(" ".join(dat))
    out.append("")
    out.append(f"Slowest offset 1-3 against offset 0, any size: {worst_offset:.3f} "
               f"(target <= 1.05: {met(worst_offset <= 1.05)}). Lowest throughput at "
               f"4 KiB and above, any function and offset: {worst_limit:.3f} bytes/cycle, "
               f"{worst_limit / HASH_LIMIT:.1%} of the chain's limit "
               f"(target >= 95%: {met(worst_limit >= 0.95 * HASH_LIMIT)}).")
    if worst_offset_case:
        spread = max(CV.get(worst_offset_case + str(o), 0) for o in range(4))
        out.append(f"The slowest offset ratio is at `{worst_offset_case}*`, whose "
                   f"repetitions spread by up to {spread:.1%} (coefficient of "
                   f"variation); the slowest long-key case is `{worst_limit_case}`, "
                   f"spread {CV.get(worst_limit_case, 0):.1%}. Where the spread "
                   f"exceeds the 5% tolerance the run cannot tell the offsets apart.")
    out.append("")
    with open(dat_path, "w") as f:
        cols = [f"{fn}/{off}" for fn in funcs for off in range(4)]
        cols += ["hashword/0", "XXH32/0", "XXH3_64bits/0"]
        f.write("# size " + " ".join(cols) + "\n")
        f.write("\n".join(rows) + "\n")


def replace_sections(md_path, name, section):
    """Puts each section of `section` that holds figures in place of the
    section of the same heading in md_path; a heading md_path lacks goes
    before its first section whose heading begins with `### name`. Sections
    without figures (their cases were not in the run) leave md_path's as they
    are."""
    parts = []
    for line in section:
        if line.startswith("### "):
            parts.append([])
        if parts:
            parts[-1].append(line)
    parts = [p for p in parts if sum(l.startswith("|") for l in p) > 2]
    with open(md_path) as f:
        lines = f.read().split("\n")

    def ends(start):
        end = start + 1
        while end < len(lines) and not lines[end].startswith(("### ", "## ")):
            end += 1
        return end
    for part in parts:
        # A heading's words before its first parenthesis name the section;
        # what follows (counts of the run's data) may change between runs.
        title = part[0].split("\n")[0].split(" (")[0]
        at = next((i for i, l in enumerate(lines)
                   if l.startswith("### ") and l.split(" (")[0] == title), None)
        if at is not None:
            lines[at:ends(at)] = part
            continue
        at = next((i for i, l in enumerate(lines)
                   if l.startswith("### " + name)), None)
        if at is None:
            at = next((i for i, l in enumerate(lines) if l.startswith(NOTES)),
                      len(lines))
        lines[at:at] = part
    with open(md_path, "w") as f:
        f.write("\n".join(lines))


def main():
    args = [a for a in sys.argv[1:] if a != "--only"]
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
    if only:
        args.remove(only)
    src, md_path, dat_path = args[:3]
    tok_dat = args[3] if len(args) > 3 else None
    ctx, m, errors = load(src)
    if only == "tokenize":
        section = []
        tokenize_real_table(m, section)
        tokenize_table(m, section)
        tokenize_shape_table(m, section, tok_dat)
        replace_sections(md_path, "tokenize", section)
        return
    if only == "vlong":
        hz = ctx.get("hz")
        section = []
        vlong_table(m, section, hz)
        replace_sections(md_path, "vlong", section)
        return
    out = ["# tessera benchmark results", ""]
    out.append(f"Machine: {ctx.get('cpu_model', '?')}, {ctx.get('num_cpus', '?')} CPUs; "
               f"core clock {ctx.get('core_clock', '?').split(' (')[0]} measured by a "
               f"dependent-add chain (one add per cycle), TSC "
               f"{ctx.get('tsc_clock', '?').split(' (')[0]}. Built with the `bench` "
               f"preset (Release); {ctx.get('date', '')}.")
    out.append("Medians of repetitions, real time. Ratios are peer time / tessera "
               "time: above 1, tessera is faster.\n")
    hz = ctx.get("hz")
    if not hz and ctx.get("core_clock"):
        hz = float(ctx["core_clock"].split()[0]) * 1e9
    vlong_table(m, out, hz)
    hash_tables(m, out, dat_path)
    tokenize_real_table(m, out)
    tokenize_table(m, out)
    tokenize_shape_table(m, out, tok_dat)
    fileset_table(m, out)
    if errors:
        out.append("### Cases that did not run\n")
        for name, msg in sorted(errors.items()):
            out.append(f"- `{name}`: {msg}")
        out.append("")
    out.extend(kept_notes(md_path))
    with open(md_path, "w") as f:
        f.write("\n".join(out))


def kept_notes(md_path):
    """The hand-written part of an earlier RESULTS.md, from its NOTES heading
    on, which a new run keeps below the new tables."""
    try:
        with open(md_path) as f:
            lines = f.read().split("\n")
    except FileNotFoundError:
        return []
    for k, line in enumerate(lines):
        if line.startswith(NOTES):
            return lines[k:]
    return []


if __name__ == "__main__":
    main()
