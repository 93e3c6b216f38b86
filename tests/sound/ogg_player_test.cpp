// The Ogg player over the headless device: whole decodes into a channel,
// streaming through a recording sink (loops, seeks, the play-out) and
// through the eight-segment sink, control messages, and damaged files.
#include "sound/ogg_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/mixer.h"
#include "sound/sound_layer.h"
#include "sound/stream_sink.h"
#include "tests/sound/sound_folder_fixture.h"

namespace {

// A file that can't be opened gives an empty vector here, not a failure of its own; it would show
// up later as a refused open.
std::vector<uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(QEX_SOURCE_DIR) + "/tests/sound/data/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The whole stream as vorbisfile decodes it straight through.
std::vector<int16_t> Reference(const std::string& name, int* channels = nullptr) {
  std::string path = std::string(QEX_SOURCE_DIR) + "/tests/sound/data/" + name;
  OggVorbis_File vf;
  EXPECT_EQ(ov_fopen(path.c_str(), &vf), 0);
  // Link -1 asks for the current link's info, which is valid as soon as the open has succeeded.
  if (channels) *channels = ov_info(&vf, -1)->channels;
  std::vector<int16_t> out;
  char buf[8192];
  int link;
  long got;
  // The arguments ask for little-endian signed 16-bit samples. ov_read returns the number of bytes
  // it decoded, 0 at the end and a negative code on a gap in the data, so the loop ends at
  // whichever comes first.
  while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link)) > 0) {
    // The vector counts interleaved samples, not frames or bytes: 4096 bytes of a stereo stream
    // add 2048 entries, which are 1024 frames.
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(got) / 2);
    std::memcpy(out.data() + at, buf, static_cast<size_t>(got));
  }
  ov_clear(&vf);
  return out;
}

// A sink that keeps what it is given and never blocks.
class RecordingSink final : public SndSinkIf {
 public:
  // One call of DSLStreamWrite without its samples. loopOffset is the byte in the block at which
  // the stream jumps or ends, negative when neither happens in it; loopTarget is the frame jumped
  // to, or -1 at the end of a stream that doesn't loop.
  struct Write {
    uint32_t bytes;
    int32_t frame, loopOffset, loopTarget;
  };
  void DSLStreamDelete(int32_t) override {}
  int32_t DSLStreamOpen(uint32_t, const SndStreamFormat* f) override {
    std::lock_guard<std::mutex> hold(lock);
    format = *f;
    ++opens;
    // Set even when failOpen makes the call report failure, so that a player which wrote
    // regardless would leave a trace in `writes`.
    open = true;
    return failOpen ? 0 : 1;
  }
  int32_t DSLStreamClose() override {
    std::lock_guard<std::mutex> hold(lock);
    ++closes;
    open = false;
    return 1;
  }
  int32_t DSLStreamWrite(const void* pcm, uint32_t bytes, int32_t frame, int32_t off, int32_t target) override {
    std::unique_lock<std::mutex> hold(lock);
    if (!open) return 0;
    writes.push_back({bytes, frame, off, target});
    // The limit is tested before the block is added, so `data` may pass it by up to one block. A
    // limit of 0 keeps no samples at all, while `writes` still grows with each call.
    if (data.size() < limit) {
      const uint8_t* p = static_cast<const uint8_t*>(pcm);
      data.insert(data.end(), p, p + bytes);
    }
    wake.notify_all();
    return 1;
  }
  int32_t DSLStreamStop() override {
    std::lock_guard<std::mutex> hold(lock);
    ++stops;
    return 0;
  }
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int32_t DSLStreamSetVolPan(int32_t, int32_t) override { return 0; }
  int32_t DSLStreamSegments() override { return 8; }
  // Hands the player's own frame back with no allowance for queued sound, as this sink has no play
  // position.
  int32_t DSLStreamGetPos(int32_t f) override { return f; }
  int32_t DSLStreamSetLength(int32_t frames) override {
    std::lock_guard<std::mutex> hold(lock);
    length = frames;
    return 1;
  }
  int32_t DSLStreamSetCounterLoop(int32_t s, int32_t e) override {
    std::lock_guard<std::mutex> hold(lock);
    counterStart = s;
    counterEnd = e;
    return 1;
  }
  int32_t DSLStreamSetLoop(int32_t, int32_t) override { return 1; }
  // Waits until `bytes` have been kept.
  void WaitFor(size_t bytes) {
    // There is no timeout: the caller must ask for no more than the stream will deliver and than
    // `limit` lets in, or the test hangs.
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [&] { return data.size() >= bytes; });
  }
  // Copies under the lock, so the result can be read while the thread still writes. The mutex
  // isn't recursive: call this before taking `lock` in a test, not after.
  std::vector<int16_t> Samples() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<int16_t> s(data.size() / 2);
    std::memcpy(s.data(), data.data(), s.size() * 2);
    return s;
  }

  std::mutex lock;
  std::condition_variable wake;
  SndStreamFormat format{};
  std::vector<Write> writes;
  std::vector<uint8_t> data;
  size_t limit = 8u << 20;
  int opens = 0, closes = 0, stops = 0;
  // The counters start at -9, which is neither a frame nor the -1 of "no loop", so a test can tell
  // whether the player has set them.
  int32_t length = 0, counterStart = -9, counterEnd = -9;
  bool open = false, failOpen = false;
};

