// One second of sound from 32 playing channels, as a share of one core:
// the sound layer's channels loaded and started through the sound front end
// (WAV effects and voices at 11,025-48,000 Hz, 8 and 16 bits, mono and
// stereo, each at its own level and pan, looping), mixed by the headless
// device into 44,100 Hz stereo with the played-frame bookkeeping of every
// mix. The reference does the same second with SDL: one audio stream per
// channel converting to the output format, summed by SDL_MixAudioFormat at
// the channel's volume. The run ends with the ratio ours / SDL.
//
//   build/bench/bench_sound_mix [--benchmark_repetitions=5]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/sound.h"

namespace {

namespace fs = std::filesystem;

// Compares two ways of mixing the same set of generated voices, with one second of output as the
// unit of work. MakeVoices is deterministic, so both benchmarks get identical data: one writes it
// out as WAV files and plays them through the engine, the other feeds the bytes straight to SDL
// streams. Both report core_share, the processor seconds spent per second of sound. main then
// finds the two times by benchmark name and prints their ratio.
constexpr int32_t kChannels = 32;
constexpr int32_t kRate = 44100;
// Frames per mixing step on the SDL side; as 16-bit stereo that is 2048 bytes.
constexpr int32_t kBlock = 512;

struct Voice {
  uint32_t rate;
  uint16_t channels, bits;
  std::vector<uint8_t> pcm;  // one second
  // level is a percentage from 70 to 100; pan runs from -100 (left) to 100 (right) and is used by
  // BM_Mix32_Ours alone.
  int32_t level, pan;
};

// Derives each voice from its index. Voice 5 gets 44,100 Hz, 2 channels, 8 bits, level 75 and pan
// 185 - 100 = 85, which makes 88,200 bytes.
std::vector<Voice> MakeVoices() {
  static const uint32_t kRates[] = {44100, 22050, 48000, 11025, 32000};
  std::vector<Voice> voices;
  for (int32_t v = 0; v < kChannels; ++v) {
    Voice x{kRates[v % 5], static_cast<uint16_t>(1 + (v & 1)), static_cast<uint16_t>(v % 3 == 2 ? 8 : 16), {}, 70 + v % 31,
            (v * 37) % 201 - 100};
    const uint32_t bytes = x.rate * x.channels * x.bits / 8;
    x.pcm.resize(bytes);
    // The values stay between 28 and 228, so the cast to a byte never wraps. 16-bit voices get the
    // same byte pattern, read two bytes to a sample.
    for (uint32_t i = 0; i < bytes; ++i) x.pcm[i] = static_cast<uint8_t>(std::lround(100 * std::sin(i * 0.01 * (v + 1))) + 128);
    voices.push_back(std::move(x));
  }
  return voices;
}

// Writes the plain 44-byte PCM header and then the samples. Numbers go out low byte first whatever
// the host's byte order. The RIFF size leaves out its own first 8 bytes, hence 36 plus the data:
// 88,236 for voice 0.
void WriteWav(const fs::path& path, const Voice& v) {
  auto put16 = [](std::ofstream& o, uint32_t x) { o.put(static_cast<char>(x)); o.put(static_cast<char>(x >> 8)); };
  auto put32 = [&](std::ofstream& o, uint32_t x) { put16(o, x & 0xFFFF); put16(o, x >> 16); };
  std::ofstream o(path, std::ios::binary);
  const uint32_t align = v.channels * v.bits / 8;
  o.write("RIFF", 4);
  put32(o, static_cast<uint32_t>(36 + v.pcm.size()));
  o.write("WAVEfmt ", 8);
  put32(o, 16);
  put16(o, 1);
  put16(o, v.channels);
  put32(o, v.rate);
  put32(o, v.rate * align);
  put16(o, align);
  put16(o, v.bits);
  o.write("data", 4);
  put32(o, static_cast<uint32_t>(v.pcm.size()));
  o.write(reinterpret_cast<const char*>(v.pcm.data()), static_cast<std::streamsize>(v.pcm.size()));
}

void BM_Mix32_Ours(benchmark::State& state) {
  // The process id keeps runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("qex-bench-sound-" + std::to_string(getpid()));
  fs::create_directories(dir / "Sound");
  const std::vector<Voice> voices = MakeVoices();
  for (int32_t v = 0; v < kChannels; ++v) WriteWav(dir / "Sound" / ("V" + std::to_string(v) + ".wav"), voices[v]);
  FileSetBaseDir(dir.c_str());
  FpkUnmountAll();
  FileReset();
  platform::HeadlessWindow window;
  platform::HeadlessAudio& audio = platform::GetHeadlessAudio();
  audio.Reset();
  DSLlayerReset();
  SndFrontReset();
  DSLcreate(&window, 0x800);
  SndModInit();
  for (int32_t v = 0; v < kChannels; ++v) {
    const Voice& x = voices[v];
    // Pan lowers the side it points away from and leaves the other at full level. Voice 5, level
    // 75 and pan 85, loses 85 * 75 / 100 = 63 on the left: 12 left, 75 right.
    const int32_t left = x.pan > 0 ? x.level - x.pan * x.level / 100 : x.level;
    const int32_t right = x.pan < 0 ? x.level + x.pan * x.level / 100 : x.level;
    // After SkipWithError the timed loop does not run, but the cleanup below still does.
    if (SndLoadPlay(("V" + std::to_string(v)).c_str(), v, 0, -1, left, right) != 3) state.SkipWithError("a sound did not play");
  }
  uint64_t ms = 0;
  for (auto _ : state) {
    // The target time keeps growing, so each iteration asks the device for one more second.
    ms += 1000;
    audio.AdvanceToMs(ms);
  }
  // Iterations divided by processor time, then inverted, is seconds per iteration. 100 iterations
  // in 0.5 s give 0.005, or half a percent of a core.
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                                               benchmark::Counter::kInvert);
  // The layer was given the address of the local window and plays files from dir, so it is reset
  // before either goes away.
  SndFrontReset();
  DSLlayerReset();
  audio.Reset();
  FileSetBaseDir("");
  fs::remove_all(dir);
}

