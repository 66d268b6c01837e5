// The channel table and its operations: opening through the file locator, typed reads and writes
// in little-endian order, ReadLine's 64-byte pieces and 1024-byte limit, positioning.
#include "runtime/files/file_channels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "runtime/files/file_locator.h"
#include "runtime/files/files_state.h"
#include "runtime/files/native_file.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// ReadDiskLine reads in pieces of this size, then seeks back over whatever it read past the LF.
constexpr size_t kLinePiece = 64;
// ReadBytes grows its disk buffer by at most this many bytes per read.
constexpr size_t kReadBytesPiece = 65536;

// Records the code and ends the program; returns only while an end is already under way.
void Fatal(int32_t code) { EndProgramOnError(code); }

// Positions saturate instead of wrapping: 2147483000 + 1000 stays at INT32_MAX.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

void Advance(FileChannel& record, int64_t count) { record.position = ClampToInt32(record.position + count); }

// The channel of a script number; null (after ending the program with code 7) outside 0..7.
FileChannel* ChannelOrEnd(double channel) {
  const int32_t number = TruncateToInt32(channel);
  // An out-of-range number such as 8 or -1 ends the program here. EndOfChannel instead just
  // answers 1 for such a number.
  if (number < 0 || number >= kChannelCount) {
    Fatal(kErrorOutOfMemory);
    return nullptr;
  }
  return &Files().channels[number];
}

