/*
 * Plays Ogg Vorbis from a file image in memory, either live through a sink or in one pass into a
 * sound-layer channel. A live player needs a sink, a callback and an opened file before Play
 * starts its decoding thread. From then on that thread owns the decoder, the PCM buffer and the
 * loop points, and the caller's requests reach it through a locked queue, with the caller blocked
 * until each is dealt with. The thread clears the decoder when it ends, so playing again takes a
 * Close and a new Open. The table at the bottom tracks the players for headless settling and
 * shutdown.
 */
#include "sound/ogg_player.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/file.h"
#include "files/scrambler.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "sound/sound_layer.h"

OggPlayer* OggPlayerTable[kOggPlayers];

namespace {

platform::Window* ogg_window = nullptr;
char ogg_title[260];

// Headless runs mix only when the frame loop says so; a decoding thread is
// then let finish what it can do before the call returns.
bool Headless() { return &platform::GetAudio() == &platform::GetHeadlessAudio(); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Play refuses a null callback, so a caller that wants no events installs this one.
void OggNullCallback(int32_t, int32_t, void*) {}

OggPlayer::OggPlayer() { std::memset(&vf_, 0, sizeof vf_); }

OggPlayer::~OggPlayer() { OggPlayerClose(); }

// With free zero the object survives and can open another file; otherwise the pointer is dead on
// return.
void OggPlayer::OggPlayerDelete(int32_t free) {
  OggPlayerClose();
  if (free) delete this;
}

const char* OggPlayer::OggModSetWindow(platform::Window* window, const char* title) {
  ogg_window = window;
  // The window and title are shared by all players. A null title keeps the old one, and a longer
  // one is cut to 259 characters. The returned buffer may be passed back in: the pointer check
  // keeps snprintf from copying it onto itself.
  if (title && title != ogg_title) std::snprintf(ogg_title, sizeof ogg_title, "%s", title);
  return ogg_title;
}

int32_t OggPlayer::OggModSetScrambleMode(int32_t) {
  ScrambleSetKeyMode(-1);  // the modes stay as they are
  return 1;
}

int32_t OggPlayer::OggModSetScrambleMode2(int32_t) {
  ScrambleSetTagMode(-1);
  return 1;
}

int32_t OggPlayer::OggModFileExists(const char* path) { return path ? FileExistsA(path, 1, 0) : 0; }

int32_t OggPlayer::ThreadRunning() {
  std::lock_guard<std::mutex> hold(queueLock_);
  return threadRunning_;
}

// A thread that ran to its end by itself stays joinable until someone joins it. Callers reap
// first, so that a joinable thread_ afterwards means one that is still running.
void OggPlayer::Reap() {
  if (thread_.joinable() && !ThreadRunning()) thread_.join();
}

// The decoding thread uses sink_ without a lock, so the sink can change only while no thread runs.
// The callback follows the same rule.
int32_t OggPlayer::OggPlayerSetSink(SndSinkIf* sink) {
  Reap();
  if (thread_.joinable()) return 0;
  sink_ = sink;
  return 1;
}

int32_t OggPlayer::OggPlayerSetCallback(OggCallbackFn fn, void* user) {
  Reap();
  if (thread_.joinable()) return 0;
  callback_ = fn;
  callbackUser_ = user;
  return 1;
}

// Only an opened decoder goes through ov_clear. The flag falls with it, so a second call, such as
// Close after the thread has cleared up, only zeroes the structure again.
void OggPlayer::ClearDecoder() {
  if (decoderOpen_.load()) ov_clear(&vf_);
  std::memset(&vf_, 0, sizeof vf_);
  decoderOpen_ = 0;
}

int32_t OggPlayer::OggPlayerOpen(const char* name, void*) {
  Reap();
  // An image still held means the previous file was not closed; it has to be closed first, even if
  // it has played out.
  if (image_ || thread_.joinable() || !name) return 0;
  uint32_t size = 0;
  uint8_t* image = FileReadAlloc(name, 1, 1, 0, &size, 0, 0);
  if (!image) return 0;
  image_ = image;
  imageSize_ = size;
  readPos_ = 0;
  streamStart_ = 0;
  if (!pcm_ || pcmCapacity_ != kOggPcmCapacity) {
    pcm_.reset(new uint8_t[kOggPcmCapacity]);
    pcmCapacity_ = kOggPcmCapacity;
  }
  sendBytes_ = kOggSendBytes;
  pendingOffset_ = -1;
  pendingTarget_ = -1;
  ov_callbacks cb{&OggPlayer::MemRead, &OggPlayer::MemSeek, &OggPlayer::MemClose, &OggPlayer::MemTell};
  // On failure decoderOpen_ is still 0, so the Close below skips ov_clear and just frees the
  // image.
  if (ov_open_callbacks(this, &vf_, nullptr, 0, cb) != 0) {
    std::memset(&vf_, 0, sizeof vf_);
    OggPlayerClose();
    return 0;
  }
  decoderOpen_ = 1;
  // Only a layout the sound layer can describe, at a sane rate, with a
  // length it can count in 32-bit frames.
  const vorbis_info* vi = ov_info(&vf_, -1);
  // The cap is 2147483647 / 16 = 134217727 frames. At eight channels of 16 bits that is 2147483632
  // bytes, so byte counts of the whole stream fit in 32 bits too.
  ogg_int64_t total = ov_pcm_total(&vf_, -1);
  if (!vi || vi->channels < 1 || vi->channels > kOggChannelsMax || vi->rate < kOggRateMin ||
      vi->rate > kOggRateMax || total < 0 || total > INT32_MAX / (2 * kOggChannelsMax)) {
    OggPlayerClose();
    return 0;
  }
  channels_ = vi->channels;
  rate_ = static_cast<int32_t>(vi->rate);
  total_ = total;
  pcmPos_ = 0;
  return 1;
}

int32_t OggPlayer::OggPlayerClose() {
  if (!image_) return 0;
  // The thread reads image_ through MemRead, so it must be joined before the image is freed.
  OggPlayerStop();
  FileFree(image_);
  image_ = nullptr;
  imageSize_ = 0;
  readPos_ = 0;
  ClearDecoder();
  return 1;
}

int32_t OggPlayer::OggPlayerPlay() {
  Reap();
  // Once a stream has played out or been stopped, decoderOpen_ is 0 and this refuses until the
  // file is opened again.
  if (thread_.joinable() || state_.load() != 0 || !sink_ || !callback_ || !decoderOpen_.load()) return 0;
  readPos_ = streamStart_;
  decodedBytes_ = 0;
  fill_ = 0;
  sentFrames_ = 0;
  pendingOffset_ = -1;
  pendingTarget_ = -1;
  sinkOpened_ = 0;
  endReached_ = false;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    queue_.clear();
    // Set before the thread exists, so a message posted right after Play is queued and not turned
    // away.
    threadRunning_ = true;
    threadIdle_ = false;
  }
  state_ = 1;  // so that a stop right after this call reaches the thread
  thread_ = std::thread(&OggPlayer::DecodingThread, this);
  if (Headless()) OggSettle();
  return 1;
}

// Must not be called from the decoding thread, and so not from a player callback: it would wait
// for an event that only that same thread can signal. Returns 0 when the thread has already ended.
int32_t OggPlayer::OggPlayerSend(uint32_t code, int32_t value) {
  // Shared, because the thread may still be inside notify_all on the event after the waiting
  // caller has woken and returned.
  auto event = std::make_shared<Event>();
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    if (!threadRunning_) return 0;  // nobody to post to
    queue_.push_back(Message{code, event, value});
  }
  queueWake_.notify_all();
  // The thread may be blocked in a sink write on a full ring, not on queueWake_; this gets it out
  // so that it can take the message.
  if (sink_) sink_->WakeWriter();
  // The thread signals every message it takes, and every one still queued
  // when it ends, so this wait always comes back.
  std::unique_lock<std::mutex> hold(event->lock);
  event->wake.wait(hold, [&] { return event->signalled; });
  return 1;
}

