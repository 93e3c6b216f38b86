// The Ogg Vorbis player: one decoder over a copy of the whole file held in
// memory. While it plays, a decoding thread of its own turns the stream into
// 16-bit PCM and hands it in 64 KB blocks to a sink; the main thread talks
// to that thread only through posted control messages, each with an event
// the thread signals once it has handled it. The same player can instead
// decode a whole file at once into a sound-layer channel.
#pragma once
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "sound/stream_sink.h"

namespace platform { class Window; }

// Events a player reports: (2, 0) at play start, at stop and every second
// decoded; (2, frame) after a seek; (1, 0) when the stream has played out.
using OggCallbackFn = void (*)(int32_t code, int32_t argument, void* user);
void OggNullCallback(int32_t code, int32_t argument, void* user);

class SndModuleIf {
 public:
  virtual ~SndModuleIf() = default;
  virtual void OggPlayerDelete(int32_t free) = 0;
  virtual const char* OggModSetWindow(platform::Window* window, const char* title) = 0;
  virtual void OggModSetDirs(const char* a, const char* b) = 0;
  virtual int32_t OggModSetScrambleMode(int32_t mode) = 0;
  virtual int32_t OggModSetKey(int32_t key) = 0;
  virtual int32_t OggModSetScrambleMode2(int32_t mode) = 0;
  virtual int32_t OggModSetKey2(int32_t key) = 0;
  virtual int32_t OggModReserved7() = 0;
  virtual void OggModReserved8() = 0;
  virtual int32_t OggModFileExists(const char* path) = 0;
  virtual int32_t OggPlayerSetSink(SndSinkIf* sink) = 0;
  virtual int32_t OggPlayerSetCallback(OggCallbackFn fn, void* user) = 0;
  virtual int32_t OggPlayerOpen(const char* name, void* info) = 0;
  virtual int32_t OggPlayerClose() = 0;
  virtual int32_t OggPlayerGetState() = 0;
  virtual int32_t OggPlayerPlay() = 0;
  virtual int32_t OggPlayerStop() = 0;
  virtual int32_t OggPlayerPause() = 0;
  virtual int32_t OggPlayerResume() = 0;
  virtual int32_t OggPlayerTell() = 0;
  virtual int32_t OggPlayerSeek(int32_t frame) = 0;
  virtual int32_t OggPlayerSetVolPan(int32_t left, int32_t right) = 0;
  virtual int32_t OggPlayerSetLoopStart(int32_t frame) = 0;
  virtual int32_t OggPlayerSetLoopEnd(int32_t frame) = 0;
  virtual int32_t OggPlayerDecodeAll(int32_t channel) = 0;
};

constexpr uint32_t kOggPcmCapacity = 262144;
constexpr uint32_t kOggSendBytes = 65536;
constexpr int32_t kOggReadBytes = 8192;
constexpr int32_t kOggPlayers = 33;

// The stream layouts a player accepts; anything else is a damaged file.
constexpr int32_t kOggChannelsMax = 8;
constexpr int32_t kOggRateMin = 1000;
constexpr int32_t kOggRateMax = 192000;

class OggPlayer final : public SndModuleIf {
 public:
  OggPlayer();
  ~OggPlayer() override;
  void OggPlayerDelete(int32_t free) override;
  const char* OggModSetWindow(platform::Window* window, const char* title) override;
  void OggModSetDirs(const char*, const char*) override {}
  int32_t OggModSetScrambleMode(int32_t mode) override;
  int32_t OggModSetKey(int32_t key) override { return key; }
  int32_t OggModSetScrambleMode2(int32_t mode) override;
  int32_t OggModSetKey2(int32_t key) override { return key; }
  int32_t OggModReserved7() override { return 0; }
  void OggModReserved8() override {}
  int32_t OggModFileExists(const char* path) override;
  int32_t OggPlayerSetSink(SndSinkIf* sink) override;
  int32_t OggPlayerSetCallback(OggCallbackFn fn, void* user) override;
  int32_t OggPlayerOpen(const char* name, void* info) override;
  int32_t OggPlayerClose() override;
  int32_t OggPlayerGetState() override { return state_.load(); }
  int32_t OggPlayerPlay() override;
  int32_t OggPlayerStop() override;
  int32_t OggPlayerPause() override;
  int32_t OggPlayerResume() override;
  int32_t OggPlayerTell() override;
  int32_t OggPlayerSeek(int32_t frame) override;
  int32_t OggPlayerSetVolPan(int32_t left, int32_t right) override;
  int32_t OggPlayerSetLoopStart(int32_t frame) override;
  int32_t OggPlayerSetLoopEnd(int32_t frame) override;
  int32_t OggPlayerDecodeAll(int32_t channel) override;

