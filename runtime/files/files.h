/// Files and settings: the eight numbered file channels, the file-system operations, INI settings
/// files, the line store, platform information, the environment and the user's folders, and the text
/// cipher.
///
/// Settings files: one is open at a time, and PutSetting changes only the copy in memory. The file is
/// written, whole and only when something changed, when the next OpenSettingsFile opens another
/// (OpenSettingsFile("") closes it) and when the program ends in order (EndProgram, a quit key, the
/// window closed; after "KVN_ON_QUIT"); a program that crashes loses the changes. It is written to the
/// path found when it was opened, as [section] and key=value lines with CR LF, in the order of the
/// store: comments and blank lines of the file read are gone. A file from the packed archive
/// ("mem://") is never written, and a file that cannot be written is skipped without an error.
///
/// PlatformQuery's keys (in any letter case); any other key gives "NO_DATA":
/// - "": the system, "LINUX" or "WIN32".
/// - "DEVICE": "DESKTOP".
/// - "GLEXT:" and a name: "1" when the OpenGL driver provides the function of that name, else "0".
/// - "ID": 8 upper-case hex digits that identify the machine (from /etc/machine-id on Linux, the volume
///   C: on Windows).
/// - "TIME", "UTCTIME": the local or UTC time as "YYYY-MM-DD hh:mm:ss".
/// - "BATTERY": the battery's charge in percent, "100" without a battery.
/// - "COMPILED": the runtime's build date and time, "Mmm dd yyyy-hh:mm:ss".
/// - "HOSTID": 8 hex digits fixed when the runtime was built.
/// - "VERSION": "000.001".
/// - "LOCALE": the two-letter code of the user's language ("DE", "FR", ...; "UK" for US English, "us"
///   for a language the table lacks).
/// - "DOCUMENTS": the user's documents folder, "NO_DATA" when there is none.
/// - "APPDATA": the user's local application data folder with "/Kelvane" (made when missing;
///   $XDG_DATA_HOME or ~/.local/share on Linux), "NO_DATA" when there is none.
/// - "TEMP": the temporary folder, ending with "/".
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- File channels -------------------------------------------------------------------------------
// Channels 0 to 7 read through the file locator (a disk file, or an entry of the archive appended to
// the executable) or write disk files. Misuse a script cannot continue from (a bad channel number, a
// read past the end, a write to a channel that cannot take it) records its code and ends the program.

/// The number of file channels: 0 to 7.
inline constexpr int32_t kChannelCount = 8;
/// ReadLine gives at most this many bytes; a longer line continues at the next call.
inline constexpr int32_t kMaxLineBytes = 1024;

// mode > 0 reads (through the general file locator), 0 writes a new empty file, < 0 appends.
// 1 opened, 0 not (code 3; code 7 for a channel outside 0..7, which is not fatal here).
/// Opens channel 0 to 7 to read (mode > 0), write anew (0) or append (< 0): 1, or 0 with LastError 3 (7: bad channel).
int32_t OpenChannel(double channel, const RtString& name, double mode);
/// Closes the channel (nothing when it is not open); a channel outside 0 to 7 sets LastError 7 and ends the program.
void CloseChannel(double channel);
/// The lowest channel without a disk file open, or -1.
int32_t FreeChannel();
/// The channel's read position.
int32_t ChannelPosition(double channel);
// origin 0 from the start, > 0 from the position, < 0 from the end. A disk channel returns the new
// file offset (-1 when the system refuses it), a memory channel 0.
/// Moves the read position from the start (origin 0), the position (> 0) or the end (< 0); the new file offset, or -1.
int32_t SeekChannel(double channel, double offset, double origin);
/// 1 when the read position has reached the end (always for writing channels and bad numbers), else 0.
int32_t EndOfChannel(double channel);

