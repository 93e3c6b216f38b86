/*
 * Streams PCM through one channel whose buffer serves as a ring of kStreamSegments segments.
 * DSLStreamWrite takes a free segment, waiting when there is none. The mixer reports through
 * Notified that a segment has played, and the sink's own thread turns the report into a free
 * segment and wakes the writer. DSLStreamOpen must succeed before a write, the first write starts
 * playback, and DSLStreamClose joins the thread. open_ is 0 while the sink is open and -1 while it
 * is closed.
 */
#include "sound/stream_sink.h"

#include <cstring>

#include "sound/mixer.h"
#include "sound/sound_layer.h"

void StreamFormatToWave(uint16_t channels, uint16_t bits, uint32_t rate, DSLWaveFormat* out) {
  std::memset(out, 0, sizeof *out);
  out->nChannels = channels;
  out->nSamplesPerSec = rate;
  out->wBitsPerSample = bits;
  // Rounded up to whole bytes: 16 bits on 6 channels are 96 bits, or 12 bytes per frame.
  out->nBlockAlign = static_cast<uint16_t>((bits * channels + 7) / 8);
  out->nAvgBytesPerSec = out->nBlockAlign * rate;
  if (channels <= 2) {
    out->wFormatTag = 1;
    out->cbSize = 0;
    return;
  }
  out->wFormatTag = 0xFFFE;
  // The extra part is 2 bytes of valid bits, 4 of channel mask and 16 of sub-format, 22 in all.
  out->cbSize = 22;
  out->extension[0] = static_cast<uint8_t>(bits);  // valid bits
  out->extension[1] = static_cast<uint8_t>(bits >> 8);
  // The mask has one bit per channel for 4, 6 and 8 channels; other counts get 0.
  uint32_t mask = channels == 4 ? 0x33 : channels == 6 ? 0x3F : channels == 8 ? 0xFF : 0;
  std::memcpy(out->extension + 2, &mask, 4);
  static const uint8_t kPcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  std::memcpy(out->extension + 6, kPcm, 16);
}

DSLStream::DSLStream(int32_t channel) : channel_(channel) {}

DSLStream::~DSLStream() {
  DSLStreamStop();
  DSLStreamClose();
}

void DSLStream::DSLStreamDelete(int32_t free) {
  DSLStreamStop();
  DSLStreamClose();
  // Only for a sink made with new. The destructor stops and closes again, which returns at once on
  // a closed sink.
  if (free) delete this;
}

int32_t DSLStream::DSLStreamOpen(uint32_t, const SndStreamFormat* format) {
  if (open_.load() != -1 || !format || channel_ < 0 || channel_ >= kDSLChannels) return 0;
  if (format->channels < 1 || format->channels > 8 || format->bits != 16 || format->rate == 0) return 0;
  uint16_t align = static_cast<uint16_t>((format->bits * format->channels + 7) / 8);
  // Whole frames per segment, and a ring the mixer can hold.
  if (format->segmentBytes < align || format->segmentBytes % align != 0 ||
      format->segmentBytes > kMixBytesMax / kStreamSegments)
    return 0;
  DSLChannel& ch = DSLChannels[channel_];
  StreamFormatToWave(format->channels, format->bits, format->rate, &ch.format);
  ch.dataBytes = kStreamSegments * format->segmentBytes;
  if (!DSLcreateStreamBuf(channel_)) {
    DSLstop(channel_);
    return 0;
  }
  segmentBytes_ = format->segmentBytes;
  ringBytes_ = ch.dataBytes;
  blockAlign_ = align;
  {
    std::lock_guard<std::mutex> hold(semLock_);
    semCount_ = kStreamSegments;
    writerWaiting_ = 0;
  }
  {
    std::lock_guard<std::mutex> hold(eventLock_);
    eventBits_ = 0;
    eventsInHand_ = false;
  }
  segment_ = 0;
  writePos_ = 0;
  // Each offset is the start of a segment's last frame: 4000-byte segments of 4-byte frames give
  // 3996, 7996 and so on.
  for (int32_t k = 0; k < kStreamSegments; ++k)
    notifyOffset_[k] = static_cast<uint32_t>(k + 1) * segmentBytes_ - align;
  stopRequest_ = 0;
  open_ = 0;
  thread_ = std::thread(&DSLStream::DSLStreamThread, this);
  int32_t ok;
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ok = MixSetNotify(channel_, notifyOffset_, kStreamSegments, &DSLStream::Notified, this);
  }
  // Without notifications no segment would come free again, so the thread and the channel are
  // taken down and the sink counts as closed.
  if (!ok) {
    stopRequest_ = 1;
    eventWake_.notify_all();
    thread_.join();
    DSLstop(channel_);
    open_ = -1;
    return 0;
  }
  started_ = 0;
  return 1;
}

