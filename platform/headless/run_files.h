// What headless runs read and write: the input script, and the register,
// page and sound files they leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One line of an input script: "<frame> key <scan code> down|up",
// "<frame> mouse <x> <y>", "<frame> button left|right|middle down|up",
// "<frame> wheel <n>", "<frame> close", and what a player types through the
// input method: "<frame> text <UTF-8>" (committed) and "<frame> compose
// <UTF-8> <cursor>" (being composed; "<frame> compose 0" drops the word);
// '#' starts a comment.
struct InputEvent {
  enum Kind { kKey, kMouse, kButton, kWheel, kClose, kText, kCompose } kind = kKey;
  int64_t frame = 0;
  int32_t code = 0;   // key: scan code 0x00-0xFF; button: 0 left, 1 right, 2 middle
  bool down = false;
  int32_t x = 0, y = 0;  // mouse: logical position; wheel: x = notches; compose: x = cursor
  std::string text;      // text and compose: UTF-8
};

// Parses a whole script; false with `error` naming the line on a bad line.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events, std::string* error);

// 5,000 little-endian signed 32-bit words.
bool WriteRegisterFile(const std::string& path, const int32_t* regs, int32_t count);
// An RGB PNG of width x height pixels given as 32-bit B, G, R, A words.
bool WritePagePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);
// A 16-bit stereo WAV at `rate` of the given interleaved samples.
bool WriteWav(const std::string& path, const int16_t* samples, size_t frames, int32_t rate);

}  // namespace platform
