#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

"""The `tessera` command run as a user runs it: on real files, through pipes
and in a terminal, its output checked against the library's values (the
oracle program, which hashes in memory) and against plain models of the
formats (models.py).

  TESSERA_TOOL=path/to/tessera TESSERA_TOOL_ORACLE=path/to/oracle \\
    python3 test_tool.py [CommandTest|LargeFileTest|TerminalTest]

TerminalTest needs tmux; without it the run says so and exits 77 (skipped).
"""
import json
import re
import os
import random
import shutil
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import models  # noqa: E402

TOOL = os.environ.get("TESSERA_TOOL", "tessera")
ORACLE = os.environ.get("TESSERA_TOOL_ORACLE", "")
# The command that runs a program of another architecture (qemu-aarch64 -L
# ...), empty on the build machine.
EMULATOR = shlex.split(os.environ.get("TESSERA_TOOL_EMULATOR", ""))
# The command line of the tool, as typed into a shell.
TOOL_LINE = " ".join(shlex.quote(w) for w in EMULATOR + [TOOL])
ALGORITHMS = ["hashlittle", "hashlittle2", "hashbig", "hashword"]
WORDS = "/usr/share/dict/words"


def run(*args, data=None, cwd=None):
    return subprocess.run([*EMULATOR, TOOL, *args], input=data,
                          capture_output=True,
                          cwd=cwd, timeout=600)


def oracle(*args):
    out = subprocess.run([*EMULATOR, ORACLE, *args], capture_output=True,
                         check=True,
                         timeout=600)
    return out.stdout.decode().strip()