// A script number as an integer whose low bytes are written: truncated toward zero, saturating.
int64_t WrittenInteger(double value) {
  // NaN is the only value unequal to itself; it is written as 0.
  if (!(value == value)) return 0;
  // 9.2e18 lies just inside the int64 range (about 9.22e18), so the cast below is always defined.
  // Values beyond it saturate.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// n bytes at the channel's position into destination. False where the script's read must end the
// program. A memory block that ends inside the value gives what remains and zeros for the rest.
bool ReadRaw(FileChannel& record, uint8_t* destination, size_t count) {
  // The destination is zeroed first, so a failed or short read leaves zeros, which the typed reads
  // then return.
  std::memset(destination, 0, count);
  if (record.diskHandle >= 0) {
    // On disk the position advances by the full count before the read, whether or not the read
    // succeeds.
    Advance(record, static_cast<int64_t>(count));
    return ReadFully(record.diskHandle, destination, count) == count;
  }
  if (record.memoryBlock == nullptr) return false;
  // A position before the block (a seek back past its start) must not read before it.
  if (record.position < 0 || record.position > record.size) return false;
  const size_t available = static_cast<size_t>(record.size - record.position);
  // At position == size, n is 0 and the call still succeeds. Reading at a block's end therefore
  // gives zeros without ending the program.
  const size_t n = std::min(count, available);
  std::memcpy(destination, record.memoryBlock->data() + record.position, n);
  Advance(record, static_cast<int64_t>(n));
  return true;
}

template <size_t N>
bool ReadValue(double channel, uint8_t (&bytes)[N]) {
  std::memset(bytes, 0, N);
  FileChannel* record = ChannelOrEnd(channel);
  if (record == nullptr) return false;
  if (!ReadRaw(*record, bytes, N)) {
    Fatal(kErrorNoSuchFile);
    return false;
  }
  return true;
}

uint64_t LittleEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  // The loop walks from the highest byte down, so bytes[0] ends up least significant: {0x34, 0x12}
  // gives 0x1234.
  for (size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

void WriteRaw(double channel, const void* bytes, size_t count) {
  FileChannel* record = ChannelOrEnd(channel);
  if (record == nullptr) return;
  // A closed channel, a memory channel, or a short write ends the program.
  if (record->diskHandle < 0 || !WriteFully(record->diskHandle, bytes, count)) Fatal(kErrorNoSuchFile);
}

void WriteLittleEndian(double channel, uint64_t value, size_t count) {
  uint8_t bytes[8];
  // The low bytes go first and higher bytes are dropped. WriteInt16 of -2 stores FE FF; WriteInt8
  // of 300 stores 0x2C.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  WriteRaw(channel, bytes, count);
}

// Reads one piece; -1 on a read error.
int64_t ReadPiece(FileHandle file, char* destination, size_t count) {
  return platform::ReadFile(file, destination, count);
}

// The disk side of ReadLine: pieces of 64 bytes up to 1024; the end of the file acts as an LF.
bool ReadDiskLine(FileChannel& record, char* buffer, size_t* length, bool* ended) {
  size_t got = 0;
  size_t lineFeed = std::string::npos;
  bool atEnd = false;
  while (got < static_cast<size_t>(kMaxLineBytes)) {
    const size_t want = std::min(kLinePiece, static_cast<size_t>(kMaxLineBytes) - got);
    const int64_t n = ReadPiece(record.diskHandle, buffer + got, want);
    // A read error fails at once. An empty read fails only when nothing was read yet. So the end
    // of the file at a line's start fails, but a last line without an LF is still returned.
    if (n < 0 || (n == 0 && got == 0)) return false;
    Advance(record, n);
    // Only the new piece is searched, since the earlier pieces held no LF.
    const void* found = std::memchr(buffer + got, '\n', static_cast<size_t>(n));
    got += static_cast<size_t>(n);
    if (found != nullptr) {
      lineFeed = static_cast<size_t>(static_cast<const char*>(found) - buffer);
      break;
    }
    // A short piece means the end of the file. A full 1024 bytes without an LF leaves atEnd false.
    if (static_cast<size_t>(n) < want) {
      atEnd = true;
      break;
    }
  }
  size_t consumed;
  // There are three outcomes. If an LF was found, the line excludes it and the LF is consumed. At
  // the end of the file, the line is everything read. If 1024 bytes came without an LF, nothing
  // more is consumed; the next call reads the rest, and ended stays false.
  if (lineFeed != std::string::npos) {
    *length = lineFeed;
    consumed = lineFeed + 1;
  } else if (atEnd) {
    *length = got;
    consumed = got + 1;  // past the assumed LF: one byte beyond the end, so the channel is at its end
  } else {
    *length = got;
    consumed = got;
  }
  // Example: a 64-byte piece with its LF at 10 gives consumed 11 and back -53. This rewinds both
  // the file and the position to just after the LF. At the end of the file, back is +1.
  const int64_t back = static_cast<int64_t>(consumed) - static_cast<int64_t>(got);
  platform::SeekFile(record.diskHandle, back, platform::SeekFrom::kCurrent);
  Advance(record, back);
  *ended = lineFeed != std::string::npos || atEnd;
  return true;
}

// The memory side: up to the next LF or the block's end, at most 1024 bytes.
bool ReadMemoryLine(FileChannel& record, char* buffer, size_t* length, bool* ended) {
  // At or past the block's end the read fails, so a script's ReadLine ends the program there.
  if (record.position < 0 || record.position >= record.size) return false;
  const size_t available = static_cast<size_t>(record.size - record.position);
  const size_t scan = std::min(available, static_cast<size_t>(kMaxLineBytes));
  const char* start = reinterpret_cast<const char*>(record.memoryBlock->data()) + record.position;
  const void* found = std::memchr(start, '\n', scan);
  size_t consumed;
  // With no LF in the scan, ended is true only if the scan reached the block's end. A 1500-byte
  // last line comes back as 1024 bytes (not ended), then 476.
  if (found != nullptr) {
    *length = static_cast<size_t>(static_cast<const char*>(found) - start);
    consumed = *length + 1;
    *ended = true;
  } else {
    *length = scan;
    consumed = scan;
    *ended = scan == available;
  }
  std::memcpy(buffer, start, *length);
  Advance(record, static_cast<int64_t>(consumed));
  return true;
}

// These are the same limits LocateFile puts on the names it searches.
bool RefusedName(const std::string& name) { return name.empty() || name.size() > kMaxLocatedName; }

}  // namespace

// ---- Records ---------------------------------------------------------------------------------------

bool OpenLocatedForReading(FileChannel& record, const std::string& located) {
  CloseRecord(record);
  if (IsMemoryReference(located)) {
    MemoryBlock block = FindMemoryBlock(located);
    // Sizes above INT32_MAX are refused, because the record's size and position are 32-bit.
    if (block == nullptr || block->size() > static_cast<size_t>(INT32_MAX)) return false;
    record.size = static_cast<int32_t>(block->size());
    record.memoryBlock = std::move(block);
    return true;
  }
  int64_t size = 0;
  const FileHandle file = OpenExistingForReading(NativePath(located), &size);
  if (file == kNoFile) return false;
  if (size > INT32_MAX) {  // positions and sizes are 32-bit
    platform::CloseFile(file);
    return false;
  }
  record.diskHandle = file;
  record.size = static_cast<int32_t>(size);
  return true;
}

bool ReadLineFrom(FileChannel& record, std::string* line) {
  // The buffer's kMaxLineBytes matches the 1024-byte limit of both line readers, so neither writes
  // past it.
  char buffer[kMaxLineBytes];
  size_t length = 0;
  bool ended = false;
  if (record.diskHandle >= 0) {
    if (!ReadDiskLine(record, buffer, &length, &ended)) return false;
  } else if (record.memoryBlock != nullptr) {
    if (!ReadMemoryLine(record, buffer, &length, &ended)) return false;
  } else {
    return false;
  }
  // One CR before the LF, or before the end, is dropped, so CRLF lines come back bare. A line cut
  // at 1024 bytes keeps its last CR.
  if (ended && length > 0 && buffer[length - 1] == '\r') --length;
  // The line is then cut before its first zero byte, if there is one.
  const void* zero = std::memchr(buffer, 0, length);
  if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - buffer);
  line->assign(buffer, length);
  return true;
}

