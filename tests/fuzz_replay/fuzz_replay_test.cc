// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Replays the fuzz targets' stored inputs through the same property checks
// in the ordinary builds, so the sanitizer, thread and memcheck runs see them
// too: every seed under fuzz/corpus/<target>/ and every input that once broke
// a property, kept under tests/fuzz_regressions/<target>/.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.h"
#include "targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char *name;
  void (*one_input)(const std::uint8_t *, std::size_t);
};

void PrintTo(const Target &target, std::ostream *out) { *out << target.name; }

struct CheckFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_check_failure(const std::string &message) {
  throw CheckFailure(message);
}

std::vector<fs::path> files_in(const fs::path &dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::string contents(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

class FuzzReplayTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    tessera_fuzz::set_failure_handler(throw_check_failure);
  }
  void TearDown() override { tessera_fuzz::set_failure_handler(nullptr); }

  void replay(const std::vector<fs::path> &files) {
    for (const fs::path &file : files) {
      const std::string input = contents(file);
      try {
        GetParam().one_input(
            reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
      } catch (const CheckFailure &failure) {
        ADD_FAILURE() << file << ": " << failure.what();
      }
    }
  }
};

TEST_P(FuzzReplayTest, SeedsAndStoredFindingsPass) {
  std::vector<fs::path> inputs =
      files_in(fs::path(TESSERA_FUZZ_CORPUS_DIR) / GetParam().name);
  ASSERT_FALSE(inputs.empty()) << "no seed inputs for " << GetParam().name;
  // A target that never found anything has no directory of findings.
  const std::vector<fs::path> findings =
      files_in(fs::path(TESSERA_FUZZ_REGRESSIONS_DIR) / GetParam().name);
  inputs.insert(inputs.end(), findings.begin(), findings.end());
  replay(inputs);
}

// Every target of the one list.
const Target kTargets[] = {
#define TESSERA_FUZZ_ENTRY(name) {#name, tessera_fuzz::name##_one_input},
#include "targets.inc"
#undef TESSERA_FUZZ_ENTRY
};

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