// Collects the player's callbacks in order, under a lock because the decoding thread may report
// while the test reads. In these tests code 2 carries a frame position (the start, a seek, 0 after
// a stop) and code 1 marks a natural end.
struct Events {
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> seen;
  static void Record(int32_t code, int32_t arg, void* user) {
    Events* e = static_cast<Events*>(user);
    std::lock_guard<std::mutex> hold(e->lock);
    e->seen.emplace_back(code, arg);
  }
};

// Sinks and event lists live on each test's stack and are gone before TearDown destroys the
// players. A test that starts a play must therefore have stopped or closed it before it returns.
class OggPlayerTest : public SoundFolderTest {
 protected:
  void SetUp() override {
    SoundFolderTest::SetUp();
    OggTableInit();
    for (const char* n : {"tone_short.ogg", "tone_long.ogg", "tone_six.ogg"}) Put(n, ReadData(n));
  }
  void TearDown() override {
    OggDestroyAll();
    SoundFolderTest::TearDown();
  }
  // Mixes `ms` more milliseconds, letting the decoding threads settle first
  // as a headless run does each frame.
  void Run(uint64_t ms) {
    // Time goes in whole steps of 16 ms, so a length in between is rounded up: Run(10) mixes 16
    // ms. Settling comes before each step so that freed segments are refilled first and the result
    // doesn't hang on thread scheduling.
    for (uint64_t t = 0; t < ms; t += 16) {
      OggSettle();
      now_ms_ += 16;
      platform::GetHeadlessAudio().AdvanceToMs(now_ms_);
    }
  }
  // Returns a player ready for OggPlayerPlay, which refuses to start without a sink and a
  // callback. The player works with the caller's sink and events by pointer, so both must outlive
  // the play.
  OggPlayer* Recording(const char* name, RecordingSink* sink, Events* events) {
    OggPlayer* p = OggCreate();
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->OggPlayerOpen(name, nullptr), 1);
    EXPECT_EQ(p->OggPlayerSetSink(sink), 1);
    EXPECT_EQ(p->OggPlayerSetCallback(&Events::Record, events), 1);
    return p;
  }
};

// Offsets and counts are in interleaved samples, so callers with stereo data pass frames * 2.
// Differences of up to 2 pass, and the first larger one ends the comparison. A failure returns
// from this helper, not from the calling test.
void ExpectNear(const std::vector<int16_t>& got, size_t gotAt, const std::vector<int16_t>& want, size_t wantAt,
                size_t count) {
  ASSERT_LE(gotAt + count, got.size());
  ASSERT_LE(wantAt + count, want.size());
  for (size_t i = 0; i < count; ++i)
    if (std::abs(got[gotAt + i] - want[wantAt + i]) > 2) {
      FAIL() << "sample " << gotAt + i << ": " << got[gotAt + i] << " against " << want[wantAt + i];
    }
}

