// The title and play music: an original chiptune in C major at 150 beats a minute, written
// bar by bar in sixteenth-note steps. Tokens: a note ("C5", "F#3"), "-" holds the note before,
// "." is silence. Drums: k kick, s snare, h closed hat, o open hat, "." nothing.
#pragma once

namespace mediagen {

constexpr double kStepSeconds = 0.1;  // a sixteenth note at 150 beats a minute
constexpr int kStepsPerBar = 16;

struct ScoreBar {
  // clang-format off
  const char* lead;   // pulse wave, 25 % duty
  const char* chords; // two chord names, one for each half bar, arpeggiated by the second pulse
  const char* bass;   // triangle wave
  // clang-format on
  const char* drums;
};

// Chord name and the notes the arpeggio cycles through.
struct ChordNotes {
  const char* name;
  const char* notes;
};
constexpr ChordNotes kChords[] = {
    // clang-format off
    {"C", "C4 E4 G4 C5"},  {"Am", "A3 C4 E4 A4"}, {"F", "F3 A3 C4 F4"},
    {"G", "G3 B3 D4 G4"},  {"Em", "E3 G3 B3 E4"}, {"Dm", "D3 F3 A3 D4"},
    // clang-format on
};

// Section A: the theme.
constexpr ScoreBar kThemeA[8] = {
    // clang-format off
    {"E5 - G5 - C6 - G5 - E5 - D5 - C5 - D5 -", "C C",
     "C3 - C4 - G3 - C4 - C3 - C4 - G3 - E3 -", "k.h.s.h.k.h.s.h."},
    {"E5 - - - A4 - C5 - E5 - D5 - C5 - B4 -", "Am Am",
     "A2 - A3 - E3 - A3 - A2 - A3 - E3 - C3 -", "k.h.s.h.k.khs.h."},
    {"A4 - C5 - F5 - A5 - G5 - F5 - E5 - F5 -", "F F",
     "F2 - F3 - C3 - F3 - F2 - F3 - C3 - A2 -", "k.h.s.h.k.h.s.h."},
    {"G5 - - - D5 - - - B4 - D5 - G5 - . .", "G G",
     "G2 - G3 - D3 - G3 - G2 - G3 - D3 - B2 -", "k.h.s.h.k.khs.ho"},
    {"E5 - G5 - C6 - G5 - E5 - D5 - C5 - E5 -", "C C",
     "C3 - C4 - G3 - C4 - C3 - C4 - G3 - E3 -", "k.h.s.h.k.h.s.h."},
    {"A5 - - - G5 - E5 - C5 - D5 - E5 - C5 -", "Am Am",
     "A2 - A3 - E3 - A3 - A2 - A3 - E3 - C3 -", "k.h.s.h.k.khs.h."},
    {"F5 - E5 - D5 - C5 - B4 - C5 - D5 - B4 -", "F G",
     "F2 - F3 - C3 - F3 - G2 - G3 - D3 - B2 -", "k.h.s.h.k.h.s.h."},
    {"C5 - - - - - - - . . G4 - A4 - B4 -", "C C",
     "C3 - C4 - G3 - C4 - C3 - G2 - A2 - B2 -", "k.h.s.h.s.s.ssss"},
    // clang-format on
};

// Section B: the answer, climbing before it falls back to the theme.
constexpr ScoreBar kThemeB[8] = {
    // clang-format off
    {"A5 - - - G5 - F5 - C5 - - - F5 - A5 -", "F F",
     "F2 - F3 - C3 - F3 - F2 - F3 - C3 - F3 -", "k.h.s.h.k.h.s.h."},
    {"B5 - - - A5 - G5 - D5 - - - G5 - B5 -", "G G",
     "G2 - G3 - D3 - G3 - G2 - G3 - D3 - G3 -", "k.h.s.h.k.khs.h."},
    {"G5 - - - E5 - B4 - E5 - G5 - B5 - G5 -", "Em Em",
     "E2 - E3 - B2 - E3 - E2 - E3 - B2 - G2 -", "k.h.s.h.k.h.s.h."},
    {"A5 - - - - - E5 - C6 - - - B5 - A5 -", "Am Am",
     "A2 - A3 - E3 - A3 - A2 - A3 - E3 - A3 -", "k.h.s.h.k.khs.ho"},
    {"A5 - G5 - F5 - G5 - A5 - - - C6 - - -", "F F",
     "F2 - F3 - C3 - F3 - F2 - F3 - C3 - A2 -", "k.h.s.h.k.h.s.h."},
    {"B5 - A5 - G5 - A5 - B5 - - - D6 - - -", "G G",
     "G2 - G3 - D3 - G3 - G2 - G3 - D3 - B2 -", "k.h.s.h.k.khs.h."},
    {"F5 - E5 - D5 - C5 - D5 - F5 - A5 - F5 -", "Dm Dm",
     "D3 - D4 - A3 - D4 - D3 - D4 - A3 - F3 -", "k.h.s.h.k.h.s.h."},
    {"G5 - - - - - - - D5 - E5 - F5 - D5 -", "G G",
     "G2 - G3 - D3 - G3 - G2 - D3 - E3 - F3 -", "k.h.s.h.s.s.ssss"},
    // clang-format on
};

// The piece: theme, answer, theme. Its last bar leads back into its first, so it loops.
constexpr const ScoreBar* kSong[] = {kThemeA, kThemeB, kThemeA};

}  // namespace mediagen
