/// The runtime's base: the log "ErrorLog.txt" in the temporary folder and the millisecond timer.
#pragma once

namespace kvn {

// ---- Log ---------------------------------------------------------------------------------------

/// Appends the text (which carries its own "\n") to the log; a null text is written as "NULL"; never fails visibly.
void WriteLog(const char* text);
/// Appends a printf-formatted line to the log, as WriteLog.
void WriteLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The full path of the file the log lines go to.
const char* LogPath();

// ---- Timer -------------------------------------------------------------------------------------

/// Milliseconds since the first timer reading of the run.
double TimerMs();
/// Milliseconds since the last RestartTimer.
double TimerSinceStart();
/// The length of the last frame in milliseconds; 1 when no time passed between the two frames.
double FrameTimeMs();
/// Sets the current and previous frame times and the start mark to now.
void RestartTimer();
/// Sleeps for ms milliseconds (on the virtual clock when headless).
void SleepMs(int ms);

}  // namespace kvn