TEST_F(OggPlayerTest, DecodeAllFillsTheChannelWithTheWholeStream) {
  Create();
  OggPlayer* p = OggCreate();
  ASSERT_EQ(p->OggPlayerOpen("Sound\\tone_short.ogg", nullptr), 1);
  ASSERT_EQ(p->OggPlayerDecodeAll(3), 1);
  std::vector<int16_t> ref = Reference("tone_short.ogg");
  const DSLChannel& ch = DSLChannels[3];
  EXPECT_EQ(ch.format.wFormatTag, 1);
  EXPECT_EQ(ch.format.nChannels, 1);
  EXPECT_EQ(ch.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(ch.format.nBlockAlign, 2);
  EXPECT_EQ(ch.format.nAvgBytesPerSec, 44100u);
  // The tone is mono with 16 bits, so a sample is a frame of 2 bytes: the byte count is twice the
  // reference's size and the length in frames is that size itself.
  EXPECT_EQ(ch.dataBytes, ref.size() * 2);
  EXPECT_EQ(ch.lengthFrames.load(), static_cast<int32_t>(ref.size()));
  EXPECT_EQ(ch.counterLoopStart.load(), -1);
  std::vector<int16_t> back(ref.size());
  ASSERT_EQ(DSLreadBack(3, 0, back.data(), ch.dataBytes), static_cast<int32_t>(ch.dataBytes));
  EXPECT_EQ(back, ref);

  // Six channels: the extensible form, which the mixer cannot play.
  OggPlayer* six = OggCreate();
  ASSERT_EQ(six->OggPlayerOpen("Sound\\tone_six.ogg", nullptr), 1);
  // The call fails, yet the channel's format has been filled in and can be checked: six channels
  // of 2 bytes make a block of 12. Extension byte 2 is the low byte of the speaker mask, after the
  // 2 bytes of valid bits; 0x3F has six bits set, one for each channel.
  EXPECT_EQ(six->OggPlayerDecodeAll(4), 0);
  EXPECT_EQ(DSLChannels[4].format.wFormatTag, 0xFFFE);
  EXPECT_EQ(DSLChannels[4].format.cbSize, 22);
  EXPECT_EQ(DSLChannels[4].format.nBlockAlign, 12);
  EXPECT_EQ(DSLChannels[4].format.extension[2], 0x3F);
  EXPECT_EQ(DSLChannels[4].buffer, nullptr);
}

TEST_F(OggPlayerTest, TableHands33PlayersAndOpenRefusesASecondImage) {
  std::vector<OggPlayer*> all;
  for (int i = 0; i < kOggPlayers; ++i) {
    OggPlayer* p = OggCreate();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->index, i);
    all.push_back(p);
  }
  EXPECT_EQ(OggCreate(), nullptr);
  // With the table full, the freed slot is the one place left, so the next player must get index
  // 5.
  OggDestroy(all[5]);
  EXPECT_EQ(OggPlayerTable[5], nullptr);
  OggPlayer* again = OggCreate();
  EXPECT_EQ(again->index, 5);
  EXPECT_EQ(again->OggPlayerOpen("Sound\\tone_short.ogg", nullptr), 1);
  EXPECT_EQ(again->OggPlayerOpen("Sound\\tone_short.ogg", nullptr), 0);
  EXPECT_EQ(again->OggPlayerStop(), 1);  // stopped: at once
  EXPECT_EQ(again->OggPlayerTell(), -1);
  EXPECT_EQ(again->OggPlayerSeek(10), 0);
  EXPECT_EQ(again->OggPlayerPlay(), 0);  // no sink, no callback
  // Closing first makes sure that the open of the missing file below fails for the file's sake and
  // not because an image is still held.
  EXPECT_EQ(again->OggPlayerClose(), 1);
  EXPECT_EQ(again->OggPlayerClose(), 0);
  EXPECT_EQ(again->OggPlayerOpen("Sound\\missing.ogg", nullptr), 0);
}

