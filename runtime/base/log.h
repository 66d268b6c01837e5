// The runtime log "ErrorLog.txt" in the temporary folder: fresh at each start, and opened,
// appended to and closed for every line so that it survives a crash.
#pragma once

namespace kvn {

// Deletes the previous log so that the next line starts a fresh file. Anything else holding the name
// (a directory, a link) is left alone: that is said on standard error and the log goes to a new file
// "ErrorLog.txt.XXXXXX" beside it.
void ResetLog();

// Appends the text (which carries its own "\n"); a null text is written as "NULL". Never reports errors.
void WriteLog(const char* text);

// printf-style convenience over WriteLog.
void WriteLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Full path of the file the log lines go to.
const char* LogPath();

}  // namespace kvn