void CloseRecord(FileChannel& record) {
  if (record.diskHandle >= 0) platform::CloseFile(record.diskHandle);
  // The reset releases the block and returns size and position to 0.
  record = FileChannel{};
}

// ---- Opening, closing, positioning ---------------------------------------------------------------

int32_t OpenChannel(double channel, const RtString& name, double mode) {
  // Failures here are reported only through the last error and a 0 return; OpenChannel never ends
  // the program.
  ClearLastError();
  const int32_t number = TruncateToInt32(channel);
  if (number < 0 || number >= kChannelCount) {
    SetLastError(kErrorOutOfMemory);
    return 0;
  }
  FileChannel& record = Files().channels[number];
  CloseRecord(record);
  const std::string fileName = name.c_str();
  const int32_t openMode = TruncateToInt32(mode);
  // A mode above 0 reads through the general locator (disk or archive), 0 creates a new file, and
  // below 0 appends.
  if (openMode > 0) {
    std::string located;
    // A failed locate sets the error. An empty result returns at once, while a result still
    // holding the name goes on to the open attempt.
    if (!LocateGeneralFile(fileName, &located)) SetLastError(kErrorNoSuchFile);
    if (located.empty()) return 0;
    if (!OpenLocatedForReading(record, located)) {
      SetLastError(kErrorNoSuchFile);
      return 0;
    }
    return 1;
  }
  // Writing never targets a memory reference. Empty names and names over kMaxLocatedName are
  // refused.
  if (IsMemoryReference(fileName) || RefusedName(fileName)) {
    SetLastError(kErrorNoSuchFile);
    return 0;
  }
  const std::string path = NativePath(fileName);
  // A write record keeps size and position 0 from CloseRecord.
  record.diskHandle = openMode == 0 ? CreateNewFile(path) : OpenForAppending(path);
  if (record.diskHandle < 0) {
    SetLastError(kErrorNoSuchFile);
    return 0;
  }
  return 1;
}

void CloseChannel(double channel) {
  FileChannel* record = ChannelOrEnd(channel);
  if (record == nullptr) return;
  ClearLastError();
  CloseRecord(*record);
}

void CloseAllChannels() {
  for (FileChannel& record : Files().channels) CloseRecord(record);
}

int32_t FreeChannel() {
  for (int32_t i = 0; i < kChannelCount; ++i) {
    // Only the disk handle is checked. The result is -1 when every one of the kChannelCount
    // records has one.
    if (Files().channels[i].diskHandle < 0) return i;
  }
  return -1;
}

int32_t ChannelPosition(double channel) {
  const FileChannel* record = ChannelOrEnd(channel);
  return record == nullptr ? 0 : record->position;
}

int32_t SeekChannel(double channel, double offset, double origin) {
  FileChannel* record = ChannelOrEnd(channel);
  if (record == nullptr) return 0;
  const int32_t distance = TruncateToInt32(offset);
  const int32_t from = TruncateToInt32(origin);
  // Origin 0 counts from the start, above 0 from the recorded position, and below 0 from the size.
  // With size 100, offset -10 and origin -1, the position becomes 90.
  const int64_t base = from == 0 ? 0 : from > 0 ? record->position : record->size;
  record->position = ClampToInt32(base + distance);
  // A memory channel only moves the recorded position and returns 0. A disk channel also moves the
  // file and returns its new offset, or -1 when the seek fails.
  if (record->diskHandle < 0) return 0;
  const int64_t moved = platform::SeekFile(record->diskHandle, distance,
                                           from == 0  ? platform::SeekFrom::kStart
                                           : from > 0 ? platform::SeekFrom::kCurrent
                                                      : platform::SeekFrom::kEnd);
  return moved < 0 ? -1 : ClampToInt32(moved);
}

int32_t EndOfChannel(double channel) {
  const int32_t number = TruncateToInt32(channel);
  // An out-of-range number answers 1. A write channel has size 0, so it always reports its end.
  if (number < 0 || number >= kChannelCount) return 1;
  return Files().channels[number].position >= Files().channels[number].size ? 1 : 0;
}

// ---- Typed reads ---------------------------------------------------------------------------------