TEST_F(OggPlayerTest, DamagedFilesAreRefusedOrPlayOutCleanly) {
  Create();
  std::vector<uint8_t> good = ReadData("tone_long.ogg");
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not ogg", std::vector<uint8_t>(5000, 0x5A)});
  cases.push_back({"headers cut", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
  cases.push_back({"half the stream", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"last byte gone", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // A fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> bad = good;
    // The first 4000 bytes are left alone, so this damage falls further into the file; the cases
    // before and after it deal with the start. The file must be longer than 4000 bytes for the
    // remainder to be defined.
    for (int k = 0; k < 40; ++k) bad[4000 + rng() % (bad.size() - 4000)] = static_cast<uint8_t>(rng());
    cases.push_back({"bytes damaged", bad});
  }
  // An identification header claiming 200 channels (the page checksum is
  // left wrong, as a damaged file would have it).
  std::vector<uint8_t> wide = good;
  for (size_t i = 0; i + 11 < wide.size(); ++i)
    if (wide[i] == 1 && std::memcmp(&wide[i + 1], "vorbis", 6) == 0) {
      // The header packet is the type byte 1, the 6 letters of "vorbis", a 4-byte version and then
      // the channel count: 1 + 6 + 4 = 11 bytes in. The loop's bound keeps that byte inside the
      // file.
      wide[i + 11] = 200;
      break;
    }
  cases.push_back({"200 channels", wide});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.ogg", c.data);
    OggPlayer* p = OggCreate();
    // Either answer is accepted for a damaged file. What counts is that one which does open can be
    // decoded, closed, opened again and played without a hang.
    if (p->OggPlayerOpen("Sound\\bad.ogg", nullptr)) {
      p->OggPlayerDecodeAll(1);
      p->OggPlayerClose();
      ASSERT_EQ(p->OggPlayerOpen("Sound\\bad.ogg", nullptr), 1);
      // Both go at the end of this block, before the player is destroyed, so the stop below has to
      // have joined the decoding thread by then.
      RecordingSink sink;
      Events events;
      p->OggPlayerSetSink(&sink);
      p->OggPlayerSetCallback(&Events::Record, &events);
      ASSERT_EQ(p->OggPlayerPlay(), 1);
      p->OggPlayerStop();  // joins, whether it played out or was stopped
      EXPECT_EQ(p->OggPlayerGetState(), 0);
    }
    OggDestroy(p);
  }
}

TEST_F(OggPlayerTest, AShortStreamIsSentOnceThenNineBlocksOfSilence) {
  RecordingSink sink;
  Events events;
  OggPlayer* p = Recording("Sound\\tone_short.ogg", &sink, &events);
  ASSERT_EQ(p->OggPlayerPlay(), 1);
  while (p->OggPlayerGetState() != 0) usleep(1000);
  // The state can be seen as 0 from outside; the stop joins the thread as well, so that the sink
  // and the events are final when they are checked.
  p->OggPlayerStop();
  std::vector<int16_t> ref = Reference("tone_short.ogg");
  std::lock_guard<std::mutex> hold(sink.lock);
  EXPECT_EQ(sink.format.channels, 1);
  EXPECT_EQ(sink.format.bits, 16);
  EXPECT_EQ(sink.format.rate, 22050u);
  EXPECT_EQ(sink.format.segmentBytes, 65536u);
  EXPECT_EQ(sink.length, static_cast<int32_t>(ref.size()));
  // One block of data and nine of silence. In a ring of eight segments the data's own segment is
  // reused by the ninth write, the eighth silent block, so by the time that one is taken the data
  // has been played.
  ASSERT_EQ(sink.writes.size(), 10u);
  EXPECT_EQ(sink.writes[0].bytes, ref.size() * 2);
  EXPECT_EQ(sink.writes[0].loopOffset, static_cast<int32_t>(ref.size() * 2));  // the end, no target
  EXPECT_EQ(sink.writes[0].loopTarget, -1);
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(sink.writes[i].bytes, 65536u);
  // Copied by hand because Samples() would take the lock that is already held here.
  std::vector<int16_t> got(sink.data.size() / 2);
  std::memcpy(got.data(), sink.data.data(), got.size() * 2);
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), got.begin()));
  for (size_t i = ref.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0);
  EXPECT_EQ(sink.closes, 1);
  EXPECT_EQ(sink.stops, 0);  // a natural end only closes
  std::lock_guard<std::mutex> e(events.lock);
  ASSERT_FALSE(events.seen.empty());
  EXPECT_EQ(events.seen.front(), std::make_pair(2, 0));
  EXPECT_EQ(events.seen.back(), std::make_pair(1, 0));
  // The decoder went with the thread: the player must be opened again.
  EXPECT_EQ(p->OggPlayerPlay(), 0);
}

