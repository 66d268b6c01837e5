// Shared by the files tests: a fixture that works inside a fresh folder and leaves the channels,
// the locators and the current directory as it found them, memory blocks named like the locator's,
// and the seed corpora the fuzz targets start from.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/memory_block.h"
#include "runtime/values/error_state.h"
#include "tests/support/test_support.h"

namespace kvn {
// Failure messages show strings as text.
inline void PrintTo(const RtString& s, std::ostream* out) { *out << '"' << std::string(s.data, s.length) << '"'; }
}  // namespace kvn

namespace kvn::test {

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    startFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ClearLastError();
  }
  void TearDown() override {
    CloseAllChannels();
    ReleaseFileLocators();
    std::filesystem::current_path(startFolder_);
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  TempDir dir_;

 private:
  std::filesystem::path startFolder_;
};

// A published block holding the bytes; *keep holds it alive.
inline std::string MemoryName(const std::string& bytes, MemoryBlock* keep) {
  *keep = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  return PublishMemoryBlock(*keep);
}

inline std::string BlockText(const MemoryBlock& block) {
  return block == nullptr ? std::string("<none>") : std::string(block->begin(), block->end());
}

}  // namespace kvn::test
