// The media folder and the folder of the game's own files (hiscore table, downloaded tables).
// A packed single-file game has neither folder beside it and keeps its files beside itself. A
// portable game whose folder the player cannot write (Windows' Program Files, a read-only copy)
// keeps its files in the player's own folder instead, as the files door names it (kvn::UserDataFolder):
// %APPDATA%\Zorvik on Windows, the XDG data folder elsewhere, the temporary folder without either.
#include "game/data_folders.h"

#include <string>

#include "runtime/base/base.h"
#include "runtime/files/files.h"

namespace zorvik {

namespace {

kvn::RtString dataFolder;  // empty, or the folder with a trailing "/"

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

// True when a new entry can be made in the current folder: a folder made and removed again, which
// leaves nothing behind and needs no disk write to wait for (one left by a run that ended between
// the two goes first).
bool CurrentFolderWritable() {
  const kvn::RtString probe = "zorvik-write-probe";
  if (kvn::IsDirectory(probe) != 0) kvn::RemoveFile(probe);
  if (kvn::MakeDirectory(probe) == 0) return false;
  kvn::RemoveFile(probe);
  return true;
}

}  // namespace

kvn::RtString EnterMediaFolder() {
  dataFolder = kvn::RtString();
  const bool portable = kvn::IsDirectory("Media") != 0 || kvn::IsDirectory("../share/zorvik") == 0;
  const kvn::RtString name = portable ? "Media" : "../share/zorvik";
  kvn::RtString media = kvn::GetCurrentDir() + name;
  if (kvn::SetCurrentDir(name) != 0) {
    media = kvn::GetCurrentDir();
    media.Truncate(static_cast<int32_t>(media.length) - 1);
  }
  if (portable && CurrentFolderWritable()) return media;
  const kvn::RtString folder = kvn::UserDataFolder("Zorvik");
  // Without its folder the writes fail and are logged where they happen; they never fall back to
  // the media folder, which belongs to the installation or cannot be written.
  if (!MakeFolders(folder)) kvn::WriteLogF("cannot make the folder %s\n", folder.c_str());
  dataFolder = folder + "/";
  return media;
}

kvn::RtString DataFile(const char* name) { return dataFolder + name; }

}  // namespace zorvik