TEST_F(OggPlayerTest, ALoopJumpsBackAndDropsTheFramesBeyondItsEnd) {
  RecordingSink sink;
  Events events;
  OggPlayer* p = Recording("Sound\\tone_long.ogg", &sink, &events);
  int ch = 0;
  std::vector<int16_t> ref = Reference("tone_long.ogg", &ch);
  ASSERT_EQ(ch, 2);
  ASSERT_EQ(p->OggPlayerSetLoopEnd(88200), 1);
  ASSERT_EQ(p->OggPlayerSetLoopStart(44100), 1);
  // The loop points reach the sink as they are set, before the play, which is why the sink has to
  // be attached first.
  EXPECT_EQ(sink.counterStart, 44100);
  EXPECT_EQ(sink.counterEnd, 88200);
  ASSERT_EQ(p->OggPlayerPlay(), 1);
  // In bytes: 88200 frames up to the first jump and three laps of 44100 make 220500 frames, at 4
  // bytes each 882000. That is well under the sink's limit of 8 MiB, so the wait can end.
  const size_t want = (88200 + 44100 * 3) * 4;
  sink.WaitFor(want);
  p->OggPlayerStop();
  std::vector<int16_t> got = sink.Samples();
  ExpectNear(got, 0, ref, 0, 88200 * 2);
  // Laps begin at frames 88200, 132300 and 176400 of the output, and each must repeat frames 44100
  // to 88199 of the stream.
  for (int lap = 0; lap < 3; ++lap) ExpectNear(got, (88200 + 44100 * lap) * 2, ref, 44100 * 2, 44100 * 2);
  // Frames handed with each write: the block holding the jump says where
  // it falls, and the next block starts from the frame after it.
  std::lock_guard<std::mutex> hold(sink.lock);
  int32_t frame = 0;
  bool jumped = false;
  for (const RecordingSink::Write& w : sink.writes) {
    EXPECT_EQ(w.frame, frame);
    if (w.loopOffset >= 0) {
      EXPECT_EQ(w.loopTarget, 44100);
      // The bytes after the jump already belong to the next lap. With full blocks of 16384 frames,
      // the sixth starts at 81920 and jumps 6280 frames in, at byte 25120; the other 10104 frames
      // follow the target, so the next block must say 54204.
      frame = static_cast<int32_t>((w.bytes - static_cast<uint32_t>(w.loopOffset)) / 4) + 44100;
      jumped = true;
    } else {
      frame += static_cast<int32_t>(w.bytes / 4);
    }
  }
  // Without this, the loop above would also pass on a stream that ran straight on.
  EXPECT_TRUE(jumped);
}

TEST_F(OggPlayerTest, LoopPointsAreCappedAndKeptInOrder) {
  OggPlayer* p = OggCreate();
  ASSERT_EQ(p->OggPlayerOpen("Sound\\tone_long.ogg", nullptr), 1);
  struct Case {
    int32_t start, end;  // applied in this order
    int32_t wantStart, wantEnd;
  } cases[] = {
      {-2, -2, -1, 132300},          // defaults: no loop, to the stream's end
      {5000, 1000, 5000, 5000},      // a new end before the start is raised to it
      {-1, 900000, -1, 132300},      // capped at the stream's length
      {900000, -1, 132300, 132300},
  };
  for (const Case& c : cases) {
    // Puts the end back at the stream's length, so that a case's start isn't measured against the
    // end left by the case before.
    p->OggPlayerSetLoopEnd(-1);
    p->OggPlayerSetLoopStart(c.start);
    p->OggPlayerSetLoopEnd(c.end);
    EXPECT_EQ(p->LoopStart(), c.wantStart);
    EXPECT_EQ(p->LoopEnd(), c.wantEnd);
  }
  // The last case leaves the start at 132300. It is cleared first because an end of 1000 would
  // otherwise be raised to it, and the step after would show nothing.
  p->OggPlayerSetLoopStart(-1);
  p->OggPlayerSetLoopEnd(1000);
  p->OggPlayerSetLoopStart(5000);  // a new start beyond the end raises the end
  EXPECT_EQ(p->LoopEnd(), 5000);
}