// Matches the bytes WriteWav stores: 8-bit WAV samples are unsigned, 16-bit ones signed and
// little-endian.
SDL_AudioFormat SdlFormat(const Voice& v) { return v.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

void BM_Mix32_Sdl(benchmark::State& state) {
  const std::vector<Voice> voices = MakeVoices();
  std::vector<SDL_AudioStream*> streams;
  // Byte offset of the next chunk in each voice; it carries over between iterations, as the
  // streams do.
  std::vector<size_t> read(kChannels, 0);
  for (const Voice& v : voices)
    streams.push_back(SDL_NewAudioStream(SdlFormat(v), static_cast<Uint8>(v.channels), static_cast<int>(v.rate),
                                         AUDIO_S16SYS, 2, kRate));
  std::vector<int16_t> out(kBlock * 2), block(kBlock * 2);
  for (auto _ : state) {
    // 44,100 is not a multiple of 512, so this runs 87 blocks, or 44,544 frames.
    for (int32_t done = 0; done < kRate; done += kBlock) {
      // SDL_MixAudioFormat adds to what the buffer already holds, so each block must start from
      // silence.
      std::fill(out.begin(), out.end(), 0);
      for (int32_t c = 0; c < kChannels; ++c) {
        const Voice& v = voices[c];
        const int need = static_cast<int>(block.size() * 2);
        // Feed the source, looping, until a block comes out.
        while (SDL_AudioStreamAvailable(streams[c]) < need) {
          // Stops at the end of the voice, where the modulo wraps to 0. An 88,200-byte voice goes
          // in as 21 chunks of 4096 and one of 2184. 4096 is a multiple of every frame size used
          // here, so frames are never split.
          const size_t chunk = std::min<size_t>(4096, v.pcm.size() - read[c]);
          SDL_AudioStreamPut(streams[c], v.pcm.data() + read[c], static_cast<int>(chunk));
          read[c] = (read[c] + chunk) % v.pcm.size();
        }
        SDL_AudioStreamGet(streams[c], block.data(), need);
        // Level 75 becomes 75 * 128 / 100 = 96, where 128 is full volume.
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(block.data()), AUDIO_S16SYS,
                           static_cast<Uint32>(need), v.level * SDL_MIX_MAXVOLUME / 100);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                                               benchmark::Counter::kInvert);
  for (SDL_AudioStream* s : streams) SDL_FreeAudioStream(s);
}

BENCHMARK(BM_Mix32_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32_Sdl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(RatioTime::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.times.find("BM_Mix32_Ours"), sdl = reporter.times.find("BM_Mix32_Sdl");
  if (ours != reporter.times.end() && sdl != reporter.times.end()) {
    // An iteration is 1000 ms of sound, so milliseconds divided by 10 is the percentage: 5 ms is
    // 0.50 %.
    std::printf("\none second of 32 channels, processor time: ours %.2f ms (%.2f %% of a core), SDL %.2f ms\n", ours->second,
                ours->second / 10.0, sdl->second);
    std::printf("ours / SDL %.2f (below 1.0 means ours is faster)\n", ours->second / sdl->second);
  }
  benchmark::Shutdown();
  return 0;
}