/// Reads a signed byte; a bad channel (LastError 7) or a read past the end (3) ends the program.
int32_t ReadInt8(double channel);
/// Reads an unsigned byte; ends the program on failure as ReadInt8.
int32_t ReadUInt8(double channel);
/// Reads a signed 16-bit number; ends the program on failure as ReadInt8.
int32_t ReadInt16(double channel);
/// Reads an unsigned 16-bit number; ends the program on failure as ReadInt8.
int32_t ReadUInt16(double channel);
/// Reads a signed 32-bit number; ends the program on failure as ReadInt8.
int32_t ReadInt32(double channel);
/// Reads a 32-bit number (the same bits as ReadInt32); ends the program on failure as ReadInt8.
int32_t ReadUInt32(double channel);
/// Reads a 32-bit float; ends the program on failure as ReadInt8.
double ReadFloat(double channel);
/// Reads a 64-bit double; ends the program on failure as ReadInt8.
double ReadDouble(double channel);
/// Reads exactly count bytes ("" for count <= 0); ends the program on failure as ReadInt8.
RtString ReadBytes(double channel, double count);
/// Reads the next line without its line end (at most 1024 bytes); ends the program on failure as ReadInt8.
RtString ReadLine(double channel);
/// Reads the next line as a number; ends the program on failure as ReadInt8.
double ReadLineNumber(double channel);
/// Reads the next line as an integer; ends the program on failure as ReadInt8.
int32_t ReadLineInteger(double channel);

/// Writes the low byte; a bad channel (LastError 7) or a channel that cannot be written (3) ends the program.
void WriteInt8(double channel, double value);
/// Writes the low byte; ends the program on failure as WriteInt8.
void WriteUInt8(double channel, double value);
/// Writes the low 16 bits; ends the program on failure as WriteInt8.
void WriteInt16(double channel, double value);
/// Writes the low 16 bits; ends the program on failure as WriteInt8.
void WriteUInt16(double channel, double value);
/// Writes a 32-bit number; ends the program on failure as WriteInt8.
void WriteInt32(double channel, double value);
/// Writes a 32-bit number; ends the program on failure as WriteInt8.
void WriteUInt32(double channel, double value);
/// Writes a 32-bit float; ends the program on failure as WriteInt8.
void WriteFloat(double channel, double value);
/// Writes a 64-bit double; ends the program on failure as WriteInt8.
void WriteDouble(double channel, double value);
/// Writes the text without a line end; ends the program on failure as WriteInt8.
void WriteText(double channel, const RtString& text);
/// Writes the text and CR LF; ends the program on failure as WriteInt8.
void WriteLine(double channel, const RtString& text);

// ---- File system ---------------------------------------------------------------------------------

/// Changes the current directory: 1, or 0 with LastError 3.
int32_t SetCurrentDir(const RtString& path);
/// The current directory with "/" separators and one "/" at its end.
RtString GetCurrentDir();
/// 1 when the name exists and is no directory, else 0.
int32_t IsFile(const RtString& name);
/// 1 when the name exists and is a directory, else 0.
int32_t IsDirectory(const RtString& name);
/// Removes a file or an empty directory: nonzero on success, else 0.
int32_t RemoveFile(const RtString& name);
/// Makes one directory level: nonzero on success, else 0.
int32_t MakeDirectory(const RtString& name);
// The size of a disk file or of the block a "mem://" name denotes; 0 and code 3 when it cannot be
// opened.
/// The size of a file or "mem://" block; 0 with LastError 3 when it cannot be opened.
int32_t FileSize(const RtString& name);
// Copies a disk file or a "mem://" block to a new destination file, in pieces of 4096 bytes. Code
// 3 when the source cannot be opened or the destination not made; a copy that fails midway leaves
// no destination behind.
/// Copies a file or "mem://" block to a new file; LastError 3, and no destination left, when it cannot.
void CopyFile(const RtString& source, const RtString& destination);
// Replaces a file's content as a whole: writes it to NAME.new beside the file, flushes it to disk
// and renames it over the file, so the file holds either its old or its new content whatever
// happens. Nonzero on success; 0 and code 3 otherwise (nothing is left behind).
/// Replaces a file's content as a whole through NAME.new: nonzero, or 0 with LastError 3 and nothing left behind.
int32_t ReplaceFileContent(const RtString& name, const RtString& content);
/// Turns every "\\" of the text into "/" in place; returns the length.
int32_t ToForwardSlashes(RtString& text);
/// Whether the name matches the pattern ("*" any run, "?" any one character but ".", any letter case): 1 or 0.
int32_t MatchWildcard(const RtString& pattern, const RtString& name);
/// Negative, 0 or positive, comparing the names with ASCII letters in any case.
int32_t CompareNamesNoCase(const RtString& a, const RtString& b);