def real_files():
    """Real files of every kind the command meets, by what they are."""
    files = {"copyright": os.path.join(os.path.dirname(__file__), "..", "..",
                                       "cmake", "debian", "copyright"),
             "elf": TOOL if os.path.isabs(TOOL) else shutil.which(TOOL)}
    if os.path.exists(WORDS):
        files["words"] = WORDS
    return files


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessera-tool-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name, data=None):
        p = os.path.join(self.dir, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def assertNoCrash(self, result):
        self.assertGreaterEqual(result.returncode, 0,
                                "killed by signal %d" % -result.returncode)
        self.assertIn(result.returncode, (0, 1, 2), result.stderr)


class CommandTest(Scratch):
    # ---- hash of files

    def test_hashes_of_real_files_match_library_and_model(self):
        files = real_files()
        files["empty"] = self.path("empty", b"")
        for kind, name in sorted(files.items()):
            with open(name, "rb") as f:
                data = f.read()
            for algorithm in ALGORITHMS:
                if algorithm == "hashword" and len(data) % 4:
                    continue
                for seed in ("0", "0x9e3779b9"):
                    with self.subTest(kind=kind, algorithm=algorithm,
                                      seed=seed):
                        r = run("hash", "-a", algorithm, "-s", seed, name)
                        self.assertEqual(r.returncode, 0, r.stderr)
                        want = oracle("file", algorithm, seed, name)
                        self.assertEqual(r.stdout.decode(),
                                         "%s  %s\n" % (want, name))
                        if len(data) < 2 << 20:
                            self.assertEqual(
                                want, models.tool_hash(algorithm, data,
                                                       int(seed, 0)))

    def test_spec_values_and_both_seeds_of_hashlittle2(self):
        cases = [  # (algorithm, key, seeds, printed hash)
            ("hashlittle", b"", [], "deadbeef"),
            ("hashlittle", b"abc", ["-s", "1"], "f9f08e9e"),
            ("hashbig", b"abcdefghijklm", [], "5699f99f"),
            ("hashlittle2", b"abc", [], "0e3976313c03be9e"),
            ("hashlittle2", b"abc", ["--seed2", "1"], "7f0b6e21f394bcfa"),
            ("hashlittle2", b"abc", ["-s", "1"], "f9f08e9e1cefbed1"),
            ("hashword", bytes([1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0]), [],
             "a46158f5"),
        ]
        for algorithm, key, seeds, want in cases:
            with self.subTest(algorithm=algorithm, key=key, seeds=seeds):
                r = run("hash", "-a", algorithm, *seeds, data=key)
                self.assertEqual(r.stdout.decode(), want + "  -\n")
                r = run("hash", "--tag", "-a", algorithm, *seeds, "-",
                        data=key)
                self.assertEqual(r.stdout.decode(),
                                 "%s (-) = %s\n" % (algorithm, want))

    def test_pipe_and_file_give_the_same_hash(self):
        data = random.Random(7).randbytes(3 << 20)  # longer than one read
        name = self.path("random.bin", data)
        piped = run("hash", data=data).stdout.split()[0]
        mapped = run("hash", name).stdout.split()[0]
        self.assertEqual(piped, mapped)
        self.assertEqual(piped.decode(), oracle("file", "hashlittle", "0",
                                                name))

    def test_hash_errors_name_file_and_cause(self):
        odd = self.path("odd", b"abcde")
        cases = [  # (arguments, exit status, words the message holds)
            (["hash", "-a", "hashword", odd], 1, [odd, "32-bit words"]),
            (["hash", self.path("missing")], 1,
             [self.path("missing"), "No such file or directory"]),
            (["hash", self.dir], 1, [self.dir, "Is a directory"]),
            (["hash", "-a", "md5", odd], 2, ["md5", "algorithm"]),
            (["hash", "-s", "4294967296", odd], 2, ["4294967296", "seed"]),
            (["hash", "--seed2", "1", odd], 2, ["hashlittle2"]),
            (["hash", "-k", "--buckets", "0"], 2, ["bucket"]),
        ]
        for args, status, words in cases:
            with self.subTest(args=args):
                r = run(*args, data=b"")
                self.assertEqual(r.returncode, status, r.stderr)
                for word in words:
                    self.assertIn(word.encode(), r.stderr)

    def test_hash_goes_on_after_a_file_it_cannot_read(self):
        good = self.path("good", b"abc")
        r = run("hash", self.path("missing"), good)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode(), "0e397631  %s\n" % good)

    # ---- keys

    def test_keys_match_model_per_line(self):
        text = b"abc\n\nabcdefghijklm\nlast-without-newline"
        keys = text.split(b"\n")
        for algorithm in ("hashlittle", "hashlittle2", "hashbig"):
            with self.subTest(algorithm=algorithm):
                r = run("hash", "-k", "-a", algorithm, "-s", "5", data=text)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(
                    r.stdout.decode().split("\n")[:-1],
                    [models.tool_hash(algorithm, k, 5) for k in keys])

    def test_keys_of_word_list_through_pipe_and_file(self):
        if not os.path.exists(WORDS):
            self.skipTest("no word list (Debian package wamerican)")
        with open(WORDS, "rb") as f:
            text = f.read()
        keys = text.split(b"\n")[:-1]
        want = ["%08x" % models.hashlittle(k) for k in keys]
        for args, data in (([WORDS], None), ([], text)):
            r = run("hash", "-k", *args, data=data)
            self.assertEqual(r.stdout.decode().split("\n")[:-1], want)
        r = run("hash", "-k", "--buckets", "1000", WORDS)
        self.assertEqual(r.stdout.decode().split("\n")[:-1],
                         [str(int(h, 16) % 1000) for h in want])

    def test_keys_longer_than_a_read_through_a_pipe(self):
        keys = [bytes([65 + i]) * (i * 200003 % (3 << 20)) for i in range(8)]
        r = run("hash", "-k", data=b"\n".join(keys) + b"\n")
        self.assertEqual(r.stdout.decode().split("\n")[:-1],
                         ["%08x" % models.hashlittle(k) for k in keys])

    def test_hashword_keys_report_the_line(self):
        r = run("hash", "-k", "-a", "hashword", data=b"abcd\nabc\n")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode(),
                         models.tool_hash("hashword", b"abcd") + "\n")
        self.assertIn(b"standard input:2", r.stderr)

    # ---- check

    def write_list(self, lines):
        return self.path("SUMS", "".join(l + "\n" for l in lines).encode())

    def test_check_list_mixing_ok_failed_missing_and_malformed(self):
        good = self.path("good", b"abc")
        bad = self.path("bad", b"abd")
        missing = self.path("missing")
        sums = self.write_list([
            "0e397631  " + good,
            "0e397631  " + bad,
            "not a hash line",
            "0e397631  " + missing,
            "hashbig (%s) = b94b42a0" % good,
            "0e39763  " + good,
        ])
        r = run("hash", "-c", sums)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode().splitlines(), [
            good + ": OK",
            bad + ": FAILED",
            missing + ": FAILED open or read",
            good + ": OK",
        ])
        err = r.stderr.decode()
        self.assertIn(missing + ": No such file or directory", err)
        self.assertIn("2 lines are improperly formatted in %s (lines 3, 6)"
                      % sums, err)
        self.assertIn("1 listed file could not be read", err)
        self.assertIn("1 computed hash did NOT match", err)

    def test_check_options_and_exit_statuses(self):
        good = self.path("good", b"abc")
        bad = self.path("bad", b"abd")
        missing = self.path("missing")
        ok_line, bad_line = "0e397631  " + good, "0e397631  " + bad
        cases = [  # (lines, options, status, stdout lines, stderr holds)
            ([ok_line], [], 0, [good + ": OK"], None),
            ([ok_line], ["--quiet"], 0, [], None),
            ([ok_line, bad_line], ["--quiet"], 1, [bad + ": FAILED"], None),
            ([ok_line, bad_line], ["--status"], 1, [], ""),
            ([ok_line, "junk"], [], 0, [good + ": OK"], "line 2"),
            ([ok_line, "junk"], ["--strict"], 1, [good + ": OK"], "line 2"),
            ([ok_line, "junk"], ["-w"], 0, [good + ": OK"],
             "SUMS:2: improperly formatted"),
            (["0e397631  " + missing, ok_line], ["--ignore-missing"], 0,
             [good + ": OK"], None),
            (["0e397631  " + missing], ["--ignore-missing"], 1, [],
             "no file was verified"),
            (["junk", ""], [], 1, [], "no properly formatted"),
        ]
        for lines, options, status, out, err in cases:
            with self.subTest(lines=lines, options=options):
                r = run("hash", "-c", *options, self.write_list(lines))
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines(), out)
                if err == "":
                    self.assertEqual(r.stderr, b"")
                elif err is not None:
                    self.assertIn(err, r.stderr.decode())

    def test_check_reads_what_hash_writes_for_any_name(self):
        names = ["plain", "with space", "back\\slash", "new\nline",
                 "(paren) = x"]
        paths = [self.path(n, n.encode() * 3) for n in names]
        for algorithm in ALGORITHMS:
            for tag in ([], ["--tag"]):
                with self.subTest(algorithm=algorithm, tag=tag):
                    made = run("hash", "-a", algorithm, "-s", "3", *tag,
                               *[p for p in paths if os.path.getsize(p) % 4
                                 == 0 or algorithm != "hashword"])
                    self.assertEqual(made.returncode, 0, made.stderr)
                    sums = self.path("SUMS", made.stdout)
                    r = run("hash", "-c", "-a", algorithm, "-s", "3", sums)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertNotIn(b"FAILED", r.stdout)

    # ---- vlong

    VALUES = [0, 1, -1, 127, 128, -112, -113, 255, 256, -256, -257, 65535,
              65536, -65537, 2**31, -2**31, 2**56, 2**63 - 1, -2**63]

    def test_encode_matches_model_and_decode_gives_values_back(self):
        rng = random.Random(3)
        values = self.VALUES + [rng.randrange(-2**63, 2**63)
                                for _ in range(2000)]
        text = " \t".join(map(str, values)).encode() + b"\n"
        r = run("vlong", "encode", data=text)
        self.assertEqual(r.returncode, 0, r.stderr)
        want = b"".join(models.vlong_encode(v) for v in values)
        self.assertEqual(r.stdout, want)
        r = run("vlong", "decode", data=want)
        self.assertEqual(r.stdout.decode(),
                         "".join("%d\n" % v for v in values))

    def test_worked_encodings(self):
        cases = {"127": "7f", "128": "8f80", "-112": "90", "-113": "8770",
                 "65536": "8d010000", "-257": "860100",
                 "9223372036854775807": "887fffffffffffffff",
                 "-9223372036854775808": "807fffffffffffffff",
                 "+5": "05"}
        for text, hexed in cases.items():
            with self.subTest(text=text):
                r = run("vlong", "encode", data=text.encode())
                self.assertEqual(r.stdout.hex(), hexed)

    def test_encode_across_reads_and_files(self):
        values = list(range(-300000, 300000, 7))
        text = "\n".join(map(str, values)).encode()  # no final line end
        half = len(values) // 2
        first = self.path("first", "\n".join(
            map(str, values[:half])).encode() + b"\n")
        second = self.path("second", "\n".join(
            map(str, values[half:])).encode())
        want = b"".join(models.vlong_encode(v) for v in values)
        self.assertEqual(run("vlong", "encode", data=text).stdout, want)
        self.assertEqual(run("vlong", "encode", first, second).stdout, want)

    def test_encode_errors_give_name_line_and_column(self):
        cases = [  # (text, message after the name)
            (b"1 2\n3 x4\n", ":2:3: 'x4' is not a decimal integer"),
            (b"1\n\n  9223372036854775808",
             ":3:3: '9223372036854775808' is outside the signed 64-bit "
             "range"),
            (b"-9223372036854775809", ":1:1: '-9223372036854775809' is "
             "outside"),
            (b"12-3", ":1:1: '12-3' is not"),
            (b"0x10", ":1:1: '0x10' is not"),
            (b"1.5", ":1:1: '1.5' is not"),
            (b"--1", ":1:1: '--1' is not"),
            (b"+-1", ":1:1: '+-1' is not"),
            (b"\xff\x00", ":1:1: '\\xff\\x00' is not"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                name = self.path("in.txt", text)
                r = run("vlong", "encode", name)
                self.assertEqual(r.returncode, 1)
                self.assertIn((name + message).encode(), r.stderr)
        r = run("vlong", "encode", data=b"5 6 bad")
        self.assertEqual(r.stdout, b"\x05\x06")
        self.assertIn(b"standard input:1:5:", r.stderr)

    def test_output_file_is_atomic(self):
        out = self.path("out.vl")
        r = run("vlong", "encode", "-o", out, data=b"1 2 300")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("01028e012c"))
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode),
                         0o666 & ~self.umask())
        # A run that fails leaves the earlier file and no temporary one,
        # whether the bad token comes at once or after many values.
        for text in (b"7 x", b"1 " * 100000 + b"oops"):
            r = run("vlong", "encode", "-o", out, data=text)
            self.assertEqual(r.returncode, 1)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), bytes.fromhex("01028e012c"))
            self.assertEqual(sorted(os.listdir(self.dir)), ["out.vl"])
        fresh = self.path("fresh.vl")
        r = run("vlong", "encode", "-o", fresh, data=b"1 x")
        self.assertFalse(os.path.exists(fresh))
        r = run("vlong", "encode", "-o", self.path("no/such/dir.vl"),
                data=b"1")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"no/such/dir.vl: No such file or directory",
                      r.stderr)

    def test_interrupted_encode_leaves_no_file(self):
        out = self.path("out.vl")
        p = subprocess.Popen([*EMULATOR, TOOL, "vlong", "encode", "-o", out],
                             stdin=subprocess.PIPE)
        p.stdin.write(b"1 2 3 " * 50000)
        p.stdin.flush()
        time.sleep(0.3)
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=10)
        p.stdin.close()
        self.assertEqual(p.returncode, -signal.SIGTERM)
        self.assertEqual(os.listdir(self.dir), [])

    def test_output_to_a_pipe_is_written_in_place(self):
        # Renaming a temporary file over it would replace the pipe itself.
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        got = []

        def read_all():
            with open(fifo, "rb") as f:
                got.append(f.read())
        reader = threading.Thread(target=read_all)
        reader.start()
        r = run("vlong", "encode", "-o", fifo, data=b"1 128")
        reader.join(timeout=20)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(got, [bytes.fromhex("018f80")])
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(os.listdir(self.dir), ["fifo"])

    @staticmethod
    def umask():
        mask = os.umask(0)
        os.umask(mask)
        return mask

    def test_decode_cut_short_prints_values_before_and_offset(self):
        stream = models.vlong_encode(5) + models.vlong_encode(-70000) + \
            bytes([0x8C, 0x01, 0x02])
        name = self.path("cut.vl", stream)
        for args, data, shown in (([name], None, name),
                                  ([], stream, "standard input")):
            r = run("vlong", "decode", *args, data=data)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, b"5\n-70000\n")
            self.assertIn(("%s: value cut short at byte offset 5 (header "
                           "0x8c needs 4 more bytes, 2 left)" % shown)
                          .encode(), r.stderr)

    def test_dump_lists_offsets_bytes_and_values(self):
        stream = b"".join(models.vlong_encode(v) for v in (1, 128, -2**63))
        r = run("vlong", "dump", data=stream)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual([l.split() for l in lines], [
            ["0", "01", "1"], ["1", "8f", "80", "128"],
            ["3"] + "80 7f ff ff ff ff ff ff ff".split() +
            ["-9223372036854775808"]])
        # The value starts in the same column on every line.
        self.assertEqual(len({l.rfind(" ") for l in lines}), 1)

    def test_decode_of_real_files_matches_model(self):
        for kind, name in sorted(real_files().items()):
            with open(name, "rb") as f:
                data = f.read()[: 1 << 20]
            values, cut = models.vlong_decode(data)
            with self.subTest(kind=kind):
                r = run("vlong", "decode", data=data)
                self.assertEqual(r.stdout.decode(),
                                 "".join("%d\n" % v for v in values))
                self.assertEqual(r.returncode, 0 if cut is None else 1)

    def test_binary_output_is_refused_only_on_a_terminal(self):
        # Here standard output is a pipe; see TerminalTest for the refusal.
        r = run("vlong", "encode", "-f", data=b"1")
        self.assertEqual(r.stdout, b"\x01")

    # ---- split

    def test_split_matches_tokenize_model(self):
        text = b"a,b,,c\n,a,\n\n,,\na;b,c\nabc\na b"
        cases = [  # (options, delimiters, trim, subst)
            (["-d", ","], b",", False, b""),
            (["-d", ",", "-s", "S"], b",", False, b"S"),
            (["-d", ",", "--trim"], b",", True, b""),
            (["-d", ",;"], b",;", False, b""),
            (["-d", "\\x2c"], b",", False, b""),
        ]
        for options, delims, trim, subst in cases:
            with self.subTest(options=options):
                r = run("split", "--json", *options, data=text)
                self.assertEqual(r.returncode, 0, r.stderr)
                got = [[f.encode("latin-1") for f in json.loads(l)]
                       for l in r.stdout.decode().splitlines()]
                want = [models.tokenize(line, delims, trim, subst)
                        if line else [] for line in text.split(b"\n")]
                self.assertEqual(got, want)
                r = run("split", *options, data=text)
                self.assertEqual(r.stdout.split(b"\n")[:-1],
                                 [b"\t".join(f) for f in want])

    def test_split_json_is_exact_for_any_bytes(self):
        data = bytes(range(256)) * 4
        r = run("split", "--whole", "--json", "-d", "\\0\\n", data=data)
        self.assertEqual(r.returncode, 0, r.stderr)
        fields = [f.encode("latin-1") for f in json.loads(r.stdout)]
        self.assertEqual(fields, models.tokenize(data, b"\0\n"))

    def test_split_whole_word_list(self):
        if not os.path.exists(WORDS):
            self.skipTest("no word list (Debian package wamerican)")
        with open(WORDS, "rb") as f:
            text = f.read()
        r = run("split", "--whole", "--trim", "-d", "\\n", WORDS)
        self.assertEqual(r.stdout, text)

    def test_split_usage_errors(self):
        for args in (["split"], ["split", "-d", ""], ["split", "-d", "\\q"],
                     ["split", "-d", ",", "--trim", "-s", "x"]):
            with self.subTest(args=args):
                r = run(*args, data=b"a")
                self.assertEqual(r.returncode, 2)
                self.assertNotEqual(r.stderr, b"")

    # ---- ls

    def test_ls_lists_the_prefix_and_reports_failures(self):
        for name in ("data.1", "data.2", "index", ".data"):
            self.path(name, b"")
        os.mkdir(self.path("data.d"))
        cases = [(["data"], {"data.1", "data.2", "data.d"}),
                 ([], {"data.1", "data.2", "data.d", "index", ".data"}),
                 ([".d"], {".data"}), (["zzzzzzzz"], set())]
        for prefix, want in cases:
            with self.subTest(prefix=prefix):
                r = run("ls", self.dir, *prefix)
                self.assertEqual(r.returncode, 0, r.stderr)
                names = r.stdout.decode().split("\n")[:-1]
                self.assertEqual(sorted(names), sorted(want))
        r = run("ls", "-z", self.dir, "index")
        self.assertEqual(r.stdout, b"index\0")
        for target, cause in ((self.path("missing"), "No such file"),
                              (self.path("index"), "Not a directory")):
            r = run("ls", target)
            self.assertEqual(r.returncode, 1)
            self.assertIn(("%s: %s" % (target, cause)).encode(), r.stderr)

    # ---- the command as a whole

    def test_standard_input_from_a_file_starts_where_it_stands(self):
        name = self.path("two-lines", b"skip me\nabc")
        r = subprocess.run("{ read -r first; %s hash; } < %s"
                           % (TOOL_LINE, shlex.quote(name)), shell=True,
                           capture_output=True)
        self.assertEqual(r.stdout, b"0e397631  -\n")
        with open(name, "rb") as f:
            r = subprocess.run([*EMULATOR, TOOL, "hash"], stdin=f,
                               capture_output=True)
        self.assertEqual(r.stdout.decode(), models.tool_hash(
            "hashlittle", b"skip me\nabc") + "  -\n")

    def test_a_full_output_is_a_failure(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        key = self.path("key", b"abc\n")
        stream = self.path("stream", bytes(100000))
        numbers = self.path("numbers", b"1 2 3\n")
        for args in (["hash", key], ["hash", "-k", key],
                     ["vlong", "decode", stream], ["vlong", "dump", stream],
                     ["vlong", "encode", "-f", numbers], ["split", "-d", "b", key],
                     ["ls", self.dir]):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([*EMULATOR, TOOL, *args], stdout=full,
                                       stderr=subprocess.PIPE)
                self.assertEqual(r.returncode, 1)
                self.assertIn(b"No space left on device", r.stderr)

    def test_help_version_and_usage_errors(self):
        for command in (["hash"], ["vlong"], ["split"], ["ls"], []):
            with self.subTest(command=command):
                r = run(*command, "--help")
                self.assertEqual(r.returncode, 0)
                self.assertTrue(r.stdout.startswith(b"Usage: tessera"))
        r = run("--version")
        self.assertRegex(r.stdout.decode(),
                         r"^tessera \d+\.\d+\.\d+ \(libtessera \d+\.\d+\.\d+\)")
        for args in (["frobnicate"], ["vlong", "squash"], ["hash", "-Z"]):
            r = run(*args)
            self.assertEqual(r.returncode, 2)
            self.assertNotEqual(r.stderr, b"")

    def test_bad_input_never_crashes(self):
        rng = random.Random(11)
        commands = [["vlong", "decode"], ["vlong", "dump"],
                    ["vlong", "encode"], ["hash", "-c"], ["hash", "-k"],
                    ["split", "-d", "\\x80,"], ["hash", "-a", "hashword"]]
        for i in range(40):
            data = rng.randbytes(rng.randrange(0, 5000))
            if i % 3 == 0:  # text-like
                data = bytes(rng.choice(b"0123456789 -+\n\t x") for _ in
                             range(rng.randrange(0, 3000)))
            for command in commands:
                with self.subTest(i=i, command=command):
                    self.assertNoCrash(run(*command, data=data))


class LargeFileTest(Scratch):
    def test_sparse_file_of_4_gib_is_hashed_as_one_key(self):
        size = (4 << 30) + 13  # past 2^32: the length enters mod 2^32
        name = self.path("sparse")
        with open(name, "wb") as f:
            f.truncate(size)
        try:
            r = run("hash", "-q", "-s", "1", name)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode(), "%s  %s\n" % (
                oracle("zeros", "hashlittle", "1", str(size)), name))
        finally:
            # The file's page cache goes with it, not with memory pressure.
            with open(name, "rb") as f:
                os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)


