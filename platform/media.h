// The system's media playback: one movie file (MPEG-1 system stream, AVI,
// ASF/WMV) decoded on a thread of its own into 32-bit B, G, R, A pictures and
// 44,100 Hz 16-bit stereo sound.
//
// The decoding thread fills two bounded queues (pictures and sound) and waits
// while either is full; the caller takes from them on its own thread. The
// caller owns the movie's clock: it asks for the picture due at a time, and
// in settled runs waits for the decoder to reach that time first, so what it
// shows never depends on thread timing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr int32_t kMediaAudioRate = 44100;

// One decoded picture: width x height pixels, rows packed (pitch width x 4).
struct MediaPicture {
  int64_t timeMs = -1;  // presentation time; -1 none yet
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

class MediaStream {
 public:
  virtual ~MediaStream() = default;

  // The open fails (nullptr, with the reason in `error`) for a file that is
  // damaged or holds nothing this player can decode; an open stream has
  // decoded its first picture or sound already.
  static std::unique_ptr<MediaStream> OpenFile(const std::string& nativePath, std::string* error);
  // Reads from `size` bytes at `data`, which must outlive the stream.
  static std::unique_ptr<MediaStream> OpenMemory(const uint8_t* data, size_t size, std::string* error);

  virtual int32_t Width() const = 0;   // 0 without pictures
  virtual int32_t Height() const = 0;
  virtual bool HasAudio() const = 0;

  // Starts again from `ms` (0 for the loop restart): what was queued is dropped.
  virtual void Seek(int64_t ms) = 0;
  // Waits until the decoder holds the picture due after `pictureMs` and the
  // sound up to `soundMs`, or has ended, or waits itself on a full queue.
  virtual void Settle(int64_t pictureMs, int64_t soundMs) = 0;
  // Swaps the newest picture due at `ms` into `out`; false when none newer is due.
  virtual bool TakePicture(int64_t ms, MediaPicture* out) = 0;
  // Up to `frames` stereo frames of sound; the count taken.
  virtual int32_t TakeAudio(int16_t* out, int32_t frames) = 0;
  // True once the decoder reached the end and everything it made was taken,
  // and `ms` is past the last picture and sound.
  virtual bool Ended(int64_t ms) = 0;
};

// Temporary copies of movies, in the system's temporary folder ($TMPDIR, else
// /tmp), named "ZAVU" + the process id + a unique part + the movie's own
// extension. A copy that is not written whole is deleted.
bool MediaTempCopy(const char* extension, const void* data, size_t size, std::string* path, std::string* error);
void MediaTempRemove(const std::string& path);
// Deletes the copies that a run which ended without cleaning up left behind
// (its process is gone); the copies of a running program are kept.
void MediaTempRemoveStale();

}  // namespace platform