// ---- INI settings --------------------------------------------------------------------------------
// One settings file at a time, read into sections of keys found without regard to letter case, and
// written back whole when another file is opened or the program ends.

// Writes the current file back when it was changed, then reads the named one; "" closes the store.
// A missing or unreadable file gives an empty store; nothing is reported.
/// Writes back the settings file in use when changed and reads the named one ("" closes); missing, it reads empty.
void OpenSettingsFile(const RtString& fileName);
/// The value of the key in the section, or the default when either does not exist.
RtString GetSetting(const RtString& section, const RtString& key, const RtString& defaultValue);
/// Sets or adds the value; an empty value deletes the key, an empty key the whole section.
void PutSetting(const RtString& section, const RtString& key, const RtString& value);

// ---- Line store ----------------------------------------------------------------------------------
// One text file at a time held as up to 256 lines read and changed by index, written back when
// another file is taken up and at program end.

/// The number of lines the line store holds.
inline constexpr int32_t kLineStoreLines = 256;
/// The longest line the line store keeps, in bytes.
inline constexpr int32_t kLineStoreLineMax = 1023;

// The line without trailing characters below 32; "NO_DATA" for an empty line or an index outside
// 0..255 (code 7), "NO_FILE" on the first access to a file that cannot be found (code 3).
/// Line index of the file; "NO_DATA" when empty or (LastError 7) outside 0 to 255, "NO_FILE" (3) for a file not found.
RtString GetFileLine(const RtString& fileName, double index);
/// Stores the text (cut to 1023 characters) as line index of the file: 0, or 7 for an index outside 0 to 255.
int32_t PutFileLine(const RtString& fileName, double index, const RtString& text);

// ---- Platform information, the environment and the user's folders --------------------------------

// The key without regard to case: "", DEVICE, GLEXT:name, ID, TIME, UTCTIME, BATTERY, COMPILED,
// HOSTID, VERSION, LOCALE, DOCUMENTS, APPDATA, TEMP; any other key gives "NO_DATA".
/// A fact about the machine or the build by key ("DEVICE", "LOCALE", "TEMP", ...); "NO_DATA" for an unknown key.
RtString PlatformQuery(const RtString& key);
/// The environment variable's value, "" when unset; with an empty name every "name=value" entry, each with LF.
RtString GetEnv(const RtString& name);
/// Sets the environment variable for this process and the programs it starts; an empty value removes it.
void PutEnv(const RtString& name, const RtString& value);

// The user's folders for an application's own files and for its settings, "/" between folders; the
// caller makes them when it writes there. On Linux the XDG folders with the name in lower case:
// $XDG_DATA_HOME/name and $XDG_CONFIG_HOME/name, where an unset, empty or relative variable stands
// for ~/.local/share or ~/.config (under an absolute HOME). On Windows %APPDATA%/Name for both, where
// an absolute XDG_CONFIG_HOME still chooses the settings folder, and ~/.config follows an empty
// APPDATA. Without any of these the files go to the temporary folder's name, and there is no
// settings folder.
/// The folder for the application's own files (XDG data folder, %APPDATA%); in the temporary folder without them.
RtString UserDataFolder(const RtString& appName);
/// The folder for the application's settings (XDG configuration folder, %APPDATA%); "" when the user has none.
RtString UserConfigFolder(const RtString& appName);

// ---- Text cipher ---------------------------------------------------------------------------------

// Lower-case hex of the text (its stored length, zero bytes included) filled with zero bytes to
// whole 8-byte blocks and encrypted under the key: 2 × the filled length digits. An empty key
// gives "".
/// The text encrypted under the key as lower-case hex digits; "" for an empty key.
RtString EncryptText(const RtString& key, const RtString& text);
// The text back: the decrypted bytes up to the first zero byte. Hex digits of either case; any
// other character counts as the digit 0; a last odd digit and a last partial block (fewer than 16
// digits) are ignored. An empty hex text or an empty key gives "".
/// The text back from EncryptText's hex digits; "" for an empty text or key.
RtString DecryptText(const RtString& key, const RtString& hexText);
// 2 × count hex digits of the bytes, upper case when upperCase is not 0; "" for a count of 0 or
// less.
/// 2 × count hex digits of the bytes, upper case when upperCase != 0; "" for a count of 0 or less.
RtString HexEncode(const void* bytes, int32_t count, int32_t upperCase);

}  // namespace kvn