int32_t DSLStream::DSLStreamClose() {
  if (open_.load() != 0) return 0;
  {
    // No notification reaches this sink once it is closed.
    std::lock_guard<std::mutex> hold(MixerLock());
    MixSetNotify(channel_, nullptr, 0, nullptr, nullptr);
  }
  DSLstop(channel_);
  stopRequest_ = 1;
  {
    // The thread may have tested stopRequest_ without being asleep yet. Passing through its lock
    // once makes the wake-up below come after it has started to wait.
    std::lock_guard<std::mutex> hold(eventLock_);
  }
  eventWake_.notify_all();
  if (thread_.joinable()) thread_.join();
  started_ = 0;
  {
    // Changed under the writer's lock, so a write cannot test open_ and then sleep through the
    // wake-up.
    std::lock_guard<std::mutex> hold(semLock_);
    open_ = -1;
  }
  semWake_.notify_all();  // a write waiting for a segment gives up
  return 1;
}

// Returns 1 when the block was queued, 0 when the arguments are refused or the sink is closed, and
// -1 when WakeWriter ended the wait with no segment free; nothing is written then.
int32_t DSLStream::DSLStreamWrite(const void* pcm, uint32_t bytes, int32_t, int32_t, int32_t) {
  if (open_.load() != 0 || !pcm || bytes == 0 || bytes > ringBytes_) return 0;
  {
    std::unique_lock<std::mutex> hold(semLock_);
    writerWaiting_ = 1;
    semWake_.wait(hold, [this] { return semCount_ > 0 || open_.load() != 0 || wake_; });
    writerWaiting_ = 0;
    if (open_.load() != 0) return 0;
    if (semCount_ == 0) {
      wake_ = 0;
      return -1;
    }
    wake_ = 0;
    // One write uses up one segment whatever its length, while writePos_ moves on by the bytes
    // given.
    --semCount_;
  }
  std::lock_guard<std::mutex> ring(ringLock_);
  DSLwriteStream(channel_, writePos_, pcm, bytes);
  segment_ = (segment_ + 1) % kStreamSegments;
  writePos_ = static_cast<uint32_t>((static_cast<uint64_t>(writePos_) + bytes) % ringBytes_);
  // Playback starts once data is in the ring, the first time as well as after a stop or when the
  // ring ran empty. The remembered volume and pan are applied at each start.
  if (!started_.load()) {
    DSLplay(channel_, 1);
    DSLStreamSetVolPan(left_, right_);
    started_ = 1;
  }
  return 1;
}

int32_t DSLStream::DSLStreamStop() {
  if (open_.load() != 0) return 0;
  // Holding ringLock_ keeps writes and the sink's thread from moving the ring while position,
  // signals and count are reset.
  std::lock_guard<std::mutex> ring(ringLock_);
  started_ = 0;
  DSLstop(channel_);
  // The buffer stands at its start again; so does the ring, with every
  // segment free and no notification pending from before the stop.
  segment_ = 0;
  writePos_ = 0;
  {
    std::lock_guard<std::mutex> hold(eventLock_);
    eventBits_ = 0;
  }
  {
    std::lock_guard<std::mutex> hold(semLock_);
    semCount_ = kStreamSegments;
  }
  semWake_.notify_all();
  return 0;
}

int32_t DSLStream::DSLStreamSetVolPan(int32_t left, int32_t right) {
  if (open_.load() == 0) {
    left_ = left;
    right_ = right;
    // The louder side sets the volume and the difference the pan: left -600 and right -200 give
    // volume -200 and pan 400.
    DSLsetVolume(channel_, left > right ? left : right);
    DSLsetPan(channel_, right - left);
  }
  return 0;
}