int32_t ReadInt8(double channel) {
  uint8_t b[1];
  ReadValue(channel, b);
  // The byte is sign-extended: 0xFF gives -1 here and 255 from ReadUInt8.
  return static_cast<int8_t>(b[0]);
}

int32_t ReadUInt8(double channel) {
  uint8_t b[1];
  ReadValue(channel, b);
  return b[0];
}

int32_t ReadInt16(double channel) {
  uint8_t b[2];
  ReadValue(channel, b);
  return static_cast<int16_t>(LittleEndian(b, 2));
}

int32_t ReadUInt16(double channel) {
  uint8_t b[2];
  ReadValue(channel, b);
  return static_cast<uint16_t>(LittleEndian(b, 2));
}

int32_t ReadInt32(double channel) {
  uint8_t b[4];
  ReadValue(channel, b);
  return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(b, 4)));
}

// ReadUInt32 returns the same bits as ReadInt32, so values above INT32_MAX come back negative.
int32_t ReadUInt32(double channel) { return ReadInt32(channel); }

double ReadFloat(double channel) {
  uint8_t b[4];
  ReadValue(channel, b);
  // The float widens to double exactly.
  return std::bit_cast<float>(static_cast<uint32_t>(LittleEndian(b, 4)));
}

double ReadDouble(double channel) {
  uint8_t b[8];
  ReadValue(channel, b);
  return std::bit_cast<double>(LittleEndian(b, 8));
}

RtString ReadBytes(double channel, double count) {
  FileChannel* record = ChannelOrEnd(channel);
  const int32_t n = TruncateToInt32(count);
  // A count of zero or less gives "" without reading.
  if (record == nullptr || n <= 0) return {};
  std::string bytes;
  if (record->diskHandle >= 0) {
    // In pieces, so that a count far beyond the file ends the program before it allocates much.
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      // Example: 100000 bytes are read as 65536 then 34464. A failed piece ends the program and
      // drops what was read.
      const size_t piece = std::min(kReadBytesPiece, static_cast<size_t>(n) - done);
      bytes.resize(done + piece);
      if (!ReadRaw(*record, reinterpret_cast<uint8_t*>(bytes.data() + done), piece)) {
        Fatal(kErrorNoSuchFile);
        return {};
      }
      done += piece;
    }
  } else {
    // A memory block is read with one allocation. Bytes past the block's end come back as zeros,
    // because ReadRaw succeeds with a short copy.
    bytes.resize(static_cast<size_t>(n));
    if (!ReadRaw(*record, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) {
      Fatal(kErrorNoSuchFile);
      return {};
    }
  }
  return RtString(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

RtString ReadLine(double channel) {
  FileChannel* record = ChannelOrEnd(channel);
  if (record == nullptr) return {};
  std::string line;
  if (!ReadLineFrom(*record, &line)) {
    Fatal(kErrorNoSuchFile);
    return {};
  }
  return RtString(line.data(), static_cast<uint32_t>(line.size()));
}

double ReadLineNumber(double channel) { return ToNumber(ReadLine(channel)); }

int32_t ReadLineInteger(double channel) { return ToInteger(ReadLine(channel)); }

// ---- Typed writes ----------------------------------------------------------------------------------

void WriteInt8(double channel, double value) {
  WriteLittleEndian(channel, static_cast<uint64_t>(WrittenInteger(value)), 1);
}
void WriteUInt8(double channel, double value) { WriteInt8(channel, value); }

void WriteInt16(double channel, double value) {
  WriteLittleEndian(channel, static_cast<uint64_t>(WrittenInteger(value)), 2);
}
void WriteUInt16(double channel, double value) { WriteInt16(channel, value); }

void WriteInt32(double channel, double value) {
  WriteLittleEndian(channel, static_cast<uint64_t>(WrittenInteger(value)), 4);
}
void WriteUInt32(double channel, double value) { WriteInt32(channel, value); }

void WriteFloat(double channel, double value) {
  // The value is narrowed to float first, so precision beyond float is lost.
  WriteLittleEndian(channel, std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
}

void WriteDouble(double channel, double value) { WriteLittleEndian(channel, std::bit_cast<uint64_t>(value), 8); }

// The raw bytes are written with no terminator or line end.
void WriteText(double channel, const RtString& text) { WriteRaw(channel, text.data, text.length); }

void WriteLine(double channel, const RtString& text) {
  RtString line = text;
  // The CR LF goes on a copy, leaving the caller's text unchanged; ReadLine strips it again.
  line.Append("\r\n", 2);
  WriteRaw(channel, line.data, line.length);
}

}  // namespace kvn
