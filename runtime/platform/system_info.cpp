// The readers of Linux's machine facts (the machine id, the power supplies' folders), written with
// the standard library alone so that their tests run on every system.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/platform/os_system_info.h"

namespace kvn::platform {
namespace {

// UTF-8 names on every system (a plain string would be taken in the ANSI code page on Windows).
std::filesystem::path Utf8Path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string FirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool MachineIdSerial(const std::string& machineIdPath, uint32_t* serial) {
  const std::string id = FirstLine(Utf8Path(machineIdPath));
  if (id.size() != 32 || id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  uint32_t combined = 0;
  for (size_t word = 0; word < 4; ++word) {
    combined ^= static_cast<uint32_t>(std::strtoul(id.substr(word * 8, 8).c_str(), nullptr, 16));
  }
  *serial = combined;
  return true;
}

int32_t PowerSupplyBatteryPercent(const std::string& powerSupplyFolder) {
  const std::filesystem::path folder = Utf8Path(powerSupplyFolder);
  std::vector<std::filesystem::path> supplies;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::filesystem::path& path = entry->path();
    if (path.filename().string()[0] != '.') supplies.push_back(path);
  }
  std::sort(supplies.begin(), supplies.end());
  for (const std::filesystem::path& supply : supplies) {
    if (FirstLine(supply / "type") != "Battery") continue;
    const std::string capacity = FirstLine(supply / "capacity");
    char* end = nullptr;
    const long percent = std::strtol(capacity.c_str(), &end, 10);
    if (capacity.empty() || end == capacity.c_str()) continue;
    return static_cast<int32_t>(std::clamp(percent, 0L, 100L));
  }
  return 100;
}

}  // namespace kvn::platform
