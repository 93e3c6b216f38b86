// Decoding a 10-second 800x600 MPEG-1 movie (MPEG-1 system stream with MP2
// sound, made here with the movie writer) into an 800x600 surface: the
// platform's media stream decodes on its thread, and every picture is
// taken at its time and copied into the surface with the sound drained, as
// the movie slots do each frame. The reference is `ffmpeg -threads 1 -i FILE
// -f null -` on the same file (decoding pictures and sound, one decoding
// thread as ours). Both are timed on the wall clock, since the reference is a
// process of its own; the run ends with the frames per second of each and
// the ratio ours / ffmpeg.
//
//   build/bench/bench_movie_decode [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/media.h"
#include "tools/moviegen/movie_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 800, kHeight = 600, kFps = 25, kFrames = 250;

// Moving diagonal bands and a drifting checker: pictures that change all over
// from frame to frame, as a movie's do.
void Picture(int32_t index, int32_t width, int32_t height, uint8_t* bgra, void*) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
      const int32_t band = (x + y + index * 6) & 255;
      const int32_t check = (((x + index * 3) >> 5) ^ (y >> 5)) & 1;
      p[0] = static_cast<uint8_t>(band);
      p[1] = static_cast<uint8_t>(check ? 200 : 40);
      p[2] = static_cast<uint8_t>((x * 255) / width);
      p[3] = 0xFF;
    }
}

const fs::path& MoviePath() {
  static fs::path path;
  if (path.empty()) {
    path = fs::temp_directory_path() / ("qex-bench-movie_" + std::to_string(getpid()) + ".mpg");
    const MovieRecipe recipe{"mpeg", "mpeg1video", "mp2", kWidth, kHeight, kFrames, kFps, Picture, ToneSound, nullptr};
    std::string error;
    if (!WriteMovie(path.string(), recipe, &error)) {
      std::fprintf(stderr, "bench_movie_decode: cannot make the movie: %s\n", error.c_str());
      std::exit(1);
    }
  }
  return path;
}

void BM_Decode_Ours(benchmark::State& state) {
  const fs::path& path = MoviePath();
  DXGLSurf* surface = DXGLcreateSurfRec(kWidth, kHeight, 0);
  if (!surface) {
    state.SkipWithError("no surface");
    return;
  }
  std::vector<int16_t> sound(44100 * 2);
  int64_t shown = 0;
  for (auto _ : state) {
    std::string error;
    auto media = platform::MediaStream::OpenFile(path.string(), &error);
    if (!media) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform::MediaPicture picture;
    for (int64_t ms = 0; !media->Ended(ms); ms += 1000 / kFps) {
      media->Settle(ms, ms + 40);
      if (media->TakePicture(ms, &picture)) {
        uint8_t* pixels = DXGLlockSurfRec(surface, 1);
        for (int32_t y = 0; y < kHeight; ++y)
          std::memcpy(pixels + static_cast<size_t>(y) * surface->pitch, picture.pixels.data() + y * kWidth * 4,
                      kWidth * 4);
        DXGLlockSurfRec(surface, 0);
        ++shown;
      }
      while (media->TakeAudio(sound.data(), 44100) > 0) {
      }
    }
  }
  DXGLfreeSurfRec(surface);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
}

void BM_Decode_Ffmpeg(benchmark::State& state) {
#ifdef QEX_FFMPEG
  const std::string command =
      std::string(QEX_FFMPEG) + " -nostdin -v quiet -threads 1 -i " + MoviePath().string() + " -f null -";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                             benchmark::Counter::kIsRate);
#else
  state.SkipWithError("ffmpeg is not installed (./deps.sh installs it)");
#endif
}

BENCHMARK(BM_Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times.find("BM_Decode_Ours/real_time"), ref = reporter.times.find("BM_Decode_Ffmpeg/real_time");
  if (ours != reporter.times.end() && ref != reporter.times.end()) {
    std::printf("\n%d frames of 800x600 MPEG-1 with MP2: ours %.1f ms (%.0f frames/s into a surface), "
                "ffmpeg -f null %.1f ms (%.0f frames/s)\n",
                kFrames, ours->second, kFrames * 1000.0 / ours->second, ref->second, kFrames * 1000.0 / ref->second);
    std::printf("ours / ffmpeg %.2f in time (below 1.0 means ours is faster)\n", ours->second / ref->second);
  }
  std::error_code ignored;
  fs::remove(MoviePath(), ignored);
  benchmark::Shutdown();
  return 0;
}
