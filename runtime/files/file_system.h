// The file-system operations of the scripts: current directory, existence tests, removal, new
// directories, sizes, copies, and the name helpers (separators, wildcard patterns, case-blind order).
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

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

}  // namespace kvn
