// The contact sheet: every generated picture enlarged, a play-field mock-up in the game's
// layout, text set in the game font, and the waveform of every sound, for a person to review.
#pragma once

#include "tools/media/canvas.h"
#include "tools/media/media_set.h"

namespace mediagen {

Surface DrawContactSheet(const MediaSet& media);

}  // namespace mediagen