// With state_ already 0 the thread is only winding down, so nothing is posted and the loop polls
// every 8 ms until it marks itself ended. The join then makes its fields safe to touch from here.
int32_t OggPlayer::OggPlayerStop() {
  while (ThreadRunning()) {
    if (state_.load() != 0) OggPlayerSend(0x8000, 0);
    if (!ThreadRunning()) break;
    SleepMs(8);
  }
  if (thread_.joinable()) thread_.join();
  return 1;
}

int32_t OggPlayer::OggPlayerPause() {
  if (state_.load() != 1) return 1;
  int32_t r = OggPlayerSend(0x8001, 0);
  return r;
}

int32_t OggPlayer::OggPlayerResume() {
  if (state_.load() != 2) return 1;
  int32_t r = OggPlayerSend(0x8002, 0);
  if (Headless()) OggSettle();
  return r;
}

// Gives the decoder's position, which runs ahead of what is heard by the PCM still held here and
// in the sink. It is -1 when stopped.
int32_t OggPlayer::OggPlayerTell() {
  if (state_.load() == 0) return -1;
  return pcmPos_.load();
}

int32_t OggPlayer::OggPlayerSeek(int32_t frame) {
  if (state_.load() == 0) return 0;
  int32_t r = OggPlayerSend(0x8003, frame);
  if (Headless()) OggSettle();
  return r;
}