class TerminalTest(Scratch):
    """The command in a real terminal, a tmux pane."""

    def setUp(self):
        super().setUp()
        # A server of its own for each test: a new session on the socket of
        # the last test's server, which kill-server does not wait for, can
        # reach that server as it exits.
        self.session = "tessera-tool-%d-%s" % (os.getpid(),
                                               self._testMethodName)
        subprocess.run(["tmux", "-L", self.session, "new-session", "-d",
                        "-x", "200", "-y", "50", "-s", self.session,
                        "sh"], check=True,
                       env=dict(os.environ, PS1="$ "))
        self.addCleanup(subprocess.run, ["tmux", "-L", self.session,
                                         "kill-server"])

    def type(self, line):
        subprocess.run(["tmux", "-L", self.session, "send-keys", "-t",
                        self.session, line, "Enter"], check=True)

    def screen(self):
        return subprocess.run(["tmux", "-L", self.session, "capture-pane",
                               "-p", "-t", self.session], check=True,
                              capture_output=True, text=True).stdout

    def wait_for(self, pattern, timeout=20):
        """The screen once `pattern` (a regular expression) is on it."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.screen()
            if re.search(pattern, screen):
                return screen
            time.sleep(0.1)
        self.fail("%r never appeared on the screen:\n%s" % (text,
                                                            self.screen()))

    def test_usage_instead_of_waiting(self):
        for command in ("%s", "%s hash", "%s hash -k"):
            with self.subTest(command=command):
                self.type("clear; " + command % TOOL_LINE + "; echo status=$?")
                screen = self.wait_for(r"status=\d")
                self.assertIn("Usage: tessera", screen)
                self.assertIn("status=2", screen)

    def test_binary_output_refused_on_terminal(self):
        self.type("echo 1 2 | %s vlong encode; echo status=$?" % TOOL_LINE)
        screen = self.wait_for(r"status=\d")
        self.assertIn("refusing to write binary output to a terminal",
                      screen)
        self.assertIn("status=1", screen)

    def test_progress_line_shows_and_disappears(self):
        # A check list whose second file is a pipe that the test feeds
        # slowly: the work lasts, and its bytes are counted as they come.
        first = self.path("first", b"x" * (1 << 20))
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        payload = b"y" * (3 << 20)
        sums = self.path("SUMS", ("%s  %s\n%s  %s\n" % (
            models.tool_hash("hashlittle", b"x" * (1 << 20)), first,
            models.tool_hash("hashlittle", payload), fifo)).encode())
        self.type("clear; %s hash -c %s; echo status=$?" % (TOOL_LINE, sums))

        def feed():
            with open(fifo, "wb") as f:
                for i in range(0, len(payload), 1 << 16):
                    f.write(payload[i:i + (1 << 16)])
                    f.flush()
                    time.sleep(0.03)
        writer = threading.Thread(target=feed)
        writer.start()
        screen = self.wait_for(r"B/s")
        writer.join()
        self.assertRegex(screen, r"checking: [\d.]+ [KMG]?i?B / [\d.]+ "
                                 r"[KMG]?i?B \(\d+%\), [\d.]+ [KMG]?i?B/s")
        screen = self.wait_for(r"status=\d")
        self.assertIn(first + ": OK", screen)
        self.assertIn(fifo + ": OK", screen)
        self.assertNotIn("checking:", screen)
        self.assertNotRegex(screen, r"B/s")
        # -q turns it off.
        self.type("clear; %s hash -q -c %s & sleep 1; cat %s/first > %s; "
                  "wait; echo status=$?" % (TOOL_LINE, sums, self.dir, fifo))
        screen = self.wait_for(r"status=\d")
        self.assertNotIn("checking:", screen)


if __name__ == "__main__":
    if "TerminalTest" in sys.argv[1:] and shutil.which("tmux") is None:
        print("tmux is not installed (Debian package tmux): the terminal "
              "tests are skipped")
        sys.exit(77)
    unittest.main(verbosity=1)
