// The packer: input checks, LZO1X-999 packing through the runtime's archive layout, writing to a
// temporary file beside the output, verification by reading the archive back, then the rename.
#include "tools/packer/packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "runtime/files/archive_format.h"
#include "runtime/files/native_file.h"

namespace kvn::packer {
namespace {

class BytesSource final : public archive::ArchiveSource {
 public:
  explicit BytesSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* destination, size_t count) const override {
    if (offset < 0 || offset >= Size() || count == 0) return 0;
    const size_t n = std::min(count, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(destination, bytes_.data() + offset, n);
    return n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

struct Input {
  std::string path;
  struct stat info;
  std::vector<uint8_t> bytes;
};

bool ReadInput(const std::string& path, Input* input, std::string* error) {
  input->path = path;
  if (::stat(path.c_str(), &input->info) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(input->info.st_mode)) {
    *error = "cannot read " + path + ": not a regular file";
    return false;
  }
  if (!ReadWholeFile(path, &input->bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool CheckNames(const std::vector<std::string>& files, std::string* error) {
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string_view name = archive::BareName(files[i]);
    if (name.empty()) {
      *error = "no file name in " + files[i];
      return false;
    }
    if (name.size() > archive::kMaxNameLength) {
      *error = "the name of " + files[i] + " is longer than 255 bytes";
      return false;
    }
    for (size_t j = 0; j < i; ++j) {
      if (archive::SameNameIgnoringCase(name, archive::BareName(files[j]))) {
        *error = "two files with the same name (letter case aside): " + files[j] + " and " + files[i];
        return false;
      }
    }
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Every file must come back from the written bytes under its bare name, unchanged.
bool Verify(const std::vector<uint8_t>& written, const std::vector<Input>& files, std::string* error) {
  const BytesSource source(written);
  for (const Input& file : files) {
    archive::DirectoryEntry entry;
    if (!archive::FindEntry(source, file.path, &entry) ||
        archive::UnpackEntry(archive::ReadStoredEntry(source, entry)) != file.bytes) {
      *error = "verification failed: " + file.path + " does not read back from the archive";
      return false;
    }
  }
  return true;
}

bool WriteOutput(const std::string& output, mode_t mode, const std::vector<uint8_t>& executable,
                 const std::vector<uint8_t>& archiveBytes, std::string* temporary, std::string* error) {
  std::string pattern = output + ".partial-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot write " + output + ": " + std::strerror(errno);
    return false;
  }
  *temporary = pattern;
  const bool written = WriteFully(fd, executable.data(), executable.size()) &&
                       WriteFully(fd, archiveBytes.data(), archiveBytes.size()) && ::fchmod(fd, mode & 0777) == 0;
  const int savedErrno = errno;
  if (::close(fd) != 0 || !written) {
    *error = "cannot write " + output + ": " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  return true;
}

}  // namespace

bool Pack(const PackRequest& request, PackSummary* summary, std::string* error) {
  Input executable;
  if (!ReadInput(request.executable, &executable, error)) return false;
  if (!CheckNames(request.files, error)) return false;
  std::vector<Input> files(request.files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!ReadInput(request.files[i], &files[i], error)) return false;
  }
  struct stat outputInfo;
  if (::stat(request.output.c_str(), &outputInfo) == 0) {
    if (SameFile(outputInfo, executable.info)) {
      *error = "the output " + request.output + " is the executable itself";
      return false;
    }
    for (const Input& file : files) {
      if (SameFile(outputInfo, file.info)) {
        *error = "the output " + request.output + " is one of the files to pack";
        return false;
      }
    }
  }

  std::vector<archive::PackedFile> packed;
  summary->unpackedBytes = 0;
  for (const Input& file : files) {
    packed.push_back(
        {std::string(archive::BareName(file.path)), archive::PackEntry(file.bytes.data(), file.bytes.size())});
    summary->unpackedBytes += file.bytes.size();
  }
  std::vector<uint8_t> archiveBytes;
  if (!archive::BuildArchive(packed, &archiveBytes) ||
      executable.bytes.size() + archiveBytes.size() > static_cast<size_t>(archive::kMaxArchiveSize)) {
    *error = "the executable with its archive would exceed 2 GiB";
    return false;
  }

  std::string temporary;
  auto failed = [&] {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return false;
  };
  if (!WriteOutput(request.output, executable.info.st_mode, executable.bytes, archiveBytes, &temporary, error)) {
    return failed();
  }
  std::vector<uint8_t> written;
  if (!ReadWholeFile(temporary, &written) || written.size() != executable.bytes.size() + archiveBytes.size()) {
    *error = "verification failed: " + temporary + " does not read back whole";
    return failed();
  }
  if (!Verify(written, files, error)) return failed();
  if (::rename(temporary.c_str(), request.output.c_str()) != 0) {
    *error = "cannot write " + request.output + ": " + std::strerror(errno);
    return failed();
  }
  summary->fileCount = files.size();
  summary->archiveBytes = archiveBytes.size();
  return true;
}

}  // namespace kvn::packer
