// Helpers of the files subsystem over the platform's file services: names, full transfers, removal
// and the channel-style opens.
#include "runtime/files/native_file.h"

#include <algorithm>

namespace kvn {

// Only the separator changes; a name such as "a\\b.txt" becomes "a/b.txt", and nothing else in the
// name is touched.
std::string NativePath(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// An empty path and an already absolute one come back as they are, and so does a relative one when
// the current folder cannot be had; otherwise the two are joined with one '/'.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || platform::IsAbsolutePath(path)) return path;
  const std::string folder = platform::CurrentFolder();
  if (folder.empty()) return path;
  return folder + "/" + path;
}

size_t ReadFully(FileHandle file, void* destination, size_t count) {
  // A negative result from the platform counts as nothing moved, so the caller sees 0 and can
  // compare it with count.
  const int64_t n = platform::ReadFile(file, destination, count);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t PreadFully(FileHandle file, int64_t offset, void* destination, size_t count) {
  const int64_t n = platform::ReadFileAt(file, offset, destination, count);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

bool WriteFully(FileHandle file, const void* bytes, size_t count) { return platform::WriteFile(file, bytes, count); }

bool RemoveFileOrDirectory(const std::string& path) {
  platform::PathInfo info;
  // The name is looked at without following a link, so a link is removed as itself; a name that
  // cannot be queried, a missing one among them, removes nothing and gives false.
  if (!platform::QueryPathNoFollow(path, &info)) return false;
  return info.isDirectory ? platform::RemoveFolder(path) : platform::RemoveFileName(path);
}

FileHandle OpenExistingForReading(const std::string& path, int64_t* size) {
  const FileHandle file =
      platform::OpenFile(path, platform::kOpenRead | platform::kOpenNonBlocking | platform::kOpenExclusive);
  if (file == kNoFile) return kNoFile;
  platform::PathInfo info;
  // Anything but a regular file, such as a directory, is closed again before returning, so no
  // handle is left open; *size is written only on success.
  if (!platform::FileInfo(file, &info) || !info.isRegular) {
    platform::CloseFile(file);
    return kNoFile;
  }
  *size = info.size;
  return file;
}

FileHandle CreateNewFile(const std::string& path) {
  // Asked first so that a file another opener holds is neither deleted nor replaced.
  if (platform::HeldByAnotherOpener(path)) return kNoFile;
  // The result is not checked: a name that does not exist yet is the usual case here.
  RemoveFileOrDirectory(path);
  return platform::OpenFile(
      path, platform::kOpenRead | platform::kOpenWrite | platform::kOpenCreateNew | platform::kOpenExclusive);
}

FileHandle OpenForAppending(const std::string& path) {
  const FileHandle file = platform::OpenFile(
      path, platform::kOpenWrite | platform::kOpenCreate | platform::kOpenNonBlocking | platform::kOpenExclusive);
  if (file == kNoFile) return kNoFile;
  platform::PathInfo info;
  if (!platform::FileInfo(file, &info) || !info.isRegular ||
      platform::SeekFile(file, 0, platform::SeekFrom::kEnd) < 0) {
    platform::CloseFile(file);
    return kNoFile;
  }
  return file;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  // Unlike the channel opens, this one converts the script name itself and does not ask for sole
  // use.
  const FileHandle file = platform::OpenFile(NativePath(path), platform::kOpenRead | platform::kOpenNonBlocking);
  if (file == kNoFile) return false;
  platform::PathInfo info;
  bool ok = platform::FileInfo(file, &info) && info.isRegular;
  if (ok) {
    bytes->resize(static_cast<size_t>(info.size));
    // A file that yields fewer bytes than its reported size fails; an empty file gives an empty
    // vector and true.
    ok = ReadFully(file, bytes->data(), bytes->size()) == bytes->size();
  }
  platform::CloseFile(file);
  return ok;
}

bool WriteStagedFile(const std::string& destination, std::initializer_list<std::span<const uint8_t>> pieces,
                     std::string* staged, std::string* error) {
  // Cleared first, so that on every failure the caller finds no staged name.
  staged->clear();
  std::string name;
  const FileHandle file = platform::CreateUniqueFile(destination + ".partial", &name);
  if (file == kNoFile) {
    *error = platform::FileErrorText(platform::LastFileError());
    return false;
  }
  bool written = true;
  // The && stops writing at the first piece that fails, and the error text is taken right then.
  for (const std::span<const uint8_t> piece : pieces) written = written && WriteFully(file, piece.data(), piece.size());
  if (!written) *error = platform::FileErrorText(platform::LastFileError());
  // A failed close counts only when every write went through, so the first error's text is the one
  // kept.
  if (!platform::CloseFile(file) && written) {
    written = false;
    *error = platform::FileErrorText(platform::LastFileError());
  }
  if (!written) {
    // The partial file is removed, so a failure leaves nothing behind.
    platform::RemoveFileName(name);
    return false;
  }
  *staged = name;
  return true;
}

bool PutStagedFile(const std::string& staged, const std::string& destination, std::string* error) {
  // On failure the staged file stays, so the caller decides whether to retry or remove it.
  if (platform::RenamePath(staged, destination)) return true;
  *error = platform::FileErrorText(platform::LastFileError());
  return false;
}

}  // namespace kvn
