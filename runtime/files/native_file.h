// The file services the files subsystem shares: script names made native, whole reads and writes,
// removal, and opening files the way channels open them (one opener at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "runtime/platform/os_files.h"

namespace kvn {

using platform::FileHandle;
using platform::kNoFile;

// Script names may carry '\' between directories; here every separator is '/'.
std::string NativePath(const std::string& name);

// A relative path made absolute against the current directory, so that a file written back later
// lands where it was read even after the current directory changed.
std::string AbsolutePath(const std::string& path);

// Reads or writes count bytes, retrying short transfers; the count actually moved / whether all.
size_t ReadFully(FileHandle file, void* destination, size_t count);
size_t PreadFully(FileHandle file, int64_t offset, void* destination, size_t count);
bool WriteFully(FileHandle file, const void* bytes, size_t count);

// Removes the directory when the name is one (only an empty one goes), else deletes the file
// (a link itself, never its target). True when something was removed.
bool RemoveFileOrDirectory(const std::string& path);

// An existing regular file for reading, not shared; its size in *size. kNoFile when it cannot be had.
FileHandle OpenExistingForReading(const std::string& path, int64_t* size);
// The file deleted (a directory of that name removed instead) and created new and empty for
// reading and writing, not shared. kNoFile when another opener holds it or it cannot be created.
FileHandle CreateNewFile(const std::string& path);
// The file opened for writing (created when missing), not shared, its pointer at its end.
FileHandle OpenForAppending(const std::string& path);

// The whole content of a regular file.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

// A file made whole under a name of its own beside its destination (the destination's name, then
// ".partial" and a unique suffix), for a writer that checks what it wrote before putting it in place:
// the pieces written in turn and the file closed, its name in *staged. False with the system's
// reason in *error when it cannot be made, and then nothing is left behind.
bool WriteStagedFile(const std::string& destination, std::initializer_list<std::span<const uint8_t>> pieces,
                     std::string* staged, std::string* error);
// Puts a staged file in place of its destination with one rename; false with the system's reason in
// *error (the staged file is then still there).
bool PutStagedFile(const std::string& staged, const std::string& destination, std::string* error);

}  // namespace kvn
