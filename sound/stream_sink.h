// The streaming sink: one sound-layer channel whose buffer is a ring of
// eight segments, each with a position notification at its end. A writer
// (the Ogg decoding thread) may only write into segments that have played.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// What the player hands the sink at open.
struct SndStreamFormat {
  uint16_t channels;
  uint16_t bits;  // always 16
  uint32_t rate;
  uint32_t segmentBytes;
};

class SndSinkIf {
 public:
  virtual ~SndSinkIf() = default;
  virtual void DSLStreamDelete(int32_t free) = 0;
  virtual int32_t DSLStreamOpen(uint32_t flags, const SndStreamFormat* format) = 0;
  virtual int32_t DSLStreamClose() = 0;
  virtual int32_t DSLStreamWrite(const void* pcm, uint32_t bytes, int32_t frame, int32_t loopOffset,
                                 int32_t loopTarget) = 0;
  virtual int32_t DSLStreamStop() = 0;
  virtual int32_t Pause() = 0;
  virtual int32_t Resume() = 0;
  virtual int32_t DSLStreamSetVolPan(int32_t left, int32_t right) = 0;
  virtual int32_t DSLStreamSegments() = 0;
  virtual int32_t DSLStreamGetPos(int32_t frames) = 0;
  virtual int32_t DSLStreamSetLength(int32_t frames) = 0;
  virtual int32_t DSLStreamSetCounterLoop(int32_t start, int32_t end) = 0;
  virtual int32_t DSLStreamSetLoop(int32_t start, int32_t end) = 0;
  // Makes a write that waits for a free segment give up at once with -1, so
  // that a writer blocked on a full ring can take a control message.
  virtual void WakeWriter() {}
};

constexpr int32_t kStreamSegments = 8;

class DSLStream final : public SndSinkIf {
 public:
  explicit DSLStream(int32_t channel);
  ~DSLStream() override;
  void DSLStreamDelete(int32_t free) override;  // stop and close; deletes the sink when `free`
  int32_t DSLStreamOpen(uint32_t flags, const SndStreamFormat* format) override;
  int32_t DSLStreamClose() override;
  int32_t DSLStreamWrite(const void* pcm, uint32_t bytes, int32_t frame, int32_t loopOffset,
                         int32_t loopTarget) override;
  int32_t DSLStreamStop() override;
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int32_t DSLStreamSetVolPan(int32_t left, int32_t right) override;
  int32_t DSLStreamSegments() override { return kStreamSegments; }
  int32_t DSLStreamGetPos(int32_t frames) override;
  int32_t DSLStreamSetLength(int32_t frames) override;
  int32_t DSLStreamSetCounterLoop(int32_t start, int32_t end) override;
  int32_t DSLStreamSetLoop(int32_t start, int32_t end) override;
  void WakeWriter() override;

  int32_t Started() const { return started_.load(); }
  int32_t Channel() const { return channel_; }
  int32_t IsOpen() const { return open_.load() == 0; }
  // 1 while a write waits for a free segment (the ring is full) and no
  // played segment is still to be handed back.
  int32_t WriterWaiting();
  // Free segments (the semaphore's count).
  int32_t FreeSegments();

 private:
  static void Notified(void* user, int32_t voice, int32_t index);
  void DSLStreamThread();

  // The semaphore: free segments, 0-8.
  std::mutex semLock_;
  std::condition_variable semWake_;
  int32_t semCount_ = kStreamSegments;
  int32_t writerWaiting_ = 0;
  int32_t wake_ = 0;
  // The eight notification events, one bit each, set on the mixing thread.
  std::mutex eventLock_;
  std::condition_variable eventWake_;
  uint32_t eventBits_ = 0;
  bool eventsInHand_ = false;  // taken by the thread, not yet handled
  uint32_t notifyOffset_[kStreamSegments] = {};
  // Held around a write and around the ring's restart when it runs dry, so
  // the two never interleave.
  std::mutex ringLock_;
  std::atomic<int32_t> open_{-1};  // -1 closed, 0 open
  int32_t segment_ = 0;
  std::thread thread_;
  std::atomic<int32_t> stopRequest_{0};
  std::atomic<int32_t> left_{100};
  std::atomic<int32_t> right_{100};
  std::atomic<uint32_t> writePos_{0};
  std::atomic<int32_t> started_{0};
  int32_t channel_;
  // Set by an open on the decoding thread, read by the main thread's GetPos.
  std::atomic<uint32_t> segmentBytes_{0};
  std::atomic<uint32_t> ringBytes_{0};
  std::atomic<uint32_t> blockAlign_{0};
};

// Fills a sound-layer channel's format for 16-bit PCM of `channels` at
// `rate`: plain PCM up to two channels, the extensible form above.
struct DSLWaveFormat;
void StreamFormatToWave(uint16_t channels, uint16_t bits, uint32_t rate, DSLWaveFormat* out);
