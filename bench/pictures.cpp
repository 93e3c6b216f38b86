// Picture decoding through DXGLloadSurf against a plain libpng decode of the
// same file: an 800x600 RGBA PNG and an 800x600 24-bit BMP, read from a
// scratch game folder each time (the cache is off, so every load reads and
// decodes). The plain decode also reads the file and asks for the same
// B, G, R, A rows; the difference is what the engine's path adds.
//
//   build/bench/bench_pictures [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/surface_cache.h"

namespace {

constexpr int kW = 800, kH = 600;

uint8_t Channel(int x, int y, int k) {
  // Smooth gradients with some texture, so the PNG compresses like a picture, not like noise.
  return static_cast<uint8_t>((x * (k + 1) + y * (3 - k) + ((x ^ y) & 15)) & 0xFF);
}

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/qex-bench-pictures-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir + "/Graph");
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int k = 0; k < 4; ++k) rgba[(static_cast<size_t>(y) * kW + x) * 4 + k] = Channel(x, y, k);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&image, (dir + "/Graph/bench.png").c_str(), 0, rgba.data(), 0, nullptr);
    const uint32_t stride = (3 * kW + 3) & ~3u;
    std::vector<uint8_t> bmp(54 + static_cast<size_t>(stride) * kH, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kW);
    put32(22, kH);
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int k = 0; k < 3; ++k) bmp[54 + static_cast<size_t>(y) * stride + x * 3 + k] = Channel(x, y, k);
    std::ofstream(dir + "/Graph/bench.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    FileSetBaseDir(dir.c_str());
    return dir;
  }();
  // The scratch folder goes when the program ends.
  static struct Remove {
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } remove;
  return folder;
}

void Load(benchmark::State& state, const char* name) {
  Folder();
  DXGLcacheReset();  // limit 0: no cache, every load decodes
  for (auto _ : state) {
    if (!DXGLloadSurf(5, name, 0, 256)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(DXGLSurfTable[5]->pixels);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  DXGLreleaseSurf(5);
}

void BM_LoadSurfPng(benchmark::State& state) { Load(state, "bench.png"); }
void BM_LoadSurfBmp24(benchmark::State& state) { Load(state, "bench.bmp"); }

struct Source {
  const uint8_t* data;
  size_t size, pos;
};

void ReadFn(png_structp png, png_bytep out, size_t length) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (length > s->size - s->pos) png_error(png, "short");
  std::memcpy(out, s->data + s->pos, length);
  s->pos += length;
}

// libpng alone: read the file, decode to B, G, R, A rows.
bool PlainDecode(const std::string& path, std::vector<uint8_t>* pixels, std::vector<png_bytep>* rows) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  Source src{file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, ReadFn);
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  for (int y = 0; y < kH; ++y) (*rows)[y] = pixels->data() + static_cast<size_t>(y) * kW * 4;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Into the same buffer each time (its pages already mapped), and into a new
// one each time, as a load into a fresh surface must.
void PlainLibpng(benchmark::State& state, bool freshBuffer) {
  const std::string path = Folder() + "/Graph/bench.png";
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
  std::vector<png_bytep> rows(kH);
  for (auto _ : state) {
    if (freshBuffer) std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 4).swap(pixels);
    if (!PlainDecode(path, &pixels, &rows)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_PlainLibpngPng(benchmark::State& state) { PlainLibpng(state, false); }
void BM_PlainLibpngPngFreshBuffer(benchmark::State& state) { PlainLibpng(state, true); }

BENCHMARK(BM_LoadSurfPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngPngFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSurfBmp24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
