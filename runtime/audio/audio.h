// The audio subsystem as start-up, the frame and shutdown see it: the sound engine with its
// sound-buffer table, and the music loop.
#pragma once

namespace kvn {

// Start-up: creates the sound engine and its 4096 sound-buffer records and opens the output.
void InitSound();
// Program end: releases the sound-buffer table and the sound engine.
void ReleaseSound();

// Each presented frame: restarts a looping piece of music whose time has come.
void MusicLoopCheck();
// Stops the current piece of music.
void StopMusic();

}  // namespace kvn
