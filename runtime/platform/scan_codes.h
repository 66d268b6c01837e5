// The scan codes (the PC keyboard's set-1 numbering, extended keys at 0x80 and up) of the keys that
// the runtime itself acts on: the quit keys, the keys a game controller stands in for, and the Alt
// keys of scripted input. ScanCodeFromSdl gives every key its code.
#pragma once

namespace kvn::scan {

constexpr int kEscape = 1;
constexpr int kKey1 = 2;
constexpr int kKey0 = 11;
constexpr int kLeftAlt = 56;
constexpr int kSpace = 57;
constexpr int kF4 = 62;
constexpr int kRightAlt = 184;
constexpr int kUp = 200;
constexpr int kLeft = 203;
constexpr int kRight = 205;
constexpr int kDown = 208;

}  // namespace kvn::scan
