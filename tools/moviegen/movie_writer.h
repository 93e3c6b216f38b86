// Writes small movie files with FFmpeg's own encoders: the sample game's
// movie, the tests' fixtures and the benchmark's input.
#pragma once

#include <cstdint>
#include <string>

struct MovieRecipe {
  const char* container;   // "mpeg" (MPEG-1 system stream), "avi", "asf"
  const char* videoCodec;  // "mpeg1video", "mpeg4", "wmv2"
  const char* audioCodec;  // "mp2", "wmav2", or nullptr for none
  int32_t width, height;
  int32_t frames;
  int32_t fps;
  // Fills frame `index` as width x height B, G, R, A pixels (rows packed).
  void (*picture)(int32_t index, int32_t width, int32_t height, uint8_t* bgra, void* user);
  // The sound: `count` stereo frames at 44,100 Hz from frame `first` on.
  void (*sound)(int64_t first, int32_t count, float* left, float* right, void* user);
  void* user;
};

// 1, or 0 with the reason in `error`.
int32_t WriteMovie(const std::string& path, const MovieRecipe& recipe, std::string* error);

// The fixtures' picture: every pixel grey at level IndexLevel(index), so the
// frame shown tells which frame it is (LevelIndex reads it back).
void IndexPicture(int32_t index, int32_t width, int32_t height, uint8_t* bgra, void* user);
inline int32_t IndexLevel(int32_t index) { return 24 + (index % 26) * 8; }
inline int32_t LevelIndex(int32_t level) { return (level - 24 + 4) / 8; }
// A 440 Hz tone at a third of full scale.
void ToneSound(int64_t first, int32_t count, float* left, float* right, void* user);