TEST_F(OggPlayerTest, PauseResumeSeekAndStopReachTheThread) {
  RecordingSink sink;
  // This sink doesn't block and the stream loops without end, so no samples are kept until the
  // test wants them.
  sink.limit = 0;
  Events events;
  OggPlayer* p = Recording("Sound\\tone_long.ogg", &sink, &events);
  p->OggPlayerSetLoopStart(0);  // plays for ever
  ASSERT_EQ(p->OggPlayerPlay(), 1);
  ASSERT_EQ(p->OggPlayerPause(), 1);
  EXPECT_EQ(p->OggPlayerGetState(), 2);
  EXPECT_GE(p->OggPlayerTell(), 0);
  size_t writes;
  {
    std::lock_guard<std::mutex> hold(sink.lock);
    // Counted once the pause has returned. The check after 20 ms holds only if the pause waits for
    // the thread to come to rest, with no block still on its way.
    writes = sink.writes.size();
  }
  usleep(20000);
  {
    std::lock_guard<std::mutex> hold(sink.lock);
    EXPECT_EQ(sink.writes.size(), writes);  // paused: nothing decoded
  }
  ASSERT_EQ(p->OggPlayerResume(), 1);
  EXPECT_EQ(p->OggPlayerGetState(), 1);
  ASSERT_EQ(p->OggPlayerPause(), 1);
  ASSERT_EQ(p->OggPlayerSeek(100000), 1);
  {
    std::lock_guard<std::mutex> hold(sink.lock);
    // Changed while the thread is paused, so the first byte kept is the first one written after
    // the seek, and `writes` is the index of that block.
    sink.limit = 1u << 20;
    sink.data.clear();
    writes = sink.writes.size();
  }
  ASSERT_EQ(p->OggPlayerResume(), 1);
  sink.WaitFor(65536);
  EXPECT_EQ(p->OggPlayerStop(), 1);
  EXPECT_EQ(p->OggPlayerGetState(), 0);
  std::vector<int16_t> ref = Reference("tone_long.ogg");
  std::vector<int16_t> got = sink.Samples();
  // One block of 65536 bytes is 16384 stereo frames, compared from the frame that was sought.
  ExpectNear(got, 0, ref, 100000 * 2, 16384 * 2);
  std::lock_guard<std::mutex> hold(sink.lock);
  EXPECT_EQ(sink.writes[writes].frame, 100000);
  EXPECT_GE(sink.stops, 2);  // the seek's and the stop's
  std::lock_guard<std::mutex> e(events.lock);
  EXPECT_NE(std::find(events.seen.begin(), events.seen.end(), std::make_pair(2, 100000)), events.seen.end());
  // A stop ends with position 0, not with the code 1 of a natural end.
  EXPECT_EQ(events.seen.back(), std::make_pair(2, 0));
}

TEST_F(OggPlayerTest, AFailedSinkOpenEndsThePlayAsANaturalEnd) {
  RecordingSink sink;
  sink.failOpen = true;
  Events events;
  OggPlayer* p = Recording("Sound\\tone_long.ogg", &sink, &events);
  // The play itself reports success; the sink's refusal shows only in the state falling to 0 and
  // in the last event.
  ASSERT_EQ(p->OggPlayerPlay(), 1);
  while (p->OggPlayerGetState() != 0) usleep(1000);
  p->OggPlayerStop();
  std::lock_guard<std::mutex> hold(sink.lock);
  EXPECT_TRUE(sink.writes.empty());
  std::lock_guard<std::mutex> e(events.lock);
  EXPECT_EQ(events.seen.back(), std::make_pair(1, 0));
}