int32_t OggPlayer::OggPlayerSetVolPan(int32_t left, int32_t right) {
  return sink_ ? sink_->DSLStreamSetVolPan(left, right) : 0;
}

// With a thread running the change is posted, since the decoding loop reads the loop points
// without a lock; otherwise it is applied here directly.
int32_t OggPlayer::OggPlayerSetLoopStart(int32_t frame) {
  Reap();
  if (thread_.joinable()) {
    int32_t r = OggPlayerSend(0x8004, frame);
    if (Headless()) OggSettle();
    return r;
  }
  ApplyLoopStart(frame);
  return 1;
}

int32_t OggPlayer::OggPlayerSetLoopEnd(int32_t frame) {
  Reap();
  if (thread_.joinable()) {
    int32_t r = OggPlayerSend(0x8005, frame);
    if (Headless()) OggSettle();
    return r;
  }
  ApplyLoopEnd(frame);
  return 1;
}

// Without an open decoder the stream's length is not known: a negative end
// stays -1, which the decoding loop reads as the stream's end.
void OggPlayer::ApplyLoopStart(int32_t frame) {
  int64_t total = decoderOpen_.load() ? total_ : INT32_MAX;
  loopStart_ = frame < 0 ? -1 : static_cast<int32_t>(frame > total ? total : frame);
  // A start past the end drags the end along: with an end of 300, a start of 500 makes both 500.
  // Equal points fail the loopStart_ < end test in the decoding loop, so the stream ends there and
  // does not loop.
  if (loopStart_ >= 0 && loopEnd_ >= 0 && loopStart_ > loopEnd_) loopEnd_ = loopStart_;
  if (sink_) sink_->DSLStreamSetCounterLoop(loopStart_, loopEnd_);
}

void OggPlayer::ApplyLoopEnd(int32_t frame) {
  int64_t total = decoderOpen_.load() ? total_ : -1;
  if (frame < 0)
    loopEnd_ = static_cast<int32_t>(total);
  else
    loopEnd_ = static_cast<int32_t>(total >= 0 && frame > total ? total : frame);
  if (loopStart_ >= 0 && loopEnd_ >= 0 && loopStart_ >= loopEnd_) loopEnd_ = loopStart_;
  if (sink_) sink_->DSLStreamSetCounterLoop(loopStart_, loopEnd_);
}

// Runs on the decoding thread, so the callback must not wait on that thread, as Stop, Pause or
// Seek do.
void OggPlayer::Callback(int32_t code, int32_t argument) {
  if (callback_) callback_(code, argument, callbackUser_);
}

