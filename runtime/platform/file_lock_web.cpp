// Advisory file locks in the browser. Emscripten's own flock succeeds without locking anything, so an
// exclusive open (os_files.h) would not refuse a second opener; the web build compiles
// files_posix.cpp with its flock calls made to this one (runtime/CMakeLists.txt), which keeps the
// locks of the program's open files itself, one holder per file, as flock does between two opens of
// one file on Linux. A lock ends with LOCK_UN or with the close of the open that holds it. The
// runtime takes only exclusive locks; a shared one is held the same way.
#include <emscripten/emscripten.h>
#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>

// The holders live beside the file system's own table of opens, which tells a lock's open from a
// later one that reuses its descriptor: 1 when the descriptor holds (or released) the file's lock, 0
// when another open holds it.
EM_JS(int, KvnWebFileLock, (int fd, double device, double inode, int release), {
  var locks = Module["kvnFileLocks"] || (Module["kvnFileLocks"] = {});
  var file = device + ":" + inode;
  var held = locks[file];
  if (held && FS.getStream(held.fd) != held.open) {
    delete locks[file];
    held = undefined;
  }
  if (release) {
    if (held && held.fd == fd) delete locks[file];
    return 1;
  }
  if (held && held.fd != fd) return 0;
  locks[file] = {fd : fd, open : FS.getStream(fd)};
  return 1;
});

extern "C" int KvnWebFlock(int fd, int operation) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return -1;
  const int kind = operation & ~LOCK_NB;
  if (kind != LOCK_EX && kind != LOCK_SH && kind != LOCK_UN) {
    errno = EINVAL;
    return -1;
  }
  if (KvnWebFileLock(fd, static_cast<double>(info.st_dev), static_cast<double>(info.st_ino), kind == LOCK_UN) != 0)
    return 0;
  // One process: a wait for the lock would never end.
  if ((operation & LOCK_NB) != 0) {
    errno = EWOULDBLOCK;
  } else {
    errno = EDEADLK;
  }
  return -1;
}
