// qex-moviegen OUT.mpg: the sample game's movie, three seconds of MPEG-1 at
// 320x240 with MP2 sound: a ball crossing colour bands over a rising chord.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/moviegen/movie_writer.h"

namespace {

// Computes a three-second clip in code and has WriteMovie encode it as MPEG. Picture and Sound are
// callbacks that WriteMovie calls block by block, each working only from the frame or sample
// index. The 3.0 s in the sound's fade must match kFrames / kFps, 75 / 25.
constexpr int32_t kFps = 25;
constexpr int32_t kFrames = 75;

void Picture(int32_t index, int32_t width, int32_t height, uint8_t* bgra, void*) {
  const double t = static_cast<double>(index) / kFrames;
  const int32_t bx = static_cast<int32_t>(20 + t * (width - 40)), by = height / 2;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
      // Bands are 40 pixels wide and drift left 4 pixels a frame: frame 10 shows at x = 0 the band
      // that frame 0 has at x = 40.
      const int32_t band = (x + index * 4) / 40 % 4;
      static const uint8_t bands[4][3] = {{120, 40, 30}, {40, 110, 40}, {30, 60, 130}, {100, 90, 20}};
      p[0] = bands[band][0];
      p[1] = bands[band][1];
      p[2] = bands[band][2];
      const int32_t dx = x - bx, dy = y - by;
      if (dx * dx + dy * dy < 18 * 18) p[0] = p[1] = p[2] = 235;
      p[3] = 0xFF;
    }
  }
}

void Sound(int64_t first, int32_t count, float* left, float* right, void*) {
  static const double notes[3] = {261.63, 329.63, 392.0};
  for (int32_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(first + i) / 44100.0;
    double s = 0;
    for (int n = 0; n < 3; ++n)
      if (t >= n * 0.8) s += std::sin(2.0 * M_PI * notes[n] * t) * std::exp(-(t - n * 0.8) * 1.2);
    // Full level until 2.75 s, then a straight fall to zero at 3.0 s; the last sound block can run
    // past that, where the max keeps it silent.
    const double fade = std::fmin(1.0, (3.0 - t) * 4.0);
    left[i] = right[i] = static_cast<float>(0.2 * s * std::fmax(fade, 0.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qex-moviegen OUT.mpg\n");
    return 2;
  }
  const MovieRecipe recipe{"mpeg", "mpeg1video", "mp2", 320, 240, kFrames, kFps, Picture, Sound, nullptr};
  std::string error;
  if (!WriteMovie(argv[1], recipe, &error)) {
    std::fprintf(stderr, "qex-moviegen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
