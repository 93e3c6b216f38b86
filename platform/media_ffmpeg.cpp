// MediaStream on FFmpeg: libavformat reads the file (by its path, or from
// memory through a custom AVIOContext), libavcodec decodes, libswscale turns
// pictures into B, G, R, A and libswresample sound into 44,100 Hz stereo.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/debug_output.h"
#include "platform/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {
namespace {

constexpr size_t kPictureQueueMax = 8;
// Counted in stereo frames: 88,200 of them, which is 176,400 samples in the queue. Limits are
// checked between packets, so one packet may carry a queue past its limit.
constexpr size_t kAudioQueueMaxFrames = kMediaAudioRate * 2;  // two seconds
constexpr int kAvioBufferBytes = 64 * 1024;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The memory the custom reader serves.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  // Stays between 0 and size, so the subtraction in MemoryRead cannot wrap.
  size_t position;
};

int MemoryRead(void* opaque, uint8_t* buffer, int length) {
  auto* m = static_cast<MemorySource*>(opaque);
  const size_t left = m->size - m->position;
  const size_t n = std::min(left, static_cast<size_t>(length));
  // FFmpeg expects AVERROR_EOF at the end, not a count of 0. A short read is fine: with 100 bytes
  // left and 65,536 asked for, it returns 100.
  if (n == 0) return AVERROR_EOF;
  std::memcpy(buffer, m->data + m->position, n);
  m->position += n;
  return static_cast<int>(n);
}

int64_t MemorySeek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemorySource*>(opaque);
  // AVSEEK_SIZE is a question about the length and must not move the position.
  if (whence & AVSEEK_SIZE) return static_cast<int64_t>(m->size);
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(m->position); break;
    case SEEK_END: base = static_cast<int64_t>(m->size); break;
    default: return -1;
  }
  const int64_t to = base + offset;
  // Positions outside the data are refused, the data left where it was.
  if (to < 0 || to > static_cast<int64_t>(m->size)) return -1;
  m->position = static_cast<size_t>(to);
  return to;
}

