// Files and folders over the Win32 W calls, names turned from UTF-8 (with "/" or "\") into wide
// text. A handle is a Win32 file handle; kOpenExclusive opens without sharing, so that a second
// opener is refused while the first holds the file, as the runtime's channels expect.
#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/platform/os_files.h"
#include "runtime/platform/text_win32.h"

namespace kvn::platform {
namespace {

// The error of this thread's last failed call, from GetLastError or a code chosen here, read by
// LastFileError.
thread_local int32_t lastError = 0;

bool Fail() {
  lastError = static_cast<int32_t>(GetLastError());
  return false;
}

// For failures the code detects itself, where GetLastError holds no matching error.
bool FailWith(DWORD code) {
  lastError = static_cast<int32_t>(code);
  return false;
}

// A FileHandle carries the HANDLE's value, so the cast back gives the same handle.
HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Lets other opens read, write, and delete or rename the file while this handle is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Reads and writes go in pieces a DWORD can count.
constexpr size_t kLargestPiece = 1u << 30;

// Joins the two 32-bit halves into one size, e.g. high 1 and low 0 give 4294967296.
int64_t SizeOf(DWORD high, DWORD low) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }

// A reparse point or a handle whose type is not a disk file (a pipe, a character device) is
// neither a folder nor a regular file.
bool DescribeHandle(HANDLE handle, PathInfo* info) {
  BY_HANDLE_FILE_INFORMATION status;
  if (!GetFileInformationByHandle(handle, &status)) return Fail();
  const bool link = (status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info->isDirectory = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->isRegular = !info->isDirectory && !link && GetFileType(handle) == FILE_TYPE_DISK;
  info->size = SizeOf(status.nFileSizeHigh, status.nFileSizeLow);
  return true;
}

// Order matters: CreateNew wins over the rest; create with truncate gives a new or emptied file,
// create alone opens or creates, and truncate alone empties an existing file and fails on a
// missing one.
DWORD Disposition(unsigned flags) {
  if (flags & kOpenCreateNew) return CREATE_NEW;
  if ((flags & kOpenCreate) && (flags & kOpenTruncate)) return CREATE_ALWAYS;
  if (flags & kOpenCreate) return OPEN_ALWAYS;
  if (flags & kOpenTruncate) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

}  // namespace

FileHandle OpenFile(const std::string& path, unsigned flags) {
  DWORD access = 0;
  if (flags & kOpenRead) access |= GENERIC_READ;
  if (flags & kOpenWrite) access |= GENERIC_WRITE;
  // Appending data only: every write lands at the end, whoever else writes the file.
  if (flags & kOpenAppend) access |= FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  // Sharing nothing makes any later CreateFileW of the file fail with ERROR_SHARING_VIOLATION
  // while this handle is open, which HeldByAnotherOpener looks for.
  const DWORD share = (flags & kOpenExclusive) ? 0 : kShareAll;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  // With this flag CreateFileW opens a reparse point itself rather than what it points to.
  if (flags & kOpenNoFollow) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle =
      CreateFileW(WidePath(path).c_str(), access, share, nullptr, Disposition(flags), attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Fail();
    return kNoFile;
  }
  if (flags & kOpenNoFollow) {
    // The link itself was opened: refuse it, as O_NOFOLLOW does.
    BY_HANDLE_FILE_INFORMATION status;
    // The attribute test leaves no error of its own, so FailWith supplies one after the handle is
    // closed.
    if (!GetFileInformationByHandle(handle, &status) || (status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(handle);
      FailWith(ERROR_CANT_ACCESS_FILE);
      return kNoFile;
    }
  }
  return reinterpret_cast<FileHandle>(handle);
}

bool CloseFile(FileHandle file) { return CloseHandle(Native(file)) || Fail(); }

int64_t ReadFile(FileHandle file, void* destination, size_t count) {
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    // Caps each piece at 1 GiB so it fits a DWORD, e.g. 3 GiB is read in three pieces.
    const DWORD piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
    if (!::ReadFile(Native(file), static_cast<char*>(destination) + done, piece, &n, nullptr)) {
      // The end of a file or a closed pipe ends the read with the bytes done so far instead of
      // failing.
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) break;
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<int64_t>(done);
}

int64_t ReadFileAt(FileHandle file, int64_t offset, void* destination, size_t count) {
  // A read at an offset moves the pointer of a handle opened for plain reads: put it back after.
  LARGE_INTEGER zero{}, saved{}, target{};
  // Moving by zero from the current place returns the current pointer, saved to restore after the
  // read.
  if (!SetFilePointerEx(Native(file), zero, &saved, FILE_CURRENT)) {
    Fail();
    return -1;
  }
  target.QuadPart = offset;
  if (!SetFilePointerEx(Native(file), target, nullptr, FILE_BEGIN)) {
    Fail();
    return -1;
  }
  // Uses ReadFile's piecewise loop; the saved pointer is put back whatever it returned.
  const int64_t n = ReadFile(file, destination, count);
  SetFilePointerEx(Native(file), saved, nullptr, FILE_BEGIN);
  return n;
}

bool WriteFile(FileHandle file, const void* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
    if (!::WriteFile(Native(file), static_cast<const char*>(bytes) + done, piece, &n, nullptr)) return Fail();
    // A write of zero bytes with bytes left would loop forever, so it ends the write as a failure.
    if (n == 0) return FailWith(ERROR_WRITE_FAULT);
    done += n;
  }
  return true;
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekFrom from) {
  const DWORD method = from == SeekFrom::kStart ? FILE_BEGIN : from == SeekFrom::kCurrent ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{}, moved{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(Native(file), distance, &moved, method)) {
    Fail();
    return -1;
  }
  // The new position counted from the start of the file.
  return moved.QuadPart;
}

bool FileInfo(FileHandle file, PathInfo* info) { return DescribeHandle(Native(file), info); }

bool SyncFile(FileHandle file) { return FlushFileBuffers(Native(file)) || Fail(); }

bool HeldByAnotherOpener(const std::string& path) {
  // Only an opener that shares nothing refuses a reader that shares everything.
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a sharing violation counts as held; a missing file or any other failure gives false
  // without setting lastError.
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(handle);
  return false;
}

bool QueryPath(const std::string& path, PathInfo* info) {
  // Opened for its attributes alone (folders too), through any link to what it names.
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // On failure the error of CreateFileW is kept for LastFileError.
  if (handle == INVALID_HANDLE_VALUE) return Fail();
  const bool known = DescribeHandle(handle, info);
  CloseHandle(handle);
  return known;
}

// Reads the attributes of the name itself without opening it, so a link reports neither folder nor
// regular file, and a device is not regular.
bool QueryPathNoFollow(const std::string& path, PathInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA status;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &status)) return Fail();
  const bool link = (status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info->isDirectory = !link && (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->isRegular = !link && !info->isDirectory && (status.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  info->size = SizeOf(status.nFileSizeHigh, status.nFileSizeLow);
  return true;
}

bool RemoveFileName(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) || Fail(); }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryW(WidePath(path).c_str()) || Fail(); }

// A new folder takes the access rules of the one it is made in; under the user's profile only the
// user (and the system's administrators) may enter it.
bool MakeFolder(const std::string& path, bool) { return CreateDirectoryW(WidePath(path).c_str(), nullptr) || Fail(); }

bool RenamePath(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING lets the rename replace an existing target, as POSIX rename does.
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) || Fail();
}

