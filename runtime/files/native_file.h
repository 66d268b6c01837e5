// The few POSIX file services the files subsystem shares: script names made native, whole reads
// and writes that retry short transfers, and opening files the way channels open them (one opener
// at a time, as an exclusive advisory lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvn {

// Script names may carry '\' between directories; here every separator is '/'.
std::string NativePath(const std::string& name);

// A relative path made absolute against the current directory, so that a file written back later
// lands where it was read even after the current directory changed.
std::string AbsolutePath(const std::string& path);

// Reads or writes count bytes, retrying short transfers; the count actually moved / whether all.
size_t ReadFully(int fd, void* destination, size_t count);
size_t PreadFully(int fd, int64_t offset, void* destination, size_t count);
bool WriteFully(int fd, const void* bytes, size_t count);

// Removes the directory when the name is one (only an empty one goes), else deletes the file
// (a link itself, never its target). True when something was removed.
bool RemoveFileOrDirectory(const std::string& path);

// An existing regular file for reading, not shared; its size in *size. -1 when it cannot be had.
int OpenExistingForReading(const std::string& path, int64_t* size);
// The file deleted (a directory of that name removed instead) and created new and empty for
// reading and writing, not shared. -1 when another opener holds it or it cannot be created.
int CreateNewFile(const std::string& path);
// The file opened for writing (created when missing), not shared, its pointer at its end.
int OpenForAppending(const std::string& path);

// The whole content of a regular file.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace kvn
