// The packed archive's layout, read and written: the 7-byte trailer with its "deZ" magic, the
// directory of bare entry names, and the stored entries (unpacked size + LZO1X stream). The file
// locator reads archives through it and the packer writes them through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvn::archive {

// Trailer, the archive's last bytes: the magic, then the directory position (int32).
inline constexpr char kMagic[3] = {'d', 'e', 'Z'};
inline constexpr size_t kTrailerSize = 7;
// A directory entry's name length is one byte; 0 ends the directory.
inline constexpr size_t kMaxNameLength = 255;
// A stored entry starts with its unpacked size (uint32).
inline constexpr size_t kUnpackedSizeBytes = 4;
// All positions are int32: an archive (or the file it is appended to) reaches at most this far.
inline constexpr int64_t kMaxArchiveSize = INT32_MAX;

// Random access to the bytes of an archive: a file or a memory block.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual int64_t Size() const = 0;
  // Reads up to count bytes at offset; returns how many were read (fewer only at the end or on
  // an error).
  virtual size_t ReadAt(int64_t offset, void* destination, size_t count) const = 0;
};

// An archive in memory: a view of bytes that must outlive the source.
class SpanSource final : public ArchiveSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* destination, size_t count) const override;

 private:
  std::span<const uint8_t> bytes_;
};

// A stored position (>= 0 from the start, negative from the end) as an offset from the start;
// -1 when it lies outside the archive.
int64_t ResolvePosition(int32_t stored, int64_t archiveSize);

// The directory's offset from the start when the source ends with a valid trailer, else -1.
int64_t ReadDirectoryOffset(const ArchiveSource& source);

struct DirectoryEntry {
  std::string name;
  int32_t dataPosition = 0;  // as stored: negative counts from the end
  int32_t storedSize = 0;
};

// Walks the directory from its offset. Next gives false at the end: a name length of 0, or an
// entry cut off by the end of the archive (a truncated archive ends its directory there).
class DirectoryReader {
 public:
  DirectoryReader(const ArchiveSource& source, int64_t offset);
  bool Next(DirectoryEntry* entry);

 private:
  bool Fill(size_t needed);

  const ArchiveSource& source_;
  int64_t nextOffset_;  // source offset of buffer_'s end
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;  // first unread byte of buffer_
};

// The last component of a requested name: what follows its last '/' or '\'.
std::string_view BareName(std::string_view name);

// Whether an entry name equals the bare name, ASCII letters compared without case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The first entry whose whole name equals the bare name of the request; false when none.
bool FindEntry(const ArchiveSource& source, std::string_view requestedName, DirectoryEntry* found);

// The stored bytes of an entry; empty when they lie outside the archive or cannot be read.
std::vector<uint8_t> ReadStoredEntry(const ArchiveSource& source, const DirectoryEntry& entry);

// Unpacks stored bytes (unpacked size, then an LZO1X stream) with the bounds-checking decompressor.
// Anything corrupt (too short, a size the stream cannot reach, a stream error, an output shorter
// than announced) gives an empty file.
std::vector<uint8_t> UnpackEntry(const std::vector<uint8_t>& stored);

// ---- Writing -----------------------------------------------------------------------------------

// The stored form of a file: its size, then its LZO1X-999 stream.
std::vector<uint8_t> PackEntry(const uint8_t* data, size_t size);

// The archive for files already packed, laid out as: every stored entry, the directory, the
// trailer. Every position is written from the archive's end, so the archive stays valid wherever
// it is appended. Entry names must be 1 to 255 bytes. False when the archive would be too large.
struct PackedFile {
  std::string name;
  std::vector<uint8_t> stored;
};
bool BuildArchive(const std::vector<PackedFile>& files, std::vector<uint8_t>* archive);

}  // namespace kvn::archive
