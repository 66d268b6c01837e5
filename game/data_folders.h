// Where the game's media and its own files live. A portable game (a "Media" folder beside the
// executable, as the build makes it) reads and writes in that folder; an installed one reads its
// media from ../share/zorvik beside its bin/ folder and writes its files under
// $XDG_DATA_HOME/zorvik (by default ~/.local/share/zorvik), as an installed media folder is not
// the player's to write. A portable game whose media folder cannot be written does the same, with
// %APPDATA%\Zorvik as the player's folder on Windows.
#pragma once

#include "runtime/values/values.h"

namespace zorvik {

// Makes the media folder the current directory and chooses where the game's files go. Called
// once at start-up, while the executable's folder is the current directory. Returns the media
// folder's full path (without a "/" at its end), or the one it looked for when there is none.
kvn::RtString EnterMediaFolder();

// The path the game reads and writes its own file `name` at: the bare name for a portable game.
kvn::RtString DataFile(const char* name);

}  // namespace zorvik
