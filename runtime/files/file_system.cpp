// File-system operations over the platform's file services, CopyFile over the channel records, and the name helpers.
#include "runtime/files/file_system.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/native_file.h"
#include "runtime/values/error_state.h"

namespace kvn {
namespace {

// Carries out the scripts' file-system calls by turning each RtString name into a native path and
// handing it to the platform's file services, reporting failure as 0 and, in several calls, as
// LastError kErrorNoSuchFile. FileSize and CopyFile open their source with OpenLocatedForReading
// instead, so one channel record stands for either a disk file or a memory block, and CopyRecord
// streams it into a newly created file. The name helpers fold only the ASCII letters A to Z.
constexpr size_t kCurrentDirMax = 1024;
// CopyRecord moves at most this many bytes per step: 10000 bytes go as 4096, 4096 and 1808.
constexpr size_t kCopyPiece = 4096;

std::string Path(const RtString& name) { return NativePath(name.c_str()); }

// The empty-name test comes first, so IsFile and IsDirectory give 0 for "" without asking the
// platform.
bool StatName(const RtString& name, platform::PathInfo* info) {
  return name.length > 0 && platform::QueryPath(Path(name), info);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool CharMatches(char patternChar, char nameChar) {
  // A "?" takes any one character except ".", so "a?c" matches "abc" but not "a.c".
  if (patternChar == '?') return nameChar != '.';
  return LowerAscii(patternChar) == LowerAscii(nameChar);
}

// Copies the open source record's size bytes to the descriptor.
bool CopyRecord(FileChannel& source, FileHandle destination) {
  char piece[kCopyPiece];
  size_t remaining = static_cast<size_t>(source.size);
  size_t offset = 0;
  while (remaining > 0) {
    const size_t n = std::min(remaining, kCopyPiece);
    // A record with a disk handle is read from its own file position; otherwise the bytes come
    // from the memory block at offset, which only this branch uses.
    if (source.diskHandle >= 0) {
      // A short read or a failed write returns false, and CopyFile then removes the partial
      // destination.
      if (ReadFully(source.diskHandle, piece, n) != n) return false;
    } else {
      std::copy_n(source.memoryBlock->data() + offset, n, piece);
    }
    if (!WriteFully(destination, piece, n)) return false;
    remaining -= n;
    offset += n;
  }
  return true;
}

}  // namespace

int32_t SetCurrentDir(const RtString& path) {
  ClearLastError();
  if (path.length == 0 || !platform::ChangeCurrentFolder(Path(path))) {
    SetLastError(kErrorNoSuchFile);
    return 0;
  }
  return 1;
}

RtString GetCurrentDir() {
  const std::string current = platform::CurrentFolder();
  if (current.empty() || current.size() > kCurrentDirMax) return {};
  RtString folder(current.c_str());
  ToForwardSlashes(folder);
  // One "/" is added only when missing: "C:\work" becomes "C:/work/", while "/" stays "/".
  if (folder.length == 0 || folder.data[folder.length - 1] != '/') folder += '/';
  return folder;
}

int32_t IsFile(const RtString& name) {
  platform::PathInfo info;
  return StatName(name, &info) && !info.isDirectory ? 1 : 0;
}

int32_t IsDirectory(const RtString& name) {
  platform::PathInfo info;
  return StatName(name, &info) && info.isDirectory ? 1 : 0;
}

int32_t RemoveFile(const RtString& name) { return name.length > 0 && RemoveFileOrDirectory(Path(name)) ? 1 : 0; }

int32_t ReplaceFileContent(const RtString& name, const RtString& content) {
  ClearLastError();
  const std::string target = Path(name);
  // The temporary name is the native target with ".new" appended, so it sits in the same folder as
  // the file it replaces.
  const std::string temporary = target + ".new";
  bool replaced = false;
  if (name.length > 0) {
    const FileHandle file =
        platform::OpenFile(temporary, platform::kOpenWrite | platform::kOpenCreate | platform::kOpenTruncate |
                                          platform::kOpenNoFollow | platform::kOpenOwnerWrites);
    if (file != kNoFile) {
      // Syncing before the rename puts the new bytes on disk before the name points at them.
      const bool written = WriteFully(file, content.data, content.length) && platform::SyncFile(file);
      // CloseFile is called first, so the handle is closed even after a failed write; the rename
      // runs only when close and write both succeeded.
      replaced = platform::CloseFile(file) && written && platform::RenamePath(temporary, target);
      if (!replaced) platform::RemoveFileName(temporary);
    }
  }
  if (!replaced) SetLastError(kErrorNoSuchFile);
  return replaced ? 1 : 0;
}

int32_t MakeDirectory(const RtString& name) {
  return name.length > 0 && platform::MakeFolder(Path(name), false) ? 1 : 0;
}

int32_t FileSize(const RtString& name) {
  ClearLastError();
  FileChannel record;
  if (!OpenLocatedForReading(record, name.c_str())) {
    SetLastError(kErrorNoSuchFile);
    return 0;
  }
  const int32_t size = record.size;
  CloseRecord(record);
  return size;
}

void CopyFile(const RtString& source, const RtString& destination) {
  ClearLastError();
  FileChannel from;
  if (!OpenLocatedForReading(from, source.c_str())) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  const std::string to = Path(destination);
  const FileHandle file =
      IsMemoryReference(to) || to.empty() || to.size() > kMaxLocatedName ? kNoFile : CreateNewFile(to);
  if (file == kNoFile) {
    SetLastError(kErrorNoSuchFile);
    CloseRecord(from);
    return;
  }
  const bool copied = CopyRecord(from, file);
  CloseRecord(from);
  platform::CloseFile(file);
  if (!copied) {
    platform::RemoveFileName(to);
    SetLastError(kErrorNoSuchFile);
  }
}

int32_t ToForwardSlashes(RtString& text) {
  std::replace(text.data, text.data + text.length, '\\', '/');
  return static_cast<int32_t>(text.length);
}

int32_t MatchWildcard(const RtString& pattern, const RtString& name) {
  const std::string_view p = pattern.c_str();
  const std::string_view n = name.c_str();
  // This shortcut accepts every name, even one without a dot such as "README", which the general
  // loop would reject.
  if (p == "*.*") return 1;
  size_t pi = 0;
  size_t ni = 0;
  size_t afterStar = std::string_view::npos;  // pattern index after the last "*" run
  size_t retry = 0;                           // name index where that "*" retries next
  // Each "*" first matches nothing and takes one more name character on each mismatch. For "a*c"
  // against "abc": "a" matches, the star sets afterStar 2 and retry 1, "c" fails on "b", so pi
  // returns to 2, ni moves to 2, and "c" matches.
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      afterStar = pi;
      retry = ni;
    } else if (pi < p.size() && CharMatches(p[pi], n[ni])) {
      ++pi;
      ++ni;
    } else if (afterStar != std::string_view::npos) {
      pi = afterStar;
      ni = ++retry;
    } else {
      return 0;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size() ? 1 : 0;
}

int32_t CompareNamesNoCase(const RtString& a, const RtString& b) {
  const char* x = a.c_str();
  const char* y = b.c_str();
  for (;; ++x, ++y) {
    const int cx = static_cast<unsigned char>(LowerAscii(*x));
    const int cy = static_cast<unsigned char>(LowerAscii(*y));
    // The loop stops at the first difference or the shared end: "abc" against "ABD" gives 'c' -
    // 'd' = -1.
    if (cx != cy || cx == 0) return cx - cy;
  }
}

}  // namespace kvn
