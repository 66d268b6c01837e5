// The eight numbered file channels of the scripts (0 to 7): open, typed reads and writes in
// little-endian order, text lines, positioning, end of file, close. A channel reads a disk file or
// a memory block that the file locator unpacked. Misuse a script cannot continue from (a bad
// channel number, a read past the end, a write to a channel that cannot take it) records its code
// and ends the program through EndProgram.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files/memory_block.h"
#include "runtime/files/native_file.h"
#include "runtime/values/rt_string.h"

namespace kvn {

inline constexpr int32_t kChannelCount = 8;
// ReadLine gives at most this many bytes; a longer line continues at the next call.
inline constexpr int32_t kMaxLineBytes = 1024;

// One channel record. Open when it has a disk handle or a memory block.
struct FileChannel {
  FileHandle diskHandle = kNoFile;
  MemoryBlock memoryBlock;  // held while the channel reads it
  int32_t size = 0;         // the file's size at opening, the block's size; 0 when writing
  int32_t position = 0;     // next read; reads advance it, writes do not

  bool IsOpen() const { return diskHandle >= 0 || memoryBlock != nullptr; }
};

// ---- Opening, closing, positioning ---------------------------------------------------------------

// mode > 0 reads (through the general file locator), 0 writes a new empty file, < 0 appends.
// 1 opened, 0 not (code 3; code 7 for a channel outside 0..7, which is not fatal here).
int32_t OpenChannel(double channel, const RtString& name, double mode);
void CloseChannel(double channel);
// Closes every channel (program end).
void CloseAllChannels();
// The lowest channel without a disk handle, or -1.
int32_t FreeChannel();
int32_t ChannelPosition(double channel);
// origin 0 from the start, > 0 from the position, < 0 from the end. A disk channel returns the new
// file offset (-1 when the system refuses it), a memory channel 0.
int32_t SeekChannel(double channel, double offset, double origin);
// 1 when the position has reached the size (always for writing channels and numbers outside 0..7).
int32_t EndOfChannel(double channel);

// ---- Typed reads ---------------------------------------------------------------------------------

int32_t ReadInt8(double channel);
int32_t ReadUInt8(double channel);
int32_t ReadInt16(double channel);
int32_t ReadUInt16(double channel);
int32_t ReadInt32(double channel);
int32_t ReadUInt32(double channel);  // the same 32 bits as ReadInt32
double ReadFloat(double channel);
double ReadDouble(double channel);
// Exactly count bytes (zero bytes included); "" for count <= 0 without touching the channel.
RtString ReadBytes(double channel, double count);
// The next line without its LF (and a CR before it), cut at a zero byte; at most 1024 bytes.
RtString ReadLine(double channel);
double ReadLineNumber(double channel);    // atof of the line
int32_t ReadLineInteger(double channel);  // atoi of the line

// ---- Typed writes (disk channels only) -------------------------------------------------------------

void WriteInt8(double channel, double value);  // the low byte
void WriteUInt8(double channel, double value);
void WriteInt16(double channel, double value);  // the low 16 bits
void WriteUInt16(double channel, double value);
void WriteInt32(double channel, double value);
void WriteUInt32(double channel, double value);
void WriteFloat(double channel, double value);
void WriteDouble(double channel, double value);
void WriteText(double channel, const RtString& text);  // no line end
void WriteLine(double channel, const RtString& text);  // then CR LF

// ---- Readers of the runtime's own (settings, line store, copies) -----------------------------------

// Opens an already located name for reading: a "mem://" reference or a disk file.
bool OpenLocatedForReading(FileChannel& record, const std::string& located);
// ReadLine's rules on any record; false where a script's ReadLine would end the program.
bool ReadLineFrom(FileChannel& record, std::string* line);
void CloseRecord(FileChannel& record);

}  // namespace kvn
