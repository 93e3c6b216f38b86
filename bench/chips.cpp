// One chip step with all 4,096 records in use (an emitter and 4,095 moving
// picture particles that share the 1,400 characters of their range, so none
// is freed), and one animator update with all 20 slots running an eased
// move that never ends. Each has its outside reference in the same run: a
// plain float particle loop (three levels of motion and a 4x4 projection per
// particle, structure of arrays) and a plain eased interpolation of 20 targets
// with std::cos; the ratios ours / reference are printed at the end.
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/camera.h"
#include "graphics/surface.h"
#include "script/random.h"
#include "script/tasks.h"
#include "sim/autodb.h"
#include "sim/chips.h"

namespace {

constexpr int kSharedChrs = 1400;

void SetUpChips() {
  TasksReset();
  ChipReset();
  RandomReset();
  DXGLcameraReset();
  DXGLmakeSurf(1001, 800, 600, kSurfHeap);
  DXGLmakeSurf(5, 16, 16, kSurfHeap);
  for (int c = 0; c < kSharedChrs; ++c) ChrAlloc(c);
  const int32_t e = ChipRecAlloc(0);
  int32_t* r = ChipRecord(e);
  // Preset 0's motion, no spawning, a box nothing leaves.
  r[kChipEmitterMoveKind] = 1;
  r[kChipMoveKind] = 2;
  r[kChipZAt0] = 70, r[kChipZAtPlus1] = 45, r[kChipZAtMinus1] = 95;
  r[kChipPosRadius] = 768;
  r[kChipVelMode] = 0x880048;
  r[kChipVel + 1] = 6;
  r[kChipVelRadius] = 4;
  r[kChipPosJitter + 1] = 6;
  r[kChipAccAngle] = 256;
  r[kChipVelAngleJitter] = 256;
  r[kChipPosBase + 2] = -5120;
  r[kChipSurface] = 5;
  r[kChipSize] = 917504;
  for (int i = 0; i < 6; ++i) r[kChipPosBox + i] = i % 2 ? 1 << 30 : -(1 << 30);
  r[kChipScreenBox + 0] = -160, r[kChipScreenBox + 1] = 960, r[kChipScreenBox + 2] = -120, r[kChipScreenBox + 3] = 720;
  ChipResetView();
  for (int i = 0; i < kChipCount - 1; ++i) {
    const int32_t n = ChipRecAlloc(e);
    int32_t* p = ChipRecord(n);
    std::memcpy(p, r, kChipRecBytes);
    p[kChipSlot] = n;
    p[kChipOwner] = e;
    p[kChipChr] = p[kChipChrFirst] = i % kSharedChrs;
    p[kChipChrStep] = 1;
    p[kChipChrEnd] = p[kChipChr] + 1;
    p[kChipPosBase + 0] = (i % 64) * 96 - 3072;
    p[kChipPosBase + 2] = (i / 64) * 96;
  }
}

void BM_ChipStep(benchmark::State& state) {
  SetUpChips();
  for (auto _ : state) ChipStep();
  state.SetItemsProcessed(state.iterations() * kChipCount);
  ChipReset();
  TasksReset();
}

// The reference particle system: the same three levels per axis and one
// matrix projection per particle, in float.
void BM_PlainParticles(benchmark::State& state) {
  constexpr int n = kChipCount;
  std::vector<float> px(n), py(n), pz(n), vx(n), vy(n), vz(n), ang(n), vang(n), sx(n), sy(n), depth(n);
  for (int i = 0; i < n; ++i) {
    px[i] = (i % 64) * 0.375f - 12.0f, pz[i] = (i / 64) * 0.375f;
    vy[i] = 6 / 256.0f, vang[i] = 0.02f;
  }
  const CameraState* cam = DXGLgetCamera();
  const Matrix4 m = cam->projection;
  uint32_t seed = 1;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      vang[i] += 0.004f;
      vx[i] += 0.001f, vz[i] += 0.0f;
      ang[i] += vang[i];
      px[i] += vx[i] + std::cos(ang[i]) * 0.02f;
      py[i] += vy[i] + static_cast<float>(seed >> 28) / 256.0f;
      pz[i] += vz[i] + std::sin(ang[i]) * 0.02f;
      const float x = px[i], y = py[i], z = pz[i] + 20.0f;
      const float qx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
      const float qy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
      const float qz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
      const float qw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
      const float len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
      const float inv = len > 0 ? 1.0f / len : 0.0f;
      sx[i] = qx * inv * 800.0f + 400.0f, sy[i] = qy * inv * 600.0f + 300.0f, depth[i] = qz * inv;
    }
    benchmark::DoNotOptimize(sx.data());
    benchmark::DoNotOptimize(sy.data());
    benchmark::DoNotOptimize(depth.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void SetUpSlots() {
  TasksReset();
  AutoDBReset();
  int32_t dest[kAutoDBParams] = {0, 100, 200, 50, 100, 40};
  AutoDBSetStep(100, 0x2010, dest);
  int32_t eased[kAutoDBParams] = {kAutoDBHold | kAutoDBWrap, 1};
  AutoDBSetStep(101, 0x2011, eased);
  for (int k = 0; k < kAutoDBSlots; ++k) {
    ChrRec* c = ChrAlloc(100 + k);
    c->x = 400, c->y = 300, c->z = 100, c->scaleX = c->scaleY = 1.0f;
    c->work[0] = 400, c->work[1] = 300;
    AutoDBSetBind(k, 0x10, 100 + k);
    const int32_t records[kAutoDBSteps] = {100, 101, -1, -1, -1, -1, -1, -1};
    const int32_t lengths[kAutoDBSteps] = {0, 60};
    AutoDBStart(k, records, lengths);
  }
}

void BM_AnimatorFrame(benchmark::State& state) {
  SetUpSlots();
  for (auto _ : state) AutoDBUpdate(0, -1);
  state.SetItemsProcessed(state.iterations() * kAutoDBSlots);
  AutoDBReset();
  TasksReset();
}

// The reference: 20 targets eased between two points with std::cos, their
// perspective scale worked out in float.
void BM_PlainEasing(benchmark::State& state) {
  struct Target {
    int32_t x, y, z, priority;
    float scale;
  } targets[kAutoDBSlots] = {};
  int counter = 0;
  for (auto _ : state) {
    counter = counter % 60 + 1;
    const double t = (1.0 - std::cos(counter * 3.14159265358979 / 60)) / 2;
    for (Target& g : targets) {
      const double x = 200 * t, y = 50 * t, z = 100;
      g.x = static_cast<int32_t>(x * 100 / z) + 400;
      g.y = static_cast<int32_t>(y * 100 / z) + 300;
      g.z = static_cast<int32_t>(z);
      g.priority = static_cast<int32_t>(40 * t);
      g.scale = static_cast<float>(100.0 / z);
    }
    benchmark::DoNotOptimize(targets);
  }
  state.SetItemsProcessed(state.iterations() * kAutoDBSlots);
}

}  // namespace

BENCHMARK(BM_ChipStep);
BENCHMARK(BM_PlainParticles);
BENCHMARK(BM_AnimatorFrame);
BENCHMARK(BM_PlainEasing);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / plain reference (time per step; 1.0 = as fast)\n");
  const std::pair<const char*, const char*> pairs[] = {{"BM_ChipStep", "BM_PlainParticles"},
                                                       {"BM_AnimatorFrame", "BM_PlainEasing"}};
  for (const auto& [ours, ref] : pairs) {
    const auto a = reporter.times.find(ours), b = reporter.times.find(ref);
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::printf("  %-18s / %-18s %8.2f  (%.1f us per step, a 16 ms frame holds %.0f)\n", ours, ref,
                  a->second / b->second, a->second / 1000.0, 16e6 / a->second);
  }
  benchmark::Shutdown();
  return 0;
}
