// Temporary folders, file helpers and child processes for the tests.
#include "tests/support/test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvn::test {

// MakeTempFolder throws when it cannot make a folder, so constructing a TempDir can throw.
TempDir::TempDir() { path_ = MakeTempFolder(); }

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
// left behind.
TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

// getline drops the '\n' and the trailing '\r' is removed, so "a\r\nb" and "a\nb" both give {"a",
// "b"}. Text ending in a line end gives no empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteFuzzSeed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path folder = std::filesystem::path(KVN_BINARY_DIR) / "fuzz-corpus" / target;
  std::error_code error;
  // Errors are ignored here. If the folder is missing, the write below fails without a report.
  std::filesystem::create_directories(folder, error);
  WriteFile((folder / name).string(), bytes);
}

std::string BuiltProgram(const std::string& name) { return std::string(KVN_BINARY_DIR) + "/" + name; }

// Linux only. It returns -1 when the file or the RssAnon line is missing; the space in the format
// matches the padding after the colon.
long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long kb = -1;
    if (std::sscanf(line.c_str(), "RssAnon: %ld", &kb) == 1) return kb;
  }
  return -1;
}

void* LeaveFreedHeap() {
  // Blocks below the size the allocator maps on its own, so that they stay in its heap when freed.
  constexpr size_t kBlock = 32 * 1024;
  // 1536 blocks of 32 KiB come to 48 MiB. Filling each with its index touches every page, so the
  // memory is really resident before most of it is freed.
  constexpr size_t kCount = 1536;
  std::vector<void*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    std::memset(block, static_cast<int>(i), kBlock);
    blocks.push_back(block);
  }
  if (blocks.empty()) return nullptr;
  // Every block but the last is freed. The last one is returned still allocated, so the caller
  // owns it. The result is null only when even the first malloc failed.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
  return blocks.back();
}

}  // namespace kvn::test
