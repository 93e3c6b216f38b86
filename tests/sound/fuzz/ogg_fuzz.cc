// The Ogg player on any bytes: the file is opened from memory through the
// player's read, seek and tell callbacks and a stream it takes is decoded
// whole into a sound-layer channel.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/ogg_player.h"
#include "sound/sound_layer.h"
#include "tests/files/fuzz/fuzz_support.h"

namespace {

MemoryFiles files;
platform::HeadlessWindow window;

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
  files.Put("fuzz.ogg", data, size);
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
