// The mixer's cost per device block: 512 stereo frames at 44,100 Hz (about
// 11.6 ms of sound) with n voices playing, each at its own rate, level and
// pan, looping, so that every frame is resampled and scaled. x_real_time is
// how many seconds of sound one second of mixing makes.
//
//   build/bench/bench_mixer [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr int32_t kBlock = 512;

void SetUpVoices(int32_t count) {
  std::lock_guard<std::mutex> hold(MixerLock());
  MixerReset();
  static const uint32_t kRates[] = {44100, 22050, 48000, 11025, 32000};
  for (int32_t v = 0; v < count; ++v) {
    MixFormat f{1, static_cast<uint16_t>(1 + (v & 1)), kRates[v % 5], 0, static_cast<uint16_t>(v % 3 == 2 ? 8 : 16)};
    f.blockAlign = static_cast<uint16_t>(f.channels * f.bits / 8);
    uint32_t frames = f.rate;  // one second
    MixCreate(v, f, frames * f.blockAlign);
    uint8_t* d = MixData(v, nullptr);
    for (uint32_t i = 0; i < frames * f.blockAlign; ++i) d[i] = static_cast<uint8_t>(std::lround(127 * std::sin(i * 0.01)) + 128);
    MixSetVolume(v, -(v * 97) % 3000);
    MixSetPan(v, (v * 613) % 20001 - 10000);
    MixPlay(v, 1);
  }
}

void BM_MixBlock(benchmark::State& state) {
  SetUpVoices(static_cast<int32_t>(state.range(0)));
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    MixerMix(out.data(), kBlock, 44100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // Seconds of sound mixed per second of work.
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 44100.0, benchmark::Counter::kIsRate);
  std::lock_guard<std::mutex> hold(MixerLock());
  MixerReset();
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
