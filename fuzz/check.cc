// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace tessera_fuzz {
namespace {

// Shared by set_failure_handler and fail without synchronization, so install a handler before
// other threads run checks.
FailureHandler installed_handler = nullptr;

}  // namespace

void set_failure_handler(FailureHandler handler) {
  installed_handler = handler;
}

void fail(const char *file, int line, const std::string &what) {
  const std::string message = std::string(file) + ":" + std::to_string(line) +
                              ": check failed: " + what;
  // A handler that throws leaves here; if one returns, the abort below still keeps fail's noreturn
  // promise.
  if (installed_handler != nullptr) installed_handler(message);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

}  // namespace tessera_fuzz
