// LocateFile over the disk and the packed archive, the two locator singletons, and reading a
// located result into memory. Temporary files are made so that a link planted in the shared
// temporary folder cannot redirect them (new files only, links refused, private to the user).
#include "runtime/files/file_locator.h"

#include "runtime/files/archive_format.h"
#include "runtime/files/files_state.h"
#include "runtime/files/native_file.h"
#include "runtime/platform/platform.h"

namespace kvn {

FileLocator* GeneralLocator() { return Files().generalLocator.get(); }

FileLocator* StreamLocator() { return Files().streamLocator.get(); }

namespace {

// Serves the archive reader from an open disk file through positional reads. SearchArchive keeps
// ownership of the handle and closes it after the search.
class FileSource final : public archive::ArchiveSource {
 public:
  explicit FileSource(FileHandle file, int64_t size) : file_(file), size_(size) {}
  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t offset, void* destination, size_t count) const override {
    return PreadFully(file_, offset, destination, count);
  }

 private:
  FileHandle file_;
  int64_t size_;
};

// The archive's entry for the name, with its stored bytes. Returns false and clears
// archiveEnabled when the archive cannot be opened or has no trailer; *found tells whether the
// archive holds the name.
bool SearchArchive(FileLocator& locator, const std::string& name, bool* found, archive::DirectoryEntry* entry,
                   std::vector<uint8_t>* stored) {
  auto search = [&](const archive::ArchiveSource& source) {
    // Without a readable directory offset the archive counts as unusable.
    if (archive::ReadDirectoryOffset(source) < 0) return false;
    *found = archive::FindEntry(source, name, entry);
    if (*found) *stored = archive::ReadStoredEntry(source, *entry);
    return true;
  };
  bool usable = false;
  if (IsMemoryReference(locator.archiveName)) {
    // An archive held in memory is searched directly over the block's bytes.
    if (const MemoryBlock block = FindMemoryBlock(locator.archiveName)) usable = search(archive::SpanSource(*block));
  } else {
    const FileHandle file =
        platform::OpenFile(NativePath(locator.archiveName), platform::kOpenRead | platform::kOpenNonBlocking);
    if (file != kNoFile) {
      platform::PathInfo info;
      // Only a regular file is searched. Anything else counts as unusable and disables the
      // archive.
      if (platform::FileInfo(file, &info) && info.isRegular) usable = search(FileSource(file, info.size));
      platform::CloseFile(file);
    }
  }
  // Once this is cleared, LocateFile never searches this locator's archive again.
  if (!usable) locator.archiveEnabled = false;
  return usable;
}

// "dez", a letter from the data position, one from the stored size, then the entry name.
std::string TempFileName(const archive::DirectoryEntry& entry) {
  std::string path = platform::TempFolder() + "dez";
  // Example: dataPosition 300 gives 300 & 255 = 44 and 44 % 26 = 18, so 'S'. storedSize 27 gives
  // 'B'. The path then ends in "dezSB" followed by the entry name.
  path += static_cast<char>('A' + (entry.dataPosition & 255) % 26);
  path += static_cast<char>('A' + (entry.storedSize & 255) % 26);
  return path + entry.name;
}

bool WriteTempFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Any file of that name is removed first, because the create-new open fails on an existing name.
  // The no-follow flag refuses a link put in its place.
  RemoveFileOrDirectory(path);
  const FileHandle file =
      platform::OpenFile(path, platform::kOpenRead | platform::kOpenWrite | platform::kOpenCreateNew |
                                   platform::kOpenNoFollow | platform::kOpenPrivate);
  if (file == kNoFile) return false;
  const bool written = WriteFully(file, bytes.data(), bytes.size());
  platform::CloseFile(file);
  // A partly written file is deleted, not left behind.
  if (!written) platform::RemoveFileName(path);
  return written;
}

}  // namespace

void CreateFileLocators(const std::string& archiveName) {
  // Releasing first deletes whatever earlier locators handed out before they are replaced.
  ReleaseFileLocators();
  Files().generalLocator = std::make_unique<FileLocator>(FileLocator{true, archiveName, {}, {}});
  Files().streamLocator = std::make_unique<FileLocator>(FileLocator{true, archiveName, {}, {}});
}

void ReleaseLocatedFile(FileLocator& locator) {
  if (locator.lastBlock != nullptr) {
    WithdrawMemoryBlock(locator.lastBlock);
    locator.lastBlock.reset();
  }
  if (!locator.lastTempFile.empty()) {
    RemoveFileOrDirectory(locator.lastTempFile);
    locator.lastTempFile.clear();
  }
}

void ReleaseFileLocators() {
  // Each locator holds its own last block and temporary file, so each is released on its own.
  for (std::unique_ptr<FileLocator>* locator : {&Files().generalLocator, &Files().streamLocator}) {
    if (*locator == nullptr) continue;
    ReleaseLocatedFile(**locator);
    locator->reset();
  }
}

bool LocateFile(FileLocator& locator, const std::string& name, std::string* result, bool toMemory) {
  // A result handed out earlier by this locator stops being valid here: its temporary file is
  // deleted and its block withdrawn.
  ReleaseLocatedFile(locator);
  result->clear();
  if (name.empty() || name.size() > kMaxLocatedName) return false;
  *result = name;
  platform::PathInfo info;
  // A disk file shadows an archive entry of the same name.
  if (platform::QueryPath(NativePath(name), &info) && !info.isDirectory) return true;
  if (!locator.archiveEnabled) return false;
  // An empty archive name disables the archive for good.
  if (locator.archiveName.empty()) {
    locator.archiveEnabled = false;
    return false;
  }
  bool found = false;
  archive::DirectoryEntry entry;
  std::vector<uint8_t> stored;
  if (!SearchArchive(locator, name, &found, &entry, &stored)) return false;
  // After a search, a miss leaves "" in the result instead of the name.
  result->clear();
  if (!found) return false;
  auto block = std::make_shared<const std::vector<uint8_t>>(archive::UnpackEntry(stored));
  if (toMemory) {
    // The locator keeps the block, so it lives at least until the next call.
    locator.lastBlock = block;
    *result = PublishMemoryBlock(block);
    return true;
  }
  const std::string path = TempFileName(entry);
  // A temporary path over the limit, or a failed write, returns false with result "" and records
  // nothing to release.
  if (path.size() > kMaxLocatedName || !WriteTempFile(path, *block)) return false;
  locator.lastTempFile = path;
  *result = path;
  return true;
}

bool LocateGeneralFile(const std::string& name, std::string* result) {
  if (GeneralLocator() != nullptr) return LocateFile(*GeneralLocator(), name, result, true);
  // This fresh locator has its archive disabled, so before start-up only disk files are found.
  FileLocator diskOnly{false, {}, {}, {}};
  return LocateFile(diskOnly, name, result, true);
}

MemoryBlock LoadLocatedFile(const std::string& located) {
  if (IsMemoryReference(located)) return FindMemoryBlock(located);
  std::vector<uint8_t> bytes;
  // A path is read whole from disk; a failed read gives null.
  if (!ReadWholeFile(located, &bytes)) return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

}  // namespace kvn