void OggPlayer::Handle(const Message& m) {
  switch (m.code) {
    case 0x8000:
      if (sink_) {
        sink_->DSLStreamStop();
        sink_->DSLStreamClose();
      }
      sinkOpened_ = 0;
      // Zero ends the decoding loop, and also the closing silence if that is being written. The
      // thread then skips its own ending, so a stopped stream reports (2, 0) and not (1, 0).
      state_ = 0;
      Callback(2, 0);
      break;
    case 0x8001:
      if (sink_) sink_->Pause();
      state_ = 2;
      break;
    case 0x8002:
      if (sink_) sink_->Resume();
      state_ = 1;
      break;
    case 0x8003: {
      int32_t frame = m.value < 0 ? 0 : m.value;
      if (frame > total_) frame = static_cast<int32_t>(total_);
      if (sink_) sink_->DSLStreamStop();
      readPos_ = streamStart_;
      decodedBytes_ = 0;
      // What was decoded before the seek is not to be heard after it.
      fill_ = 0;
      pendingOffset_ = -1;
      pendingTarget_ = -1;
      endReached_ = false;
      ov_pcm_seek(&vf_, frame);
      // Block positions restart from where the decoder really landed, not from the frame asked
      // for.
      sentFrames_ = static_cast<int32_t>(ov_pcm_tell(&vf_));
      pcmPos_ = sentFrames_;
      Callback(2, frame);
      break;
    }
    case 0x8004: ApplyLoopStart(m.value); break;
    case 0x8005: ApplyLoopEnd(m.value); break;
    default: break;
  }
}

bool OggPlayer::HandleMessage(bool wait) {
  Message m;
  {
    std::unique_lock<std::mutex> hold(queueLock_);
    if (wait) {
      threadIdle_ = true;
      queueWake_.wait(hold, [this] { return !queue_.empty(); });
      threadIdle_ = false;
    }
    if (queue_.empty()) return false;
    m = queue_.front();
    queue_.pop_front();
  }
  // Handled with queueLock_ released, so other threads can still post or query while the sink and
  // callback run. The event is signalled only afterwards, so a sender that returns finds its
  // request carried out.
  Handle(m);
  {
    std::lock_guard<std::mutex> hold(m.event->lock);
    m.event->signalled = true;
  }
  m.event->wake.notify_all();
  return true;
}

int32_t OggPlayer::Busy() {
  std::lock_guard<std::mutex> hold(queueLock_);
  if (!threadRunning_ || threadIdle_) return 0;
  // Only the ring ties decoding to what is mixed; another sink is not waited for.
  DSLStream* sink = dynamic_cast<DSLStream*>(sink_);
  if (!sink) return 0;
  // Checked before WriterWaiting: a writer held up by a full ring still has work once a message is
  // queued.
  if (!queue_.empty()) return 1;
  return sink->WriterWaiting() ? 0 : 1;
}

