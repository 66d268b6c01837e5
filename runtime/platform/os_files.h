// Files and folders of the operating system: open handles, reads and writes, positions, path
// queries, removal, folders and the current directory. Names are UTF-8 with "/" between folders
// ("\" is accepted too on Windows). files_posix.cpp and files_win32.cpp implement it; the build
// takes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvn::platform {

// An open file of the operating system; kNoFile for none. Valid handles are never negative.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// How OpenFile opens a name; combine with |.
enum FileOpenFlags : unsigned {
  kOpenRead = 1u << 0,
  kOpenWrite = 1u << 1,
  kOpenCreate = 1u << 2,        // create when missing
  kOpenCreateNew = 1u << 3,     // create, failing when the name exists
  kOpenTruncate = 1u << 4,      // empty an existing file
  kOpenAppend = 1u << 5,        // every write goes to the end
  kOpenNoFollow = 1u << 6,      // a link in the name's place is refused, never followed
  kOpenPrivate = 1u << 7,       // a new file only its owner may read and write
  kOpenExclusive = 1u << 8,     // one opener at a time: fails while another opener holds the file
  kOpenNonBlocking = 1u << 9,   // a special file in the name's place cannot stall the open
  kOpenOwnerWrites = 1u << 10,  // a new file others may read but only its owner write
};

enum class SeekFrom { kStart, kCurrent, kEnd };

struct PathInfo {
  bool isDirectory = false;
  bool isRegular = false;  // a plain file (not a folder, link, device or pipe)
  int64_t size = 0;
};

// The handle, or kNoFile (LastFileError says why).
FileHandle OpenFile(const std::string& path, unsigned flags);
bool CloseFile(FileHandle file);
// At most count bytes: the number read (short only at the end or on an error), 0 at the end, -1 on an
// error. Interrupted transfers are continued.
int64_t ReadFile(FileHandle file, void* destination, size_t count);
// The same at an offset, without moving the file pointer.
int64_t ReadFileAt(FileHandle file, int64_t offset, void* destination, size_t count);
// All count bytes, or false on an error.
bool WriteFile(FileHandle file, const void* bytes, size_t count);
// The new offset from the start, or -1.
int64_t SeekFile(FileHandle file, int64_t offset, SeekFrom from);
bool FileInfo(FileHandle file, PathInfo* info);
bool SyncFile(FileHandle file);
// Whether another opener holds the file under kOpenExclusive (false when it cannot be opened at all).
bool HeldByAnotherOpener(const std::string& path);

// What the name is, following links; false when it does not exist.
bool QueryPath(const std::string& path, PathInfo* info);
// What the name itself is, a link not followed (a link is neither a directory nor regular).
bool QueryPathNoFollow(const std::string& path, PathInfo* info);
// Deletes a file (a link itself, never its target).
bool RemoveFileName(const std::string& path);
// Removes an empty directory.
bool RemoveFolder(const std::string& path);
// One folder level; private: only its owner may enter it.
bool MakeFolder(const std::string& path, bool isPrivate);
// Renames, replacing an existing file of the new name.
bool RenamePath(const std::string& from, const std::string& to);
// A new file of its own beside the name (the name followed by a unique suffix): its handle, open for
// reading and writing, and *path set to its name; kNoFile when none could be made.
FileHandle CreateUniqueFile(const std::string& name, std::string* path);

bool ChangeCurrentFolder(const std::string& path);
// The current folder, "/" between folders ("" when it cannot be read).
std::string CurrentFolder();
// Whether the name starts at a root ("/x" here; also "C:/x", "//server/x" on Windows).
bool IsAbsolutePath(const std::string& path);

// The operating system's error number of the last failed call of this file (errno, or the Windows
// error code).
int32_t LastFileError();
// The system's text for a file error number.
std::string FileErrorText(int32_t code);

}  // namespace kvn::platform
