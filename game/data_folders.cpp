// The media folder and the folder of the game's own files (hiscore table, downloaded tables).
// A packed single-file game has neither folder beside it and keeps its files beside itself.
#include "game/data_folders.h"

#include <string>

#include "runtime/base/log.h"
#include "runtime/files/file_system.h"
#include "runtime/files/platform_info.h"

namespace zorvik {

namespace {

kvn::RtString dataFolder;  // empty, or the folder with a trailing "/"

// The XDG data folder of the game; a process without a home folder gets one in the temporary folder.
kvn::RtString UserDataFolder() {
  kvn::RtString base = kvn::GetEnv("XDG_DATA_HOME");
  // Relative values are to be ignored, as the XDG rule says.
  if (base.length == 0 || base.c_str()[0] != '/') {
    const kvn::RtString home = kvn::GetEnv("HOME");
    if (home.length == 0 || home.c_str()[0] != '/') return kvn::PlatformQuery("TEMP") + "zorvik";
    base = home + "/.local/share";
  }
  return base + "/zorvik";
}

// Creates the folder and those above it that are missing; true when it is there afterwards.
bool MakeFolders(const kvn::RtString& folder) {
  const std::string path = folder.c_str();
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const kvn::RtString part = path.substr(0, slash).c_str();
    if (kvn::IsDirectory(part) == 0) kvn::MakeDirectory(part);
  }
  if (kvn::IsDirectory(folder) == 0) kvn::MakeDirectory(folder);
  return kvn::IsDirectory(folder) != 0;
}

}  // namespace

void EnterMediaFolder() {
  dataFolder = kvn::RtString();
  if (kvn::IsDirectory("Media") != 0 || kvn::IsDirectory("../share/zorvik") == 0) {
    kvn::SetCurrentDir("Media");
    return;
  }
  kvn::SetCurrentDir("../share/zorvik");
  const kvn::RtString folder = UserDataFolder();
  // Without its folder the writes fail and are logged where they happen; they never fall back to
  // the media folder, which belongs to the installation.
  if (!MakeFolders(folder)) kvn::WriteLogF("cannot make the folder %s\n", folder.c_str());
  dataFolder = folder + "/";
}

kvn::RtString DataFile(const char* name) { return dataFolder + name; }

}  // namespace zorvik
