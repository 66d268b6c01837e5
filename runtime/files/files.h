/// Files and settings: the eight numbered file channels, the file-system operations, INI settings
/// files, the line store, platform information and the environment, and the text cipher.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- File channels -------------------------------------------------------------------------------
// Channels 0 to 7 read through the file locator (a disk file, or an entry of the archive appended to
// the executable) or write disk files. Misuse a script cannot continue from (a bad channel number, a
// read past the end, a write to a channel that cannot take it) records its code and ends the program.

inline constexpr int32_t kChannelCount = 8;
// ReadLine gives at most this many bytes; a longer line continues at the next call.
inline constexpr int32_t kMaxLineBytes = 1024;

// mode > 0 reads (through the general file locator), 0 writes a new empty file, < 0 appends.
// 1 opened, 0 not (code 3; code 7 for a channel outside 0..7, which is not fatal here).
int32_t OpenChannel(double channel, const RtString& name, double mode);
void CloseChannel(double channel);
// The lowest channel without a disk handle, or -1.
int32_t FreeChannel();
int32_t ChannelPosition(double channel);
// origin 0 from the start, > 0 from the position, < 0 from the end. A disk channel returns the new
// file offset (-1 when the system refuses it), a memory channel 0.
int32_t SeekChannel(double channel, double offset, double origin);
// 1 when the position has reached the size (always for writing channels and numbers outside 0..7).
int32_t EndOfChannel(double channel);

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

// Typed writes, disk channels only, in little-endian order.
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

// ---- File system ---------------------------------------------------------------------------------

// 1 when the current directory changed; 0 and code 3 otherwise.
int32_t SetCurrentDir(const RtString& path);
// The current directory with "/" separators and one "/" at its end.
RtString GetCurrentDir();
int32_t IsFile(const RtString& name);       // exists and is no directory
int32_t IsDirectory(const RtString& name);  // exists and is a directory
// Removes a directory (only an empty one) or deletes a file; nonzero on success.
int32_t RemoveFile(const RtString& name);
int32_t MakeDirectory(const RtString& name);  // one level
// The size of a disk file or of the block a "mem://" name denotes; 0 and code 3 when it cannot be
// opened.
int32_t FileSize(const RtString& name);
// Copies a disk file or a "mem://" block to a new destination file, in pieces of 4096 bytes. Code
// 3 when the source cannot be opened or the destination not made; a copy that fails midway leaves
// no destination behind.
void CopyFile(const RtString& source, const RtString& destination);
// Replaces a file's content as a whole: writes it to NAME.new beside the file, flushes it to disk
// and renames it over the file, so the file holds either its old or its new content whatever
// happens. Nonzero on success; 0 and code 3 otherwise (nothing is left behind).
int32_t ReplaceFileContent(const RtString& name, const RtString& content);
// Turns every "\" into "/" in place; returns the length.
int32_t ToForwardSlashes(RtString& text);
// "*" any run, "?" any one character but ".", letters in either case; "*.*" matches every name.
int32_t MatchWildcard(const RtString& pattern, const RtString& name);
// Negative, 0 or positive, comparing ASCII letters without case.
int32_t CompareNamesNoCase(const RtString& a, const RtString& b);

// ---- INI settings --------------------------------------------------------------------------------
// One settings file at a time, read into sections of keys found without regard to letter case, and
// written back whole when another file is opened or the program ends.

// Writes the current file back when it was changed, then reads the named one; "" closes the store.
// A missing or unreadable file gives an empty store; nothing is reported.
void OpenSettingsFile(const RtString& fileName);
// The value, or the default when the section or the key does not exist.
RtString GetSetting(const RtString& section, const RtString& key, const RtString& defaultValue);
// Sets or adds the value; an empty value deletes the key, an empty key the whole section.
void PutSetting(const RtString& section, const RtString& key, const RtString& value);

// ---- Line store ----------------------------------------------------------------------------------
// One text file at a time held as up to 256 lines read and changed by index, written back when
// another file is taken up and at program end.

inline constexpr int32_t kLineStoreLines = 256;
inline constexpr int32_t kLineStoreLineMax = 1023;

// The line without trailing characters below 32; "NO_DATA" for an empty line or an index outside
// 0..255 (code 7), "NO_FILE" on the first access to a file that cannot be found (code 3).
RtString GetFileLine(const RtString& fileName, double index);
// Stores the text as the line (cut to 1023 characters); 0, or 7 for an index outside 0..255.
int32_t PutFileLine(const RtString& fileName, double index, const RtString& text);

// ---- Platform information and the environment ----------------------------------------------------

// The key without regard to case: "", DEVICE, GLEXT:name, ID, TIME, UTCTIME, BATTERY, COMPILED,
// HOSTID, VERSION, LOCALE, DOCUMENTS, APPDATA, TEMP; any other key gives "NO_DATA".
RtString PlatformQuery(const RtString& key);
// The variable's value, "" when unset; with an empty name every "name=value" entry, each with LF.
RtString GetEnv(const RtString& name);
// Sets the variable for this process and the programs it starts; an empty value removes it.
void PutEnv(const RtString& name, const RtString& value);

// ---- Text cipher ---------------------------------------------------------------------------------

// Lower-case hex of the text (its stored length, zero bytes included) filled with zero bytes to
// whole 8-byte blocks and encrypted under the key: 2 × the filled length digits. An empty key
// gives "".
RtString EncryptText(const RtString& key, const RtString& text);
// The text back: the decrypted bytes up to the first zero byte. Hex digits of either case; any
// other character counts as the digit 0; a last odd digit and a last partial block (fewer than 16
// digits) are ignored. An empty hex text or an empty key gives "".
RtString DecryptText(const RtString& key, const RtString& hexText);
// 2 × count hex digits of the bytes, upper case when upperCase is not 0; "" for a count of 0 or
// less.
RtString HexEncode(const void* bytes, int32_t count, int32_t upperCase);

}  // namespace kvn