void OggPlayer::DecodingThread() {
  state_ = 1;
  Callback(2, 0);
  ov_pcm_seek_page(&vf_, 0);
  if (readPos_ >= imageSize_) readPos_ = streamStart_;
  // Samples are 16-bit, so 44100 Hz stereo gives 4 bytes a frame and 176400 bytes a second.
  const int32_t frameBytes = channels_ * 2;
  const int64_t bytesPerSecond = static_cast<int64_t>(rate_) * frameBytes;
  int64_t secondsSeen = 0;
  bool sinkFailed = false;
  pcmPos_ = static_cast<int32_t>(ov_pcm_tell(&vf_));
  while (state_.load() != 0) {
    if (endReached_ && fill_ == 0) break;
    // Decode only while less than one send is held: the buffer never holds
    // more than a send and one read.
    if (!endReached_ && fill_ < sendBytes_) {
      ogg_int64_t before = ov_pcm_tell(&vf_);
      int link = 0;
      // Asks for little-endian, 2-byte, signed samples. A read starts with at most 65535 bytes
      // held, so fill_ peaks at 73727, well inside the buffer.
      long got = ov_read(&vf_, reinterpret_cast<char*>(pcm_.get() + fill_), kOggReadBytes, 0, 2, 1, &link);
      int64_t frames = 0;
      if (got == OV_HOLE) {
        got = 0;  // a gap in the data: go on after it
      } else if (got < 0) {
        endReached_ = true;  // a damaged stream plays what decoded, then ends
        got = 0;
      } else if (got == 0) {
        endReached_ = true;
      } else {
        const vorbis_info* vi = ov_info(&vf_, link);
        if (!vi || vi->channels != channels_ || vi->rate != rate_) {
          endReached_ = true;  // a chained link of another layout is not ours to play
          got = 0;
        }
      }
      frames = got / frameBytes;
      ogg_int64_t cur = ov_pcm_tell(&vf_);
      int64_t end = loopEnd_ < 0 ? total_ : loopEnd_;
      if (!endReached_ && cur >= end) {
        // Cuts the read at the loop end. Say stereo, loop 20000 to 100000, 4784 bytes held, and a
        // read taking the decoder from 99500 to 100524: keep is 500 frames, the decoder goes back
        // to 20000, and pendingOffset_ becomes 4784 + 2000 = 6784, the byte where the jump lies.
        int64_t keep = end - before;
        if (keep < 0) keep = 0;
        if (keep > frames) keep = frames;
        if (loopStart_ >= 0 && loopStart_ < end) {
          frames = keep;
          if (ov_pcm_seek(&vf_, loopStart_) != 0) endReached_ = true;
          pendingOffset_ = static_cast<int32_t>(fill_ + frames * frameBytes);
          pendingTarget_ = endReached_ ? -1 : loopStart_;
          cur = ov_pcm_tell(&vf_);
        } else {
          endReached_ = true;
          pendingOffset_ = static_cast<int32_t>(fill_ + frames * frameBytes);
          pendingTarget_ = -1;
        }
      }
      pcmPos_ = static_cast<int32_t>(cur);
      fill_ += static_cast<uint32_t>(frames * frameBytes);
      decodedBytes_ += frames * frameBytes;
    }
    if (endReached_ || fill_ >= sendBytes_) {
      uint32_t n = fill_ < sendBytes_ ? fill_ : sendBytes_;
      if (n > 0) {
        // The sink opens with the first block, so a stream that decodes to nothing never opens it
        // and goes straight to its end report.
        if (!sinkOpened_) {
          SndStreamFormat f{static_cast<uint16_t>(channels_), 16, static_cast<uint32_t>(rate_), sendBytes_};
          if (!sink_->DSLStreamOpen(0, &f)) {
            sinkFailed = true;
            break;
          }
          sink_->DSLStreamSetLength(static_cast<int32_t>(total_));
          sink_->DSLStreamSetLoop(-1, -1);
          sinkOpened_ = 1;
        }
        // The jump may lie beyond this block, as up to 73727 bytes can be held. An offset of 70000
        // is kept back and becomes 4464 once 65536 bytes have gone.
        bool inside = pendingOffset_ >= 0 && static_cast<uint32_t>(pendingOffset_) <= n;
        int32_t w = sink_->DSLStreamWrite(pcm_.get(), n, sentFrames_, inside ? pendingOffset_ : -1,
                                          inside ? pendingTarget_ : -1);
        if (w == 0) {
          sinkFailed = true;
          break;
        }
        if (w > 0) {
          fill_ -= n;
          std::memmove(pcm_.get(), pcm_.get() + n, fill_);
          if (inside) {
            // The next block starts as far past the target as this one ran on after the jump. With
            // the jump at byte 6784 and target 20000, 58752 bytes or 14688 frames followed it,
            // giving 34688.
            sentFrames_ = static_cast<int32_t>((n - static_cast<uint32_t>(pendingOffset_)) / frameBytes) + pendingTarget_;
            pendingOffset_ = -1;
            pendingTarget_ = -1;
          } else {
            sentFrames_ += static_cast<int32_t>(n / frameBytes);
            if (pendingOffset_ >= 0) pendingOffset_ -= static_cast<int32_t>(n);
          }
        }
        // w < 0: the ring was full and a message came; the block is sent again.
      }
    }
    if (bytesPerSecond > 0 && decodedBytes_ / bytesPerSecond > secondsSeen) {
      secondsSeen = decodedBytes_ / bytesPerSecond;
      Callback(2, 0);
    }
    // One message is taken per pass. While paused the thread sleeps here, still serving seeks and
    // loop changes, until a resume or stop changes the state.
    HandleMessage(false);
    while (state_.load() == 2) HandleMessage(true);
  }
  // A nonzero state means the stream ended by itself or the sink failed; a stop has already closed
  // the sink and reported.
  if (state_.load() != 0) {
    if (endReached_ && sinkOpened_ && !sinkFailed) {
      // One block more than the ring holds, so the last real PCM plays out.
      std::vector<uint8_t> zeros(sendBytes_, 0);
      for (int32_t i = 0; i < 9 && state_.load() != 0;) {
        int32_t w = sink_->DSLStreamWrite(zeros.data(), sendBytes_, sentFrames_, -1, -1);
        if (w == 0) break;
        if (w > 0) ++i;
        // Only a stop matters now; other messages are taken and signalled.
        while (HandleMessage(false)) {
        }
      }
    }
    if (state_.load() != 0) {
      if (sinkOpened_) sink_->DSLStreamClose();
      sinkOpened_ = 0;
      state_ = 0;
      Callback(1, 0);
    }
  }
  ClearDecoder();
  // Every message still queued is signalled (a seek or loop change has no
  // decoder left to act on), and no more are posted.
  std::deque<Message> rest;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    // Emptying the queue and clearing threadRunning_ under one lock leaves no gap: a sender either
    // gets its message into this batch or is refused.
    rest.swap(queue_);
    threadRunning_ = false;
  }
  for (Message& m : rest) {
    if (m.code == 0x8000 && sink_) {
      sink_->DSLStreamStop();
      sink_->DSLStreamClose();
    }
    {
      std::lock_guard<std::mutex> hold(m.event->lock);
      m.event->signalled = true;
    }
    m.event->wake.notify_all();
  }
}

