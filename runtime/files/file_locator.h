// The file locator: every loader passes a script's file name through LocateFile, which finds the
// file on disk or unpacks it from the archive appended to the executable, handing back a path, a
// temporary file or a "mem://" reference. Two locators exist: the general locator (to memory; file
// channels, settings, images, fonts, sounds) and the stream locator (to a temporary file; music).
#pragma once

#include <cstddef>
#include <string>

#include "runtime/files/memory_block.h"

namespace kvn {

// Names, paths and references hold at most this many characters (1024 bytes with a terminator).
inline constexpr size_t kMaxLocatedName = 1023;

struct FileLocator {
  // Cleared for good when the archive cannot be opened or has no trailer.
  bool archiveEnabled = true;
  // Path of the archive file, or a "mem://" reference to an archive in memory.
  std::string archiveName;
  // The temporary file the previous call wrote; deleted by the next call.
  std::string lastTempFile;
  // The block the previous call handed out; released by the next call (a reader that resolved
  // its reference keeps it alive until it lets go).
  MemoryBlock lastBlock;
};

// The two locators of the run, reachable once start-up has created them (null before and after).
FileLocator* GeneralLocator();
FileLocator* StreamLocator();

// Start-up: creates both locators with the archive enabled and the given archive name (the
// executable's full path).
void CreateFileLocators(const std::string& archiveName);
// Program end: releases both (their block, their temporary file) and clears the pointers.
void ReleaseFileLocators();
// Frees a locator's block and deletes its temporary file (or a directory of that name).
void ReleaseLocatedFile(FileLocator& locator);

// Locates the named file (any '/' or '\' separators). True when it exists on disk as something
// other than a directory (result: the name itself) or was unpacked from the archive (result: a
// "mem://" reference with toMemory, else the path of a temporary file). False otherwise; the
// result then holds the name when the archive was not searched, or "" when the archive had no
// such entry. A name longer than kMaxLocatedName is not located (result ""). Sets no error code.
// What the previous call on the same locator handed out is released first.
bool LocateFile(FileLocator& locator, const std::string& name, std::string* result, bool toMemory);

// Locates through the general locator when it exists; before start-up only disk files are found.
bool LocateGeneralFile(const std::string& name, std::string* result);

// The bytes of a located result: the live block of a "mem://" reference, or the whole content of
// the file at that path. Null when neither can be had.
MemoryBlock LoadLocatedFile(const std::string& located);

}  // namespace kvn