  // 1 while the decoding thread has work it can do without the mixer or a
  // message (headless runs wait for it to settle before they mix).
  int32_t Busy();
  int32_t LoopStart() const { return loopStart_; }
  int32_t LoopEnd() const { return loopEnd_; }

  int32_t index = -1;  // in OggPlayerTable

 private:
  struct Event {
    std::mutex lock;
    std::condition_variable wake;
    bool signalled = false;
  };
  struct Message {
    uint32_t code;
    std::shared_ptr<Event> event;
    int32_t value;
  };

  static size_t MemRead(void* out, size_t size, size_t count, void* source);
  static int MemSeek(void* source, ogg_int64_t offset, int whence);
  static int MemClose(void* source);
  static long MemTell(void* source);

  int32_t OggPlayerSend(uint32_t code, int32_t value);
  void Reap();              // joins a decoding thread that has ended
  int32_t ThreadRunning();  // 1 until the thread has marked itself ended
  void DecodingThread();
  // One queued message (waiting for one when `wait`); false when none came.
  bool HandleMessage(bool wait);
  void Handle(const Message& m);
  void ApplyLoopStart(int32_t frame);
  void ApplyLoopEnd(int32_t frame);
  void Callback(int32_t code, int32_t argument);
  void ClearDecoder();

  // The in-memory data source.
  uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  uint32_t readPos_ = 0;
  uint32_t streamStart_ = 0;
  int64_t decodedBytes_ = 0;
  std::thread thread_;
  std::atomic<int32_t> state_{0};  // 0 stopped, 1 playing, 2 paused
  OggCallbackFn callback_ = nullptr;
  void* callbackUser_ = nullptr;
  SndSinkIf* sink_ = nullptr;
  int32_t sinkOpened_ = 0;
  std::unique_ptr<uint8_t[]> pcm_;
  uint32_t pcmCapacity_ = 0;
  uint32_t fill_ = 0;
  uint32_t sendBytes_ = kOggSendBytes;
  int32_t sentFrames_ = 0;
  int32_t loopStart_ = -1;
  int32_t loopEnd_ = -1;
  int32_t pendingOffset_ = -1;
  int32_t pendingTarget_ = -1;
  bool endReached_ = false;
  OggVorbis_File vf_;
  std::atomic<int32_t> decoderOpen_{0};
  int32_t channels_ = 0;
  int32_t rate_ = 0;
  int64_t total_ = 0;
  std::atomic<int32_t> pcmPos_{0};  // the decoder's frame, as the thread last saw it

  // The thread's message queue.
  std::mutex queueLock_;
  std::condition_variable queueWake_;
  std::deque<Message> queue_;
  bool threadRunning_ = false;
  bool threadIdle_ = false;  // waiting for a message, or for a free segment
};

extern OggPlayer* OggPlayerTable[kOggPlayers];
void OggTableInit();
OggPlayer* OggCreate();  // in the first free entry; nullptr when none is free
void OggDestroy(OggPlayer* player);
void OggDestroyAll();
// Waits until no player's decoding thread has work it can do on its own.
// Headless runs call it before they mix, so what is mixed never depends on
// how fast the decoding threads ran.
void OggSettle();