// Decodes on the calling thread, so it needs an open file and no decoding thread. The channel
// buffer is sized from the stream's stated length, and decoding fills it from the front.
int32_t OggPlayer::OggPlayerDecodeAll(int32_t channel) {
  Reap();
  if (thread_.joinable() || !decoderOpen_.load() || channel < 0 || channel >= kDSLChannels) return 0;
  DSLChannel& ch = DSLChannels[channel];
  StreamFormatToWave(static_cast<uint16_t>(channels_), 16, static_cast<uint32_t>(rate_), &ch.format);
  const uint32_t frameBytes = static_cast<uint32_t>(channels_) * 2;
  const uint32_t dataBytes = static_cast<uint32_t>(total_) * frameBytes;
  if (dataBytes == 0) return 0;
  ch.dataBytes = dataBytes;
  ch.lengthFrames = static_cast<int32_t>(total_);
  ch.counterLoopStart = -1;
  ch.counterLoopEnd = -1;
  ch.loopStart = loopStart_;
  ch.loopEnd = loopEnd_;
  if (!DSLcreateStreamBuf(channel)) return 0;
  // Rewinds first, since an earlier call may have left the decoder at the end of the stream.
  ov_pcm_seek_page(&vf_, 0);
  if (readPos_ >= imageSize_) readPos_ = streamStart_;
  uint32_t at = 0;
  for (;;) {
    int link = 0;
    long got = ov_read(&vf_, reinterpret_cast<char*>(pcm_.get()), kOggReadBytes, 0, 2, 1, &link);
    if (got == OV_HOLE) continue;
    // The end and a decoding error are treated alike: what was decoded stays and the rest becomes
    // silence.
    if (got <= 0) break;
    const vorbis_info* vi = ov_info(&vf_, link);
    if (!vi || vi->channels != channels_) break;
    uint32_t n = static_cast<uint32_t>(got);
    // The stream may decode to more than it said; the buffer holds what it said.
    if (n > dataBytes - at) n = dataBytes - at;
    if (n == 0) break;
    DSLwriteStream(channel, at, pcm_.get(), n);
    at += n;
  }
  if (at < dataBytes) {
    // The PCM buffer doubles as a block of silence. A shortfall of 300000 bytes is written as
    // 262144 and then 37856.
    std::memset(pcm_.get(), 0, pcmCapacity_);
    while (at < dataBytes) {
      uint32_t n = dataBytes - at < pcmCapacity_ ? dataBytes - at : pcmCapacity_;
      DSLwriteStream(channel, at, pcm_.get(), n);
      at += n;
    }
  }
  return 1;
}

