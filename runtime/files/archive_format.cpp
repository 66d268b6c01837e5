// Reading and writing the packed archive's trailer, directory and stored entries, and the LZO1X
// packing and unpacking of entries.
#include "runtime/files/archive_format.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace kvn::archive {
namespace {

// DirectoryReader asks the source for this many bytes per read, however short the entry it needs.
constexpr size_t kDirectoryChunk = 4096;
// LZO1X reaches at most 255 output bytes for one input byte (a run length extension byte); an
// announced size beyond that bound cannot come from the stream and is refused before allocating.
constexpr uint64_t kMaxExpansion = 256;
// The slack lets small entries through whose packed stream is only a few bytes long. Ten packed
// bytes allow an announced size of up to 10 × 256 + 1024 = 3584.
constexpr uint64_t kExpansionSlack = 1024;

// Little-endian, low byte first. The bytes are assembled as unsigned so that shifting into the top
// byte never overflows a signed value; negative positions come back from the final cast.
int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Writes low byte first, the order ReadInt32 reads.
void AppendInt32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// std::call_once runs lzo_init exactly once per process, even when several threads pack or unpack
// at the same time.
void InitLzo() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (lzo_init() != LZO_E_OK) std::abort();  // a library built for another ABI: nothing can work
  });
}

// Only A to Z are folded, independent of the locale. Bytes outside ASCII compare exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

size_t SpanSource::ReadAt(int64_t offset, void* destination, size_t count) const {
  // A negative offset, an offset at or past the end (so any offset for an empty span), or a zero
  // count reads nothing. Otherwise count is clipped to the bytes that remain.
  if (offset < 0 || offset >= Size() || count == 0) return 0;
  const size_t n = std::min(count, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(destination, bytes_.data() + offset, n);
  return n;
}

int64_t ResolvePosition(int32_t stored, int64_t archiveSize) {
  // In a 100-byte archive, stored -10 gives 90, while stored -200 gives -100 and is refused. An
  // offset equal to the size is also refused.
  const int64_t offset = stored >= 0 ? stored : archiveSize + stored;
  return offset >= 0 && offset < archiveSize ? offset : -1;
}

int64_t ReadDirectoryOffset(const ArchiveSource& source) {
  const int64_t size = source.Size();
  if (size < static_cast<int64_t>(kTrailerSize)) return -1;
  // The trailer is the last 7 bytes: the 3 magic bytes, then the int32 directory position.
  uint8_t trailer[kTrailerSize];
  if (source.ReadAt(size - kTrailerSize, trailer, kTrailerSize) != kTrailerSize) return -1;
  if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return -1;
  return ResolvePosition(ReadInt32(trailer + sizeof kMagic), size);
}

DirectoryReader::DirectoryReader(const ArchiveSource& source, int64_t offset) : source_(source), nextOffset_(offset) {}

bool DirectoryReader::Fill(size_t needed) {
  // It loops because a read may return fewer bytes than needed. Consumed bytes are erased before
  // each read, so the buffer holds only unread bytes. It returns false once the source yields
  // nothing, leaving a partial entry unread.
  while (buffer_.size() - start_ < needed) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(start_));
    start_ = 0;
    const size_t have = buffer_.size();
    buffer_.resize(have + kDirectoryChunk);
    const size_t got = source_.ReadAt(nextOffset_, buffer_.data() + have, kDirectoryChunk);
    buffer_.resize(have + got);
    nextOffset_ += static_cast<int64_t>(got);
    if (got == 0) return false;
  }
  return true;
}

bool DirectoryReader::Next(DirectoryEntry* entry) {
  if (!Fill(1)) return false;
  const size_t nameLength = buffer_[start_];
  if (nameLength == 0) return false;
  // Entry layout: length byte, name, int32 data position, int32 stored size, 1 + n + 8 bytes in
  // all. start_ moves only after a whole entry is present.
  if (!Fill(1 + nameLength + 8)) return false;
  const uint8_t* p = buffer_.data() + start_ + 1;
  entry->name.assign(reinterpret_cast<const char*>(p), nameLength);
  entry->dataPosition = ReadInt32(p + nameLength);
  entry->storedSize = ReadInt32(p + nameLength + 4);
  start_ += 1 + nameLength + 8;
  return true;
}