// Through the real sink on the headless device.
TEST_F(OggPlayerTest, StreamsThroughTheRingAndPlaysOut) {
  Create();
  DSLStream sink(0);
  OggPlayer* p = OggCreate();
  ASSERT_EQ(p->OggPlayerOpen("Sound\\tone_long.ogg", nullptr), 1);
  p->OggPlayerSetSink(&sink);
  p->OggPlayerSetCallback(&OggNullCallback, nullptr);
  ASSERT_EQ(p->OggPlayerPlay(), 1);  // returns once the ring is full
  EXPECT_EQ(sink.Started(), 1);
  EXPECT_EQ(sink.FreeSegments(), 0);
  EXPECT_EQ(sink.WriterWaiting(), 1);  // the ninth write waits
  EXPECT_EQ(sink.DSLStreamGetPos(0), 0);  // eight full segments: back at the ring's start
  EXPECT_EQ(DSLChannels[0].dataBytes, 8u * 65536u);
  // The channel carries the stream's length, 132300 frames, and not the ring's, which is 524288 /
  // 4 = 131072.
  EXPECT_EQ(DSLChannels[0].lengthFrames.load(), 132300);
  // A segment of 16384 frames lasts about 372 ms at 44100 Hz, so it is still playing at 320 ms and
  // done at 400 ms, after the next run.
  Run(320);  // not yet at the first segment's end
  EXPECT_EQ(sink.WriterWaiting(), 1);
  Run(80);
  EXPECT_EQ(sink.FreeSegments(), 0);  // the first segment went to the ninth write
  // What was mixed is the stream: the device runs at the stream's rate.
  std::vector<int16_t> ref = Reference("tone_long.ogg");
  // A reference, not a copy: the comparison after the long run below reads what has been mixed
  // since.
  const std::vector<int16_t>& mixed = platform::GetHeadlessAudio().Captured();
  ExpectNear(mixed, 0, ref, 0, 16000 * 2);
  // The stream lasts 3 s (132300 / 44100), and the rest of the time lets the silent blocks pass
  // through the ring so that the thread can end by itself.
  Run(6000);  // the whole stream and the silence after it
  EXPECT_EQ(p->OggPlayerGetState(), 0);
  EXPECT_EQ(sink.IsOpen(), 0);
  ExpectNear(mixed, 0, ref, 0, ref.size());
  // A stop while the ring is full does not wait for the mixer.
  p->OggPlayerClose();
  ASSERT_EQ(p->OggPlayerOpen("Sound\\tone_long.ogg", nullptr), 1);
  // Sink and callback aren't set again: they outlast the close, which gives up just the image and
  // its decoder.
  ASSERT_EQ(p->OggPlayerPlay(), 1);
  EXPECT_EQ(sink.WriterWaiting(), 1);
  // The device isn't advanced in this part, so no segment comes free; the stop itself has to
  // release the waiting writer or it would not return.
  EXPECT_EQ(p->OggPlayerStop(), 1);
  EXPECT_EQ(sink.IsOpen(), 0);
  EXPECT_EQ(sink.Started(), 0);
}