// The FFmpeg contexts have no lock because one thread at a time uses them: the opening thread
// until Open starts the decoder, then the decoding thread, then the destructor after the join. The
// queues, times and flags that both threads touch are guarded by lock_. Width, Height and HasAudio
// read values that are settled before the thread starts.
class FfmpegStream final : public MediaStream {
 public:
  // Also cleans up after an Open that failed halfway, when the thread may not exist and pointers
  // may still be null. The join comes before the frees because the decoder uses these contexts.
  ~FfmpegStream() override {
    {
      // Setting the flag under the lock keeps the wake-up from falling between the decoder's check
      // of quit_ and its wait.
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avformat_close_input(&format_);
    if (avio_) {
      // The buffer is freed through the context, since FFmpeg may have replaced the one Open
      // allocated. The format goes first because it reads through avio_.
      av_freep(&avio_->buffer);
      avio_context_free(&avio_);
    }
  }

  // Non-null data selects the memory reader, otherwise the path is opened. On failure the members
  // made so far are left for the destructor.
  bool Open(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
    int rc = 0;
    if (data) {
      // A member and not a local, because the reader callbacks keep using its address for as long
      // as the stream lives.
      memory_ = MemorySource{data, size, 0};
      auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
      if (!buffer) return Fail(error, "out of memory");
      avio_ = avio_alloc_context(buffer, kAvioBufferBytes, 0, &memory_, MemoryRead, nullptr, MemorySeek);
      if (!avio_) {
        // Until avio_alloc_context succeeds the buffer belongs to no context, so it is freed by
        // hand.
        av_free(buffer);
        return Fail(error, "out of memory");
      }
      format_ = avformat_alloc_context();
      if (!format_) return Fail(error, "out of memory");
      format_->pb = avio_;
      format_->flags |= AVFMT_FLAG_CUSTOM_IO;
      // On failure this frees the format context and sets format_ to null, so the destructor does
      // not free it again.
      rc = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    } else {
      rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    }
    if (rc < 0) return Fail(error, "not a movie file this player reads (" + AvError(rc) + ")");
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) return Fail(error, "its streams cannot be read (" + AvError(rc) + ")");
    // A stream that has no usable decoder leaves its index at -1 and its context null; the movie
    // still opens if the other one works.
    videoIndex_ = OpenDecoder(AVMEDIA_TYPE_VIDEO, &video_);
    audioIndex_ = OpenDecoder(AVMEDIA_TYPE_AUDIO, &audio_);
    if (videoIndex_ < 0 && audioIndex_ < 0) return Fail(error, "no picture or sound that this player decodes");
    if (video_) {
      width_ = video_->width;
      height_ = video_->height;
      // The limit keeps one picture to at most 8192 x 8192 x 4 = 268,435,456 bytes.
      if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192) return Fail(error, "bad picture size");
      const AVRational rate = av_guess_frame_rate(format_, format_->streams[videoIndex_], nullptr);
      // A picture's length in whole milliseconds, at least 1: 30000/1001 pictures a second gives
      // 33. An unknown rate counts as 40 ms.
      frameMs_ = rate.num > 0 && rate.den > 0 ? std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num)) : 40;
    }
    if (audio_) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kMediaAudioRate, &audio_->ch_layout,
                              audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0)
        return Fail(error, "its sound cannot be converted");
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return Fail(error, "out of memory");
    // A file cut short or damaged beyond its headers gives nothing to show:
    // it is refused here, not found out while it plays.
    while (!ended_ && pictures_.empty() && audioQueue_.empty()) DecodeStep();
    if (pictures_.empty() && audioQueue_.empty()) return Fail(error, "nothing in it could be decoded");
    // Started last, when everything the decoder uses is in place. What the loop above decoded is
    // already queued.
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  bool HasAudio() const override { return audio_ != nullptr; }

  void Seek(int64_t ms) override {
    // Just notes the target and empties the queues; Run does the seek itself, as the contexts
    // belong to its thread. If two seeks arrive before it looks, the later target wins.
    std::lock_guard<std::mutex> hold(lock_);
    seekTo_ = std::max<int64_t>(0, ms);
    seekPending_ = true;
    DropQueues(seekTo_);
    wake_.notify_all();
  }

  void Settle(int64_t pictureMs, int64_t soundMs) override {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [&] {
      // Until the decoder picks the seek up, the queues say nothing about the new position.
      if (seekPending_) return false;
      // A full queue must end the wait: the decoder is then waiting for room that the caller makes
      // by taking.
      if (ended_ || Full()) return true;
      // A picture later than pictureMs shows that the due one has been decoded. With pictures at
      // 0, 40 and 80 and a time of 50, the one at 80 settles that 40 is due.
      const bool pictureReady = !video_ || (!pictures_.empty() && pictures_.back().timeMs > pictureMs);
      const bool soundReady = !audio_ || AudioEndMs() >= soundMs;
      return pictureReady && soundReady;
    });
  }

  bool TakePicture(int64_t ms, MediaPicture* out) override {
    std::lock_guard<std::mutex> hold(lock_);
    bool taken = false;
    while (!pictures_.empty() && pictures_.front().timeMs <= ms) {
      // The swap leaves the caller's previous buffer in the queue entry, and it goes to spare_ for
      // reuse. With pictures at 0, 40 and 80 and ms 50, the loop passes over 0, hands out 40 and
      // leaves 80.
      std::swap(*out, pictures_.front());
      spare_.push_back(std::move(pictures_.front().pixels));
      pictures_.pop_front();
      taken = true;
    }
    if (taken) wake_.notify_all();
    return taken;
  }

  int32_t TakeAudio(int16_t* out, int32_t frames) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Samples are interleaved, two to a frame. A negative request counts as 0, and when the queue
    // runs short the rest of `out` is left untouched.
    const size_t n = std::min(audioQueue_.size() / 2, static_cast<size_t>(std::max(frames, 0)));
    std::copy_n(audioQueue_.begin(), n * 2, out);
    audioQueue_.erase(audioQueue_.begin(), audioQueue_.begin() + static_cast<ptrdiff_t>(n * 2));
    if (n) wake_.notify_all();
    return static_cast<int32_t>(n);
  }

  bool Ended(int64_t ms) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Empty queues are not enough, as the last picture still has its time on screen: taken at 960
    // with 40 ms pictures, it lasts until 1000.
    return ended_ && !seekPending_ && pictures_.empty() && audioQueue_.empty() && ms >= endMs_;
  }

 private:
  bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }

  int OpenDecoder(AVMediaType type, AVCodecContext** out) {
    // `out` is written only on success, so a null context and an index of -1 go together.
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
    if (index < 0 || !codec) return -1;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return -1;
    if (avcodec_parameters_to_context(c, format_->streams[index]->codecpar) < 0 ||
        avcodec_open2(c, codec, nullptr) < 0) {
      avcodec_free_context(&c);
      return -1;
    }
    *out = c;
    return index;
  }

  // With the lock held.
  bool Full() const {
    // Either queue being full stops both, because one reading loop feeds them.
    return pictures_.size() >= kPictureQueueMax || audioQueue_.size() / 2 >= kAudioQueueMaxFrames;
  }
  int64_t AudioEndMs() const {
    // Worked out from the total count, so rounding does not add up from chunk to chunk: base 500
    // and 22,050 frames give 1000.
    return audioBaseMs_ + static_cast<int64_t>((audioFrames_ * 1000) / kMediaAudioRate);
  }
  void DropQueues(int64_t fromMs) {
    // Call with the lock held. The pixel buffers are kept for reuse, and the new generation makes
    // QueuePicture discard a picture it was converting when the seek came.
    for (MediaPicture& p : pictures_) spare_.push_back(std::move(p.pixels));
    pictures_.clear();
    audioQueue_.clear();
    audioBaseMs_ = fromMs;
    audioFrames_ = 0;
    endMs_ = fromMs;
    ended_ = false;
    ++generation_;
  }

  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      // Quit is checked before a seek, and a seek before the wait, so neither is held up by a full
      // queue or the movie's end. Each pass starts over because the flags may have changed while
      // the lock was released.
      if (quit_) return;
      if (seekPending_) {
        const int64_t to = seekTo_;
        seekPending_ = false;
        hold.unlock();
        DoSeek(to);
        hold.lock();
        continue;
      }
      if (ended_ || Full()) {
        // Settle may be waiting for just this state, so it is told before the decoder sleeps. The
        // lock is held from the check to the wait, so no wake-up is missed.
        idle_.notify_all();
        wake_.wait(hold);
        continue;
      }
      // Decoding runs unlocked so that the caller can go on taking pictures and sound; the
      // queueing methods lock for themselves.
      hold.unlock();
      DecodeStep();
      hold.lock();
      idle_.notify_all();
    }
  }

  void DoSeek(int64_t ms) {
    av_seek_frame(format_, -1, av_rescale(ms, AV_TIME_BASE, 1000), AVSEEK_FLAG_BACKWARD);
    // The decoders and the resampler still hold data from the old position. The flush also makes a
    // decoder usable again after it was drained at the end.
    if (video_) avcodec_flush_buffers(video_);
    if (audio_) avcodec_flush_buffers(audio_);
    if (resampler_) swr_init(resampler_);
    std::lock_guard<std::mutex> hold(lock_);
    dropBeforeMs_ = ms;
  }

  // Reads one packet and queues what it decodes to; runs on the decoding
  // thread (or in the open, before the thread starts) without the lock.
  void DecodeStep() {
    const int rc = av_read_frame(format_, packet_);
    if (rc < 0) {
      // The end: whatever the decoders still hold comes out first.
      if (video_) Drain(video_, videoIndex_, nullptr);
      // A null packet tells the decoder that no more input follows, which makes it release the
      // frames it was holding back.
      if (audio_) Drain(audio_, audioIndex_, nullptr);
      std::lock_guard<std::mutex> hold(lock_);
      ended_ = true;
      return;
    }
    // A packet's stream index is not negative, so a missing stream's -1 never matches. Packets of
    // other streams are just released.
    if (packet_->stream_index == videoIndex_) Drain(video_, videoIndex_, packet_);
    else if (packet_->stream_index == audioIndex_) Drain(audio_, audioIndex_, packet_);
    av_packet_unref(packet_);
  }

  void Drain(AVCodecContext* c, int index, AVPacket* packet) {
    // One packet may yield no frame or several, so the loop below runs until the decoder has none
    // left.
    if (avcodec_send_packet(c, packet) < 0 && packet) return;  // a damaged packet is skipped
    while (avcodec_receive_frame(c, frame_) == 0) {
      const AVRational tb = format_->streams[index]->time_base;
      int64_t ts = frame_->best_effort_timestamp;
      const int64_t start = format_->streams[index]->start_time;
      // Times count from the stream's own start: with a 1/90000 time base, timestamp 126000 and
      // start 90000 become 36000 units, or 400 ms. A frame without a timestamp is passed on as -1.
      if (ts != AV_NOPTS_VALUE && start != AV_NOPTS_VALUE) ts -= start;
      const int64_t ms = ts == AV_NOPTS_VALUE ? -1 : av_rescale_q(ts, tb, AVRational{1, 1000});
      if (c == video_) QueuePicture(ms);
      else QueueSound(ms);
      av_frame_unref(frame_);
    }
  }

  void QueuePicture(int64_t ms) {
    // A picture without a time follows the previous one by one picture length.
    if (ms < 0) ms = lastPictureMs_ + frameMs_;
    lastPictureMs_ = ms;
    uint64_t generation;
    int64_t dropBefore;
    std::vector<uint8_t> pixels;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Remembered now and compared after the conversion, which runs without the lock.
      generation = generation_;
      // A picture is dropped when it is over by the target: for a seek to 1000 with 40 ms
      // pictures, 960 is dropped and 970 is kept, being still on screen at 1000.
      dropBefore = dropBeforeMs_;
      if (!spare_.empty()) {
        pixels = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    // Pictures before a seek's target only lead up to it.
    if (ms + frameMs_ <= dropBefore) return;
    pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    // The scaler is rebuilt if the frame size or pixel format changes midway; the output keeps the
    // size found at the opening.
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
                                   width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    uint8_t* planes[1] = {pixels.data()};
    const int pitch[1] = {width_ * 4};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, pitch);
    std::lock_guard<std::mutex> hold(lock_);
    if (generation != generation_) return;  // a seek came in meanwhile
    MediaPicture picture;
    picture.timeMs = ms;
    picture.width = width_;
    picture.height = height_;
    picture.pixels = std::move(pixels);
    pictures_.push_back(std::move(picture));
    endMs_ = std::max(endMs_, ms + frameMs_);
  }

  void QueueSound(int64_t ms) {
    // An upper bound that includes samples the resampler still holds; swr_convert returns the real
    // count.
    const int most = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (most <= 0) return;
    sound_.resize(static_cast<size_t>(most) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound_.data())};
    const int got = swr_convert(resampler_, out, most, const_cast<const uint8_t**>(frame_->extended_data),
                                frame_->nb_samples);
    if (got <= 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    // For a target of 1000, sound starting at 900 has 100 ms, or 4,410 frames, to skip. A chunk of
    // 1,000 frames is skipped whole, audioFrames_ stays 0 and the next chunk is tested the same
    // way.
    int skip = 0;
    if (audioFrames_ == 0 && ms >= 0) {
      // The first sound after the start or a seek sets where sound begins.
      if (ms < dropBeforeMs_)
        skip = static_cast<int>(std::min<int64_t>(got, (dropBeforeMs_ - ms) * kMediaAudioRate / 1000));
      else
        audioBaseMs_ = ms;
    }
    const int keep = got - skip;
    if (keep <= 0) return;
    audioQueue_.insert(audioQueue_.end(), sound_.begin() + skip * 2, sound_.begin() + got * 2);
    audioFrames_ += static_cast<uint64_t>(keep);
    endMs_ = std::max(endMs_, AudioEndMs());
  }

  AVFormatContext* format_ = nullptr;
  AVIOContext* avio_ = nullptr;
  MemorySource memory_{};
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoIndex_ = -1, audioIndex_ = -1;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  int64_t frameMs_ = 40;
  // With 40 ms pictures, a first picture without a time lands at 0.
  int64_t lastPictureMs_ = -40;
  std::vector<int16_t> sound_;

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;  // the decoder: room in a queue, a seek, the end
  std::condition_variable idle_;  // the caller: the decoder made something or waits
  // Guarded by lock_.
  std::deque<MediaPicture> pictures_;
  std::vector<std::vector<uint8_t>> spare_;
  std::deque<int16_t> audioQueue_;
  int64_t audioBaseMs_ = 0;
  // Frames queued since the start or the last seek, including those already taken, so it is not
  // the queue's length.
  uint64_t audioFrames_ = 0;
  int64_t endMs_ = 0;
  int64_t seekTo_ = 0;
  int64_t dropBeforeMs_ = 0;
  uint64_t generation_ = 0;
  bool seekPending_ = false;
  bool ended_ = false;
  bool quit_ = false;
};

// FFmpeg's own lines only with the debug setting: the player reports its
// failures in one line of its own.
void QuietLibraries() { av_log_set_level(DebugOutput() ? AV_LOG_INFO : AV_LOG_QUIET); }

}  // namespace

std::unique_ptr<MediaStream> MediaStream::OpenFile(const std::string& nativePath, std::string* error) {
  QuietLibraries();
  auto stream = std::make_unique<FfmpegStream>();
  if (!stream->Open(nativePath, nullptr, 0, error)) return nullptr;
  return stream;
}

std::unique_ptr<MediaStream> MediaStream::OpenMemory(const uint8_t* data, size_t size, std::string* error) {
  QuietLibraries();
  auto stream = std::make_unique<FfmpegStream>();
  // Checked here because Open would take null data as a request to open the path.
  if (!data || size == 0) {
    if (error) *error = "the file is empty";
    return nullptr;
  }
  if (!stream->Open(std::string(), data, size, error)) return nullptr;
  return stream;
}

}  // namespace platform
