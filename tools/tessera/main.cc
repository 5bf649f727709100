// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// `tessera`: hashes files and keys, encodes, decodes and shows vlong
// streams, splits text and lists file sets, on the library's public
// interface. Each command lives in its own file; this one dispatches.

#include <cstdio>
#include <cstring>
#include <string>

#include "tessera/version.h"
#include "tool.h"

namespace tessera::tool {

// A const array at namespace scope has internal linkage by default; the extern declaration in
// tool.h, included above, is what lets other source files refer to this one. Adjacent literals
// join into one string, so a row split over two literals needs its \n only in the last.
const char kUsageText[] =
    "Usage: tessera COMMAND [OPTION]... [ARGUMENT]...\n"
    "Hash files and keys with lookup3, encode, decode and inspect vlong\n"
    "streams, split text at delimiter bytes, and list directory file sets.\n"
    "\n"
    "Commands:\n"
    "  hash [-a ALGORITHM] [-s SEED] [FILE]...   hash each file's bytes\n"
    "  hash -c [FILE]...                        check hashes listed in files\n"
    "  hash -k [--buckets N] [FILE]...          hash each line as a key\n"
    "  vlong encode [-o OUT] [FILE]...          decimal integers to vlong "
    "bytes\n"
    "  vlong decode [FILE]...                   vlong bytes to decimal "
    "integers\n"
    "  vlong dump [FILE]...                     each value's offset and bytes\n"
    "  split -d DELIMS [--trim] [--subst S] [--whole] [--json] [FILE]...\n"
    "                                           split lines into fields\n"
    "  ls DIR [PREFIX]                          names in DIR beginning PREFIX\n"
    "\n"
    "With no FILE, or when FILE is -, standard input is read.\n"
    "'tessera COMMAND --help' describes a command; see also tessera(1).\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version of tessera and of its library\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed, 2 on a usage error.\n";

}  // namespace tessera::tool

int main(int argc, char **argv) {
  using namespace tessera::tool;
  // A missing command is a usage error, so the help goes to standard error with status 2; help
  // that was asked for goes to standard output with status 0.
  if (argc < 2) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  const char *command = argv[1];
  if (std::strcmp(command, "-h") == 0 || std::strcmp(command, "--help") == 0) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (std::strcmp(command, "-V") == 0 ||
      std::strcmp(command, "--version") == 0) {
    std::printf("tessera %s (libtessera %s)\n", TESSERA_VERSION_STRING,
                TESSERA_VERSION_STRING);
    return 0;
  }
  // Dropping one argument puts the command's name in argv[0], where getopt_long expects a program
  // name, so that option scanning starts right after it. Names must match in full, and a --help
  // placed after the command is left to that command.
  if (std::strcmp(command, "hash") == 0) return hash_main(argc - 1, argv + 1);
  if (std::strcmp(command, "vlong") == 0) return vlong_main(argc - 1, argv + 1);
  if (std::strcmp(command, "split") == 0) return split_main(argc - 1, argv + 1);
  if (std::strcmp(command, "ls") == 0) return ls_main(argc - 1, argv + 1);
  error(std::string("unknown command '") + command +
        "' (try 'tessera --help')");
  return kUsage;
}
