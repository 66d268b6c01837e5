// Files and folders over POSIX calls. A handle is a file descriptor; kOpenExclusive takes an
// advisory lock for the opener alone, which every opener of the runtime asks for the same way.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/os_files.h"

namespace kvn::platform {
namespace {

// The error of this thread's last failed call, read by LastFileError; each thread keeps its own,
// so one thread's failure cannot overwrite another's before that thread reads it.
thread_local int32_t lastError = 0;

// Copies errno and returns false, so a bool function can end with "call == 0 || Fail()" and a
// function returning a count or handle can call it before returning its failure value.
bool Fail() {
  lastError = errno;
  return false;
}

// A FileHandle holds the descriptor's value itself, so the cast back gives the descriptor
// unchanged.
int Descriptor(FileHandle file) { return static_cast<int>(file); }

// Takes the result of stat, fstat or lstat together with the buffer it filled; on a nonzero result
// the buffer is not read and errno is kept.
bool Describe(int status, const struct stat& info, PathInfo* out) {
  if (status != 0) return Fail();
  out->isDirectory = S_ISDIR(info.st_mode);
  out->isRegular = S_ISREG(info.st_mode);
  out->size = static_cast<int64_t>(info.st_size);
  return true;
}

}  // namespace

// Read alone, or neither read nor write, opens O_RDONLY; kOpenAppend counts as writing, so read
// with append gives O_RDWR | O_APPEND. O_CLOEXEC keeps the descriptor out of programs this process
// starts.
FileHandle OpenFile(const std::string& path, unsigned flags) {
  int mode = O_CLOEXEC;
  const bool reads = (flags & kOpenRead) != 0;
  const bool writes = (flags & (kOpenWrite | kOpenAppend)) != 0;
  mode |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (flags & kOpenCreate) mode |= O_CREAT;
  // With O_EXCL the open fails with EEXIST when the name exists, even when kOpenCreate is set as
  // well.
  if (flags & kOpenCreateNew) mode |= O_CREAT | O_EXCL;
  if (flags & kOpenTruncate) mode |= O_TRUNC;
  if (flags & kOpenAppend) mode |= O_APPEND;
  if (flags & kOpenNoFollow) mode |= O_NOFOLLOW;
  if (flags & kOpenNonBlocking) mode |= O_NONBLOCK;
  // The permissions apply only when the file is created, less the bits in the process's umask;
  // kOpenPrivate wins over kOpenOwnerWrites.
  const mode_t permissions = (flags & kOpenPrivate) ? 0600 : (flags & kOpenOwnerWrites) ? 0644 : 0666;
  const int fd = ::open(path.c_str(), mode, permissions);
  if (fd < 0) {
    Fail();
    return kNoFile;
  }
  // The lock is asked for without waiting, so a file another open holds is refused at once (on the
  // web build KvnWebFlock sets EWOULDBLOCK). errno is saved before close, which could change it,
  // and the descriptor is closed so a refused opener keeps nothing open.
  if ((flags & kOpenExclusive) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Fail();
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

bool CloseFile(FileHandle file) { return ::close(Descriptor(file)) == 0 || Fail(); }

int64_t ReadFile(FileHandle file, void* destination, size_t count) {
  size_t done = 0;
  // A read may return fewer bytes than asked, so it loops; EINTR retries and a zero read is the
  // end of the file, e.g. 100 bytes asked at the start of a 60-byte file gives 60.
  while (done < count) {
    const ssize_t n = ::read(Descriptor(file), static_cast<char*>(destination) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t ReadFileAt(FileHandle file, int64_t offset, void* destination, size_t count) {
  size_t done = 0;
  while (done < count) {
    // pread leaves the descriptor's offset where it was; each piece reads at offset plus the bytes
    // already done.
    const ssize_t n = ::pread(Descriptor(file), static_cast<char*>(destination) + done, count - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool WriteFile(FileHandle file, const void* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(Descriptor(file), static_cast<const char*>(bytes) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    // A write of zero bytes with bytes left would loop forever, so it ends the write with EIO.
    if (n == 0) {
      lastError = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t moved = ::lseek(Descriptor(file), static_cast<off_t>(offset), whence);
  if (moved < 0) Fail();
  // lseek gives -1 on failure, which is passed on as the failure value.
  return moved < 0 ? -1 : static_cast<int64_t>(moved);
}

bool FileInfo(FileHandle file, PathInfo* info) {
  struct stat status;
  return Describe(::fstat(Descriptor(file), &status), status, info);
}

bool SyncFile(FileHandle file) { return ::fsync(Descriptor(file)) == 0 || Fail(); }

// Probes with a fresh read-only open and a nonblocking exclusive lock, which ends with the probe's
// close. Only EWOULDBLOCK counts as held, so a missing file or any other failure gives false.
bool HeldByAnotherOpener(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool QueryPath(const std::string& path, PathInfo* info) {
  struct stat status;
  return Describe(::stat(path.c_str(), &status), status, info);
}

bool QueryPathNoFollow(const std::string& path, PathInfo* info) {
  struct stat status;
  return Describe(::lstat(path.c_str(), &status), status, info);
}

bool RemoveFileName(const std::string& path) { return ::unlink(path.c_str()) == 0 || Fail(); }

bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 || Fail(); }

bool MakeFolder(const std::string& path, bool isPrivate) {
  return ::mkdir(path.c_str(), isPrivate ? 0700 : 0777) == 0 || Fail();
}

bool RenamePath(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 || Fail();
}

// mkstemp replaces the six X's in place and creates the file read-write with O_EXCL, so pattern
// then holds the created name; on failure *path is left as it was.
FileHandle CreateUniqueFile(const std::string& name, std::string* path) {
  std::string pattern = name + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    Fail();
    return kNoFile;
  }
  *path = pattern;
  return fd;
}

bool ChangeCurrentFolder(const std::string& path) { return ::chdir(path.c_str()) == 0 || Fail(); }

std::string CurrentFolder() {
  // With a null buffer and size 0, getcwd allocates a buffer of the needed size, which is freed
  // once copied; failure gives an empty string.
  char* folder = ::getcwd(nullptr, 0);
  if (folder == nullptr) {
    Fail();
    return {};
  }
  std::string text(folder);
  std::free(folder);
  return text;
}

// Only a leading '/' makes a path absolute.
bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

int32_t LastFileError() { return lastError; }

std::string FileErrorText(int32_t code) { return std::strerror(code); }

}  // namespace kvn::platform
