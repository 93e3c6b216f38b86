// The Ogg player on any bytes: the file is opened from memory through the
// player's read, seek and tell callbacks and a stream it takes is decoded
// whole into a sound-layer channel. Every whole page in the input first gets
// its checksum put right, so that changed pages reach the decoder instead of
// being dropped by the container layer.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/ogg_player.h"
#include "sound/sound_layer.h"
#include "tests/files/fuzz/fuzz_support.h"

namespace {

MemoryFiles files;
platform::HeadlessWindow window;

// The page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0.
uint32_t PageCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint32_t>(p[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void FixPageChecksums(std::vector<uint8_t>* file) {
  uint8_t* d = file->data();
  const size_t size = file->size();
  for (size_t at = 0; at + 27 <= size;) {
    if (std::memcmp(d + at, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const size_t segments = d[at + 26];
    if (at + 27 + segments > size) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    const size_t length = 27 + segments + body;
    if (at + length > size) break;
    std::memset(d + at + 22, 0, 4);
    const uint32_t crc = PageCrc(d + at, length);
    for (int i = 0; i < 4; ++i) d[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    // The short mono tone the player's tests decode (made by tests/sound/data/make_ogg_tones.cc),
    // whole and cut after its headers and in its first audio page.
    std::ifstream in(std::string(QEX_SOURCE_DIR) + "/tests/sound/data/tone_short.ogg", std::ios::binary);
    const std::vector<uint8_t> tone(std::istreambuf_iterator<char>(in), {});
    if (tone.empty()) std::exit(1);
    FuzzWriteSeed(dir, "tone_short.ogg", tone);
    FuzzWriteSeed(dir, "tone_cut.ogg", std::vector<uint8_t>(tone.begin(), tone.begin() + tone.size() * 3 / 4));
    std::exit(0);
  }
  platform::SetFileSystem(&files);
  platform::GetHeadlessAudio().Reset();
  if (!DSLcreate(&window, 0x800)) std::abort();
  OggTableInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  files.Clear();
  std::vector<uint8_t> file(data, data + size);
  FixPageChecksums(&file);
  files.Put("fuzz.ogg", std::move(file));
  FileReset();
  OggPlayer* player = OggCreate();
  if (!player) std::abort();
  if (player->OggPlayerOpen("fuzz.ogg", nullptr)) {
    player->OggPlayerDecodeAll(0);
    player->OggPlayerClose();
  }
  OggDestroy(player);
  return 0;
}
