// Encodes and muxes through libavcodec and libavformat.
#include "tools/moviegen/movie_writer.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Turns a recipe's picture and sound callbacks into an encoded movie file. WriteMovie opens the
// muxer and encoders, writes the header, then for each picture converts BGRA to YUV, encodes it
// and adds sound until it has caught up. Writer holds the FFmpeg objects and passes encoded
// packets to the muxer. After the last picture both encoders are flushed, and only then is the
// trailer written.
constexpr int kRate = 44100;

// Owns every FFmpeg object of one run, so each early return in WriteMovie releases whatever had
// been made by then. All pointers start null for that reason.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;

  ~Writer() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      // The output file hangs off the format context, so it is closed before the context is freed.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Gives the encoder one frame and writes out every packet it has ready, which may be none or
  // several. EAGAIN means it wants more input, EOF that it is drained; both are success. A null
  // frame starts the final flush.
  bool Send(AVCodecContext* c, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    for (;;) {
      const int rc = avcodec_receive_packet(c, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      // Encoders stamp packets in their own time base, but the muxer may have picked another for
      // the stream while writing the header. With 1/25 in and 1/90000 out, picture 25 becomes
      // 90000.
      av_packet_rescale_ts(packet, c->time_base, st->time_base);
      packet->stream_index = st->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// Levels are 8 apart and LevelIndex rounds, so a level the codec shifted by -4 to +3 still reads
// back: index 3 gives 48, and 44 to 51 all return 3. Indexes repeat after 26 pictures.
void IndexPicture(int32_t index, int32_t width, int32_t height, uint8_t* bgra, void*) {
  const auto level = static_cast<uint8_t>(IndexLevel(index));
  for (int32_t i = 0; i < width * height; ++i) {
    bgra[i * 4 + 0] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = level;
    bgra[i * 4 + 3] = 0xFF;
  }
}

void ToneSound(int64_t first, int32_t count, float* left, float* right, void*) {
  for (int32_t i = 0; i < count; ++i) {
    // Time comes from the absolute sample number, so the wave runs on unbroken from one block to
    // the next.
    const double t = static_cast<double>(first + i) / kRate;
    left[i] = right[i] = static_cast<float>(0.33 * std::sin(2.0 * M_PI * 440.0 * t));
  }
}

int32_t WriteMovie(const std::string& path, const MovieRecipe& recipe, std::string* error) {
  // This setting is process-wide: FFmpeg prints nothing from here on, and failures are told only
  // through `error`.
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  if (avformat_alloc_output_context2(&w.format, nullptr, recipe.container, path.c_str()) < 0 || !w.format)
    return Fail(error, std::string("no muxer ") + recipe.container);
  const AVCodec* vc = avcodec_find_encoder_by_name(recipe.videoCodec);
  if (!vc) return Fail(error, std::string("no encoder ") + recipe.videoCodec);
  w.videoStream = avformat_new_stream(w.format, nullptr);
  w.video = avcodec_alloc_context3(vc);
  w.video->width = recipe.width;
  w.video->height = recipe.height;
  w.video->time_base = AVRational{1, recipe.fps};
  w.video->framerate = AVRational{recipe.fps, 1};
  w.video->pix_fmt = AV_PIX_FMT_YUV420P;
  w.video->gop_size = 12;
  // Without B-frames the packets leave the encoder in display order.
  w.video->max_b_frames = 0;
  w.video->bit_rate = static_cast<int64_t>(recipe.width) * recipe.height * recipe.fps * 2;
  // Quality is fixed by a quantiser of 2, given in FFmpeg's lambda units.
  w.video->flags |= AV_CODEC_FLAG_QSCALE;
  w.video->global_quality = FF_QP2LAMBDA * 2;
  // Containers that keep the codec setup in their own header need this flag before the encoder is
  // opened. The parameters are copied to the stream after opening, when that setup data exists.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.video, vc, nullptr) < 0) return Fail(error, "the video encoder refused the settings");
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;

  if (recipe.audioCodec) {
    const AVCodec* ac = avcodec_find_encoder_by_name(recipe.audioCodec);
    if (!ac) return Fail(error, std::string("no encoder ") + recipe.audioCodec);
    w.audioStream = avformat_new_stream(w.format, nullptr);
    w.audio = avcodec_alloc_context3(ac);
    w.audio->sample_rate = kRate;
    w.audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    // Takes the encoder's first listed format; the sample code below fills 16-bit interleaved and
    // planar float.
    w.audio->sample_fmt = ac->sample_fmts ? ac->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    w.audio->bit_rate = 128000;
    w.audio->time_base = AVRational{1, kRate};
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.audio, ac, nullptr) < 0) return Fail(error, "the audio encoder refused the settings");
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  if (!(w.format->oformat->flags & AVFMT_NOFILE) && avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
    return Fail(error, "cannot write " + path);
  if (avformat_write_header(w.format, nullptr) < 0) return Fail(error, "the muxer refused the header");

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  std::vector<uint8_t> bgra(static_cast<size_t>(recipe.width) * recipe.height * 4);
  w.scaler = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGRA, recipe.width, recipe.height,
                            AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  // 75 pictures at 25 per second give 75 * 44100 / 25 = 132300 samples.
  const int64_t totalSamples = static_cast<int64_t>(recipe.frames) * kRate / recipe.fps;
  int64_t samplesDone = 0;
  std::vector<float> left, right;
  for (int32_t i = 0; i < recipe.frames; ++i) {
    recipe.picture(i, recipe.width, recipe.height, bgra.data(), recipe.user);
    // One frame object serves pictures and sound in turn. The encoder may still hold the previous
    // buffer, so each use drops its reference, sets the fields again and gets a new buffer.
    av_frame_unref(w.frame);
    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = recipe.width;
    w.frame->height = recipe.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
    const uint8_t* src[1] = {bgra.data()};
    const int pitch[1] = {recipe.width * 4};
    sws_scale(w.scaler, src, pitch, 0, recipe.height, w.frame->data, w.frame->linesize);
    w.frame->pts = i;
    if (!w.Send(w.video, w.videoStream, w.frame)) return Fail(error, "the video encoder failed");
    // The sound keeps up with the pictures, so the file interleaves them.
    const int64_t soundUpTo = static_cast<int64_t>(i + 1) * kRate / recipe.fps;
    // At 25 pictures per second each picture adds 1764 samples. With blocks of 1152, the first
    // picture brings two blocks (2304 samples), the second two more (4608) and the third one
    // (5760). Blocks are always whole, so the last can run past totalSamples.
    while (w.audio && samplesDone < soundUpTo && samplesDone < totalSamples) {
      // A frame size of 0 means the encoder sets no block length of its own.
      const int n = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
      av_frame_unref(w.frame);
      w.frame->format = w.audio->sample_fmt;
      w.frame->sample_rate = kRate;
      w.frame->nb_samples = n;
      av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout);
      if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
      left.resize(n);
      right.resize(n);
      recipe.sound(samplesDone, n, left.data(), right.data(), recipe.user);
      if (w.audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        auto* out = reinterpret_cast<int16_t*>(w.frame->data[0]);
        for (int s = 0; s < n; ++s) {
          // Callbacks deliver samples from -1.0 to 1.0, and 1.0 becomes 32767; a louder value
          // would not fit in 16 bits.
          out[s * 2] = static_cast<int16_t>(std::lrint(left[s] * 32767.0f));
          out[s * 2 + 1] = static_cast<int16_t>(std::lrint(right[s] * 32767.0f));
        }
      } else if (w.audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        std::memcpy(w.frame->data[0], left.data(), n * sizeof(float));
        std::memcpy(w.frame->data[1], right.data(), n * sizeof(float));
      } else {
        return Fail(error, "the audio encoder wants a sample format this writer does not make");
      }
      // Sound timestamps count samples, matching the 1/44100 time base.
      w.frame->pts = samplesDone;
      samplesDone += n;
      if (!w.Send(w.audio, w.audioStream, w.frame)) return Fail(error, "the audio encoder failed");
    }
  }
  // Packets held back inside the encoders must reach the muxer before the trailer closes the file.
  if (!w.Send(w.video, w.videoStream, nullptr)) return Fail(error, "the video encoder failed at the end");
  if (w.audio && !w.Send(w.audio, w.audioStream, nullptr)) return Fail(error, "the audio encoder failed at the end");
  if (av_write_trailer(w.format) < 0) return Fail(error, "the muxer failed at the end");
  return 1;
}