// Tries names of the form name + "." + six characters, drawn from a 64-bit linear congruential
// sequence seeded by the tick count and the process id.
FileHandle CreateUniqueFile(const std::string& name, std::string* path) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t seed = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Steps the sequence once per attempt, wrapping modulo 2^64.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    std::string candidate = name + ".";
    // Character i is the seed shifted right by 10 + 5i, modulo 36; a shifted value of 37, for one,
    // gives '1'.
    for (int i = 0; i < 6; ++i) candidate += kDigits[(seed >> (10 + 5 * i)) % 36];
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, so an existing file is never
    // opened; sharing nothing keeps the new file to this handle.
    const HANDLE handle = CreateFileW(WidePath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *path = candidate;
      return reinterpret_cast<FileHandle>(handle);
    }
    // Any error other than a taken name stops the attempts; both that error and the last taken
    // name after 100 attempts are recorded by Fail below.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Fail();
  return kNoFile;
}

bool ChangeCurrentFolder(const std::string& path) { return SetCurrentDirectoryW(WidePath(path).c_str()) || Fail(); }

std::string CurrentFolder() {
  // With no buffer the call returns the length needed, counting the terminating null.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) {
    Fail();
    return {};
  }
  std::wstring folder(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, folder.data());
  // On success the call returns the characters written without the null, always less than length;
  // a larger value means the folder grew between the two calls.
  if (written == 0 || written >= length) {
    Fail();
    return {};
  }
  // Drops the terminating null that the buffer held.
  folder.resize(written);
  return Utf8Path(folder);
}

// A leading separator counts as absolute (this drive's root, or a "\\" network name); otherwise a
// drive letter, a colon and a separator, as "C:/x", while "C:x" gives false.
bool IsAbsolutePath(const std::string& path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (!path.empty() && separator(path[0])) return true;
  return path.size() >= 3 && path[1] == ':' && separator(path[2]) &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

int32_t LastFileError() { return lastError; }

std::string FileErrorText(int32_t code) { return SystemMessage(static_cast<DWORD>(code)); }

}  // namespace kvn::platform