// Follows fread: it returns whole items, and 0 at the end of the image. The product is taken in 64
// bits, so a large request is cut to what is left and does not wrap.
size_t OggPlayer::MemRead(void* out, size_t size, size_t count, void* source) {
  OggPlayer* p = static_cast<OggPlayer*>(source);
  if (!p->image_ || p->readPos_ >= p->imageSize_ || size == 0) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count;
  uint64_t left = p->imageSize_ - p->readPos_;
  size_t n = static_cast<size_t>(want < left ? want : left);
  std::memcpy(out, p->image_ + p->readPos_, n);
  p->readPos_ += static_cast<uint32_t>(n);
  return n / size;
}

// A refused seek leaves readPos_ alone. Landing exactly on the end is allowed, because vorbisfile
// seeks there and asks MemTell for the size.
int OggPlayer::MemSeek(void* source, ogg_int64_t offset, int whence) {
  OggPlayer* p = static_cast<OggPlayer*>(source);
  if (!p->image_) return -1;
  int64_t to;
  switch (whence) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = static_cast<int64_t>(p->readPos_) + offset; break;
    case SEEK_END: to = static_cast<int64_t>(p->imageSize_) - offset; break;
    default: return -1;
  }
  // Inside the image (its end included), never before its start.
  if (to < 0 || to > static_cast<int64_t>(p->imageSize_)) return -1;
  p->readPos_ = static_cast<uint32_t>(to);
  return 0;
}

// The image belongs to the player and is freed in OggPlayerClose, so ov_clear must not release it
// through here.
int OggPlayer::MemClose(void*) { return 0; }

long OggPlayer::MemTell(void* source) { return static_cast<long>(static_cast<OggPlayer*>(source)->readPos_); }

// Only forgets the entries; players still in the table are not deleted.
void OggTableInit() {
  for (OggPlayer*& p : OggPlayerTable) p = nullptr;
}

OggPlayer* OggCreate() {
  for (int32_t i = 0; i < kOggPlayers; ++i) {
    if (!OggPlayerTable[i]) {
      OggPlayer* p = new OggPlayer();
      p->index = i;
      OggPlayerTable[i] = p;
      return p;
    }
  }
  return nullptr;
}

void OggDestroy(OggPlayer* player) {
  if (!player) return;
  // A player that did not come from OggCreate has index -1 or does not match its entry, and must
  // not clear another player's slot.
  if (player->index >= 0 && player->index < kOggPlayers && OggPlayerTable[player->index] == player)
    OggPlayerTable[player->index] = nullptr;
  player->OggPlayerDelete(1);
}

void OggDestroyAll() {
  for (OggPlayer*& p : OggPlayerTable) {
    if (p) {
      OggPlayer* q = p;
      p = nullptr;
      q->OggPlayerDelete(1);
    }
  }
}

void OggSettle() {
  for (;;) {
    // Every player is asked on each pass, and only a pass that finds none busy ends the wait.
    bool busy = false;
    for (OggPlayer* p : OggPlayerTable)
      if (p && p->Busy()) busy = true;
    if (!busy) return;
    SleepMs(1);
  }
}
