// What the application layer drives of the audio subsystem: the sound engine's start and release, the
// report of a piece of music opened, and the loop check of each presented frame. The operations a
// program calls are in the audio front door (audio.h).
#pragma once

#include "runtime/audio/audio.h"

namespace kvn {

// Start-up: creates the sound engine and its 4096 sound-buffer records and opens the output.
void InitSound();
// Program end: releases the sound-buffer table and the sound engine.
void ReleaseSound();
// Each presented frame: restarts a looping piece of music whose time has come.
void MusicLoopCheck();
// Opening a piece counts as the program being resumed (opening it elsewhere could take the focus
// from the window): the application installs what a resume does. Null reports to no one.
using MusicResumeReport = void (*)();
void SetMusicResumeReport(MusicResumeReport report);

}  // namespace kvn