std::string_view BareName(std::string_view name) {
  // "dir/sub\a.txt" gives "a.txt". A request ending in a separator gives an empty name, which
  // matches no entry, since Next never yields an empty name.
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool FindEntry(const ArchiveSource& source, std::string_view requestedName, DirectoryEntry* found) {
  // The trailer is read again on every call and the directory is scanned from its start. With
  // duplicate names, the first entry wins.
  const int64_t directory = ReadDirectoryOffset(source);
  if (directory < 0) return false;
  const std::string_view bare = BareName(requestedName);
  DirectoryReader reader(source, directory);
  DirectoryEntry entry;
  while (reader.Next(&entry)) {
    if (SameNameIgnoringCase(entry.name, bare)) {
      *found = std::move(entry);
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> ReadStoredEntry(const ArchiveSource& source, const DirectoryEntry& entry) {
  const int64_t size = source.Size();
  const int64_t offset = ResolvePosition(entry.dataPosition, size);
  // The check is written as storedSize > size - offset rather than offset + storedSize > size so
  // that the sum cannot overflow. A stored size of zero or less gives empty.
  if (offset < 0 || entry.storedSize <= 0 || entry.storedSize > size - offset) return {};
  std::vector<uint8_t> stored(static_cast<size_t>(entry.storedSize));
  if (source.ReadAt(offset, stored.data(), stored.size()) != stored.size()) return {};
  return stored;
}

std::vector<uint8_t> UnpackEntry(const std::vector<uint8_t>& stored) {
  if (stored.size() < kUnpackedSizeBytes) return {};
  const uint32_t unpackedSize = static_cast<uint32_t>(ReadInt32(stored.data()));
  const size_t packedSize = stored.size() - kUnpackedSizeBytes;
  // A zero announced size is refused, so an entry packed from an empty file also reads back empty.
  if (unpackedSize == 0 || unpackedSize > packedSize * kMaxExpansion + kExpansionSlack) return {};
  InitLzo();
  std::vector<uint8_t> unpacked;
  try {
    // An announced size can approach 4 GiB, so a failed allocation is caught and treated as
    // unreadable.
    unpacked.resize(unpackedSize);
  } catch (const std::bad_alloc&) {
    return {};
  }
  lzo_uint outLength = unpacked.size();
  const int status =
      lzo1x_decompress_safe(stored.data() + kUnpackedSizeBytes, packedSize, unpacked.data(), &outLength, nullptr);
  // Output shorter than announced counts as corrupt, not as a short file.
  if (status != LZO_E_OK || outLength != unpacked.size()) return {};
  return unpacked;
}

std::vector<uint8_t> PackEntry(const uint8_t* data, size_t size) {
  InitLzo();
  std::vector<uint8_t> stored;
  AppendInt32(stored, static_cast<uint32_t>(size));
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  // The library's worst case for incompressible input.
  stored.resize(kUnpackedSizeBytes + size + size / 16 + 64 + 3);
  lzo_uint packedLength = stored.size() - kUnpackedSizeBytes;
  // When size is 0, data may be null, so the compressor gets a valid one-byte address instead.
  static const uint8_t kNoData = 0;
  if (lzo1x_999_compress(size == 0 ? &kNoData : data, size, stored.data() + kUnpackedSizeBytes, &packedLength,
                         work.data()) != LZO_E_OK) {
    std::abort();  // the compressor cannot fail on a buffer of the documented worst-case size
  }
  // The buffer is trimmed from the worst-case size to the length actually produced.
  stored.resize(kUnpackedSizeBytes + packedLength);
  return stored;
}

bool BuildArchive(const std::vector<PackedFile>& files, std::vector<uint8_t>* archive) {
  std::vector<uint8_t> out;
  std::vector<int64_t> dataOffsets;
  for (const PackedFile& file : files) {
    dataOffsets.push_back(static_cast<int64_t>(out.size()));
    out.insert(out.end(), file.stored.begin(), file.stored.end());
  }
  const int64_t directoryOffset = static_cast<int64_t>(out.size());
  // The total covers data, the entries of 1 + name + 8 bytes, the 0 terminator and the trailer. It
  // must be known before any position is written, because positions count back from it.
  int64_t total = directoryOffset + 1 + static_cast<int64_t>(kTrailerSize);
  for (const PackedFile& file : files) total += 1 + static_cast<int64_t>(file.name.size()) + 8;
  if (total > kMaxArchiveSize) return false;
  // Positions from the end: offset - total is negative for every byte of the archive.
  for (size_t i = 0; i < files.size(); ++i) {
    const PackedFile& file = files[i];
    // On a bad name the function returns false with *archive untouched, even though out is half
    // built.
    if (file.name.empty() || file.name.size() > kMaxNameLength) return false;
    out.push_back(static_cast<uint8_t>(file.name.size()));
    out.insert(out.end(), file.name.begin(), file.name.end());
    // One 100-byte entry named "a" gives total 100 + 1 + 7 + 10 = 118. The entry's position is
    // stored as -118, which ResolvePosition turns back into 0.
    AppendInt32(out, static_cast<uint32_t>(static_cast<int32_t>(dataOffsets[i] - total)));
    AppendInt32(out, static_cast<uint32_t>(file.stored.size()));
  }
  out.push_back(0);
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  // In the same example, the directory at 100 is stored as -18.
  AppendInt32(out, static_cast<uint32_t>(static_cast<int32_t>(directoryOffset - total)));
  *archive = std::move(out);
  return true;
}

}  // namespace kvn::archive
