// The sound layer's WAV reader on any bytes: the chunks are found and checked,
// and a file it takes is played and mixed for a few milliseconds.
#include <cstdlib>
#include <string>

#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/sound_layer.h"
#include "tests/files/fuzz/fuzz_support.h"
#include "tests/sound/fuzz/wave_file.h"

namespace {

// The in-memory file system and the window are set up once in the initializer and shared by every
// input, so each run first empties the files.
MemoryFiles files;
platform::HeadlessWindow window;
// Running clock in milliseconds for the whole process; the audio is reset only at start-up, so
// each played input moves it on by 5 instead of starting again at zero.
uint64_t now_ms = 0;

void WriteSeeds(const std::string& dir) {
  using wave_seed::Wave;
  FuzzWriteSeed(dir, "mono8.wav", Wave(1, 11025, 8, 40));
  FuzzWriteSeed(dir, "stereo16.wav", Wave(2, 44100, 16, 64));
  FuzzWriteSeed(dir, "mono16_22k_list.wav", Wave(1, 22050, 16, 33, 0, true));
  FuzzWriteSeed(dir, "stereo8_extension.wav", Wave(2, 48000, 8, 16, 22));
  // Three extension bytes make the format chunk 16 + 2 + 3 = 21 bytes, an odd size that Chunk
  // follows with a pad byte.
  FuzzWriteSeed(dir, "odd_extension.wav", Wave(1, 8000, 16, 9, 3));
  FuzzWriteSeed(dir, "six_channels.wav", Wave(6, 44100, 16, 8));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string dir;
  if (FuzzSeedsAsked(argc, argv, &dir)) {
    WriteSeeds(dir);
    std::exit(0);
  }
  platform::SetFileSystem(&files);
  platform::GetHeadlessAudio().Reset();
  if (!DSLcreate(&window, 0x800)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  files.Clear();
  files.Put("fuzz.wav", data, size);
  FileReset();
  if (DSLloadTable(0, "fuzz.wav")) {
    // The parity of the input size picks the second argument, so inputs reach both values.
    DSLplay(0, size % 2);
    now_ms += 5;
    platform::GetHeadlessAudio().AdvanceToMs(now_ms);
    DSLstop(0);
  }
  return 0;
}