int32_t DSLStream::DSLStreamGetPos(int32_t frames) {
  uint32_t align = blockAlign_, ring = ringBytes_;
  if (!align || !ring) return 0;
  // Counts on from the write position and wraps: with a ring of 16000, 4-byte frames, writePos_
  // 12000 and 2000 frames, the byte offset is 4000 and the result 1000.
  uint64_t at = (static_cast<uint64_t>(static_cast<uint32_t>(frames)) * align + writePos_) % ring;
  return static_cast<int32_t>(at / align);
}

int32_t DSLStream::DSLStreamSetLength(int32_t frames) {
  if (channel_ >= 0 && channel_ < kDSLChannels) DSLChannels[channel_].lengthFrames = frames;
  return 1;
}

int32_t DSLStream::DSLStreamSetCounterLoop(int32_t start, int32_t end) {
  if (channel_ >= 0 && channel_ < kDSLChannels) {
    DSLChannels[channel_].counterLoopStart = start;
    DSLChannels[channel_].counterLoopEnd = end;
  }
  return 1;
}

int32_t DSLStream::DSLStreamSetLoop(int32_t start, int32_t end) {
  if (channel_ >= 0 && channel_ < kDSLChannels) {
    // The start is stored before the end, because an end above 0 switches the loop on. With no
    // loop set before, the mixer cannot jump to an outdated start.
    DSLChannels[channel_].loopStart = start;
    DSLChannels[channel_].loopEnd = end;
  }
  return 1;
}

void DSLStream::WakeWriter() {
  {
    std::lock_guard<std::mutex> hold(semLock_);
    // Stays set until a write consumes it, so a call made while nobody waits still ends the next
    // wait.
    wake_ = 1;
  }
  semWake_.notify_all();
}

int32_t DSLStream::WriterWaiting() {
  std::lock_guard<std::mutex> events(eventLock_);
  // Signals not yet counted are about to free a segment, so the writer is not reported as stuck.
  if (eventBits_ != 0 || eventsInHand_) return 0;
  std::lock_guard<std::mutex> hold(semLock_);
  return writerWaiting_ && semCount_ == 0;
}

int32_t DSLStream::FreeSegments() {
  std::lock_guard<std::mutex> hold(semLock_);
  return semCount_;
}

// On the mixing thread with the mixer's lock held: only signal.
void DSLStream::Notified(void* user, int32_t, int32_t index) {
  DSLStream* self = static_cast<DSLStream*>(user);
  {
    std::lock_guard<std::mutex> hold(self->eventLock_);
    // The mask keeps the shift within 8 bits. Two signals for the same segment merge if the thread
    // has not run in between.
    self->eventBits_ |= 1u << (index & 7);
  }
  self->eventWake_.notify_one();
}

void DSLStream::DSLStreamThread() {
  for (;;) {
    uint32_t bits;
    {
      std::unique_lock<std::mutex> hold(eventLock_);
      eventWake_.wait(hold, [this] { return eventBits_ != 0 || stopRequest_.load(); });
      if (stopRequest_.load()) break;
      bits = eventBits_;
      eventBits_ = 0;
      // Covers the time between clearing the bits and counting the segments, when WriterWaiting
      // would otherwise see neither.
      eventsInHand_ = true;
    }
    for (int32_t k = 0; k < kStreamSegments; ++k) {
      if (!(bits & (1u << k))) continue;
      std::lock_guard<std::mutex> ring(ringLock_);
      int32_t count;
      {
        std::lock_guard<std::mutex> hold(semLock_);
        if (semCount_ < kStreamSegments) ++semCount_;  // a semaphore's maximum
        count = semCount_;
      }
      semWake_.notify_all();
      if (count == kStreamSegments && started_.load()) {
        // Every segment has played and none is queued: the next write
        // restarts the ring from its start.
        DSLstop(channel_);
        // A writer may already have taken a segment and be waiting for ringLock_. It then writes
        // at this new start and, finding started_ at 0, begins playback again.
        segment_ = 0;
        writePos_ = 0;
        started_ = 0;
      }
    }
    std::lock_guard<std::mutex> hold(eventLock_);
    eventsInHand_ = false;
  }
  stopRequest_ = 0;
}