// The decoding thread, the sink's notification thread and a device mixing on
// a thread of its own, as in the program, while the main thread asks the
// position and state and pauses and resumes: the stream plays out and the
// sink closes.
TEST_F(OggPlayerTest, StreamsWhileTheDeviceMixesOnItsOwnThread) {
  ThreadAudio audio;
  // Set before Create so that the sound layer opens on this device.
  platform::SetAudio(&audio);
  Create();
  {
    // The inner block ends the sink before the layer is released, and the layer is released before
    // the device is taken away, each while what it rests on still exists.
    DSLStream sink(1);
    OggPlayer* p = OggCreate();
    ASSERT_EQ(p->OggPlayerOpen("Sound\\tone_long.ogg", nullptr), 1);
    p->OggPlayerSetSink(&sink);
    p->OggPlayerSetCallback(&OggNullCallback, nullptr);
    ASSERT_EQ(p->OggPlayerPlay(), 1);
    // A deadline turns a stream that gets stuck into a failed check instead of a hanging run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int32_t polls = 0;
    while (p->OggPlayerGetState() != 0 && std::chrono::steady_clock::now() < until) {
      (void)p->OggPlayerTell();
      (void)sink.DSLStreamGetPos(0);
      uint32_t flags = 0;
      DSLgetStatus(1, &flags);
      // Once, a few milliseconds in, when nearly all of the 3 s stream is still to come, so the
      // pause is sure to meet a playing thread.
      if (++polls == 3) {
        ASSERT_EQ(p->OggPlayerPause(), 1);
        ASSERT_EQ(p->OggPlayerResume(), 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(p->OggPlayerGetState(), 0) << "the stream did not play out";
    p->OggPlayerClose();
    EXPECT_EQ(sink.IsOpen(), 0);
  }
  DSLrelease();
  platform::SetAudio(nullptr);
}

TEST_F(OggPlayerTest, ARingThatRunsDryRestartsFromItsStart) {
  Create();
  DSLStream sink(2);
  // Mono with 16 bits: a segment of 4096 bytes holds 2048 frames, and the ring of eight 16384.
  SndStreamFormat f{1, 16, 44100, 4096};
  ASSERT_EQ(sink.DSLStreamOpen(0, &f), 1);
  EXPECT_EQ(sink.DSLStreamOpen(0, &f), 0);  // already open
  EXPECT_EQ(sink.DSLStreamSegments(), 8);
  std::vector<int16_t> block(2048, 1000);
  ASSERT_EQ(sink.DSLStreamWrite(block.data(), 4096, 0, -1, -1), 1);
  ASSERT_EQ(sink.DSLStreamWrite(block.data(), 4096, 0, -1, -1), 1);
  EXPECT_EQ(sink.Started(), 1);
  EXPECT_EQ(sink.DSLStreamGetPos(0), 4096);  // the write position, in frames
  // The argument is added to the write position and wrapped at the ring's length: 14000 + 4096 =
  // 18096, less 16384 gives 1712.
  EXPECT_EQ(sink.DSLStreamGetPos(14000), (14000 + 4096) % 16384);
  Run(800);  // 8 segments are 372 ms: every one has played, none queued
  // The ring is stopped by another thread after the mixing, so the test polls for it, for some 2 s
  // at the least, before it judges.
  for (int i = 0; i < 2000 && sink.Started(); ++i) usleep(1000);  // the notification thread's turn
  EXPECT_EQ(sink.Started(), 0);
  EXPECT_EQ(sink.FreeSegments(), 8);
  EXPECT_EQ(sink.DSLStreamGetPos(0), 0);
  std::vector<int16_t> other(2048, -2000);
  // One block is enough to start the ring again. Its value differs from the first blocks', so the
  // read at offset 0 below shows that it went to the ring's start and not behind the old data.
  ASSERT_EQ(sink.DSLStreamWrite(other.data(), 4096, 0, -1, -1), 1);
  EXPECT_EQ(sink.Started(), 1);
  std::vector<int16_t> back(2048);
  ASSERT_EQ(DSLreadBack(2, 0, back.data(), 4096), 4096);
  EXPECT_EQ(back, other);
  EXPECT_EQ(sink.DSLStreamClose(), 1);
  EXPECT_EQ(sink.DSLStreamClose(), 0);
  EXPECT_EQ(sink.DSLStreamWrite(other.data(), 4096, 0, -1, -1), 0);
  // No channels, nine channels, 8-bit samples, and a segment that isn't whole frames (4098 / 4 =
  // 1024.5). The sink has been closed by now, so each refusal is due to the format and not to an
  // open stream.
  SndStreamFormat bad[] = {{0, 16, 44100, 4096}, {9, 16, 44100, 4096}, {1, 8, 44100, 4096}, {2, 16, 44100, 4098}};
  for (const SndStreamFormat& b : bad) EXPECT_EQ(sink.DSLStreamOpen(0, &b), 0);
}

}  // namespace
