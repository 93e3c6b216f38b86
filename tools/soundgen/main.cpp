// qex-soundgen: writes the sample game's sounds into a folder: the interface
// effects and a chime as WAV files, a footstep and a short looping tune as
// Ogg Vorbis, and the voice lines as Ogg Vorbis, each encoded from a speech
// WAV file when one is given, else made of synthetic vowels.
//
//   qex-soundgen OUT_DIR [VOICE1.wav [VOICE2.wav]]
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sound builders and ReadWav fill this, and WriteWav and WriteOgg consume it. The length in
// frames is samples.size() / channels, so channels must be at least 1. Tones and Vowels keep the
// default rate and work out their lengths from it.
struct Sound {
  int channels = 1;
  int rate = 22050;
  std::vector<float> samples;  // interleaved, -1..1
};

// Low byte first, as WAV fields need: 22050 (0x5622) becomes 22 56. Bits above the low 16 are
// dropped by the casts.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Clamps before scaling, because a mix above full scale would otherwise wrap to the opposite sign
// in the cast. 0.5 gives 16384, and -1 gives -32767, so -32768 is never produced.
int16_t ToPcm(float v) {
  float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
  return static_cast<int16_t>(std::lround(c * 32767.0f));
}

bool WriteWav(const std::string& path, const Sound& s) {
  std::vector<uint8_t> data;
  for (float v : s.samples) Put16(data, static_cast<uint16_t>(ToPcm(v)));
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36. Chime's 30870
  // samples make 61740 data bytes and a size of 61776.
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(s.channels));
  Put32(b, static_cast<uint32_t>(s.rate));
  // Bytes per second, then bytes per frame; both must agree with the 16 bits per sample written
  // after them.
  Put32(b, static_cast<uint32_t>(s.rate * s.channels * 2));
  Put16(b, static_cast<uint32_t>(s.channels * 2));
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// A 16-bit PCM WAV file (mono or stereo) read back; false for anything else.
bool ReadWav(const std::string& path, Sound* s) {
  // A file that cannot be opened reads as empty and fails the length test below.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  auto le16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); };
  auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
  size_t pos = 12;
  int bits = 0;
  while (pos + 8 <= b.size()) {
    uint32_t size = le32(pos + 4);
    // A chunk that claims more than the file holds is cut to what is left, which keeps the reads
    // below inside the buffer. The 16-byte test on "fmt " comes after this cut for the same
    // reason.
    if (pos + 8 + size > b.size()) size = static_cast<uint32_t>(b.size() - pos - 8);
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
      // The chunk's content starts at pos + 8, so these are its offsets 2, 4 and 14. They are
      // stored at once, so a call that returns false may still have changed channels and rate.
      s->channels = static_cast<int>(le16(pos + 10));
      s->rate = static_cast<int>(le32(pos + 12));
      bits = static_cast<int>(le16(pos + 22));
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0 && bits == 16 && s->channels >= 1 && s->channels <= 2) {
      s->samples.clear();
      // Stops before an odd last byte, which cannot form a sample. Since bits starts at 0, a data
      // chunk placed ahead of "fmt " never gets here and is skipped.
      for (size_t i = pos + 8; i + 1 < pos + 8 + size; i += 2)
        s->samples.push_back(static_cast<int16_t>(le16(i)) / 32768.0f);
      return !s->samples.empty();
    }
    // Chunks are padded to an even length that their size field does not count: a size of 5 moves
    // on by 14.
    pos += 8 + size + (size & 1);
  }
  return false;
}

// Feeds the samples to the encoder in blocks, moves finished packets into the Ogg stream and
// writes each page as it fills. The libraries need the set-up order used here: info, then analysis
// state, then block. The three header packets must go in before the audio.
bool WriteOgg(const std::string& path, const Sound& s, float quality) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, s.channels, s.rate, quality) != 0) {
    std::fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x51455831);  // a fixed serial: the same file every build
  ogg_packet h, hc, hb;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hb);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hb);
  ogg_page og;
  // Flushing forces the headers out even though their page is not full, so the audio begins on a
  // fresh page as Vorbis requires.
  while (ogg_stream_flush(&os, &og)) {
    std::fwrite(og.header, 1, og.header_len, out);
    std::fwrite(og.body, 1, og.body_len, out);
  }
  const long frames = static_cast<long>(s.samples.size() / s.channels);
  long done = 0;
  bool eos = false;
  while (!eos) {
    // Step's 4410 frames go in as four blocks of 1024 and one of 314. The next pass gets n = 0 and
    // ends the input.
    const long n = frames - done < 1024 ? frames - done : 1024;
    if (n > 0) {
      // The encoder wants one array per channel, while samples are interleaved: frame 3 of the
      // right channel in stereo is samples[7].
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < s.channels; ++c) buf[c][i] = s.samples[(done + i) * s.channels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      // Writing zero frames marks the end of input. Without it the encoder would hold back its
      // last blocks and never set the end-of-stream flag that stops the loop.
      vorbis_analysis_wrote(&vd, 0);
    }
    // One block of input may complete no packet or several, so both the blocks and their packets
    // are drained before more is fed.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // The page points into the stream's own memory, so it is written before the next call on
        // the stream.
        while (!eos && ogg_stream_pageout(&os, &og)) {
          std::fwrite(og.header, 1, og.header_len, out);
          std::fwrite(og.body, 1, og.body_len, out);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the input has ended but no end-of-stream page came out, the remainder is flushed and the
    // loop is ended here; otherwise it would spin for ever.
    if (n <= 0 && !eos) {
      while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, og.header_len, out);
        std::fwrite(og.body, 1, og.body_len, out);
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Closing writes out what stdio still buffers, so a failure at that point also makes the result
  // false.
  return std::fclose(out) == 0;
}

// Tones of (frequency, milliseconds), each with a short attack and a linear fade.
Sound Tones(const std::vector<std::pair<double, int>>& parts, float level) {
  Sound s;
  // The phase runs on across parts, so a change of frequency does not make the wave jump.
  double phase = 0;
  for (const auto& [hz, ms] : parts) {
    const int n = s.rate * ms / 1000;
    for (int i = 0; i < n; ++i) {
      // The attack lasts about 66 samples at 22050 Hz. A 45 ms part has 992 samples, and its fade
      // ends at 1/992 of full level, so parts join without a click.
      const double attack = std::fmin(1.0, i / (s.rate * 0.003));
      const double release = 1.0 - static_cast<double>(i) / n;
      s.samples.push_back(static_cast<float>(level * attack * release * std::sin(phase)));
      phase += 2 * kPi * hz / s.rate;
    }
  }
  return s;
}

// A bell: a few inharmonic partials dying away.
Sound Chime() {
  Sound s;
  s.rate = 44100;
  const double partials[][2] = {{880, 1.0}, {1760 * 1.003, 0.5}, {2640 * 1.01, 0.25}, {3960 * 1.02, 0.12}};
  const int n = s.rate * 7 / 10;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / s.rate;
    double v = 0;
    // Higher partials die faster: the one at 880 Hz decays at 4 per second, the next at about 8.
    // The weights add up to 1.87, which the factor 0.3 keeps below 0.57.
    for (const auto& p : partials) v += p[1] * std::exp(-t * 4.0 * p[0] / 880.0) * std::sin(2 * kPi * p[0] * t);
    s.samples.push_back(static_cast<float>(0.3 * std::fmin(1.0, t / 0.002) * v));
  }
  return s;
}

// A soft footstep: filtered noise with a quick decay.
Sound Step() {
  Sound s;
  s.rate = 22050;
  // A fixed seed gives the same noise on every run. The multiplication below relies on unsigned
  // wrap-around.
  uint32_t seed = 12345;
  double low = 0;
  const int n = s.rate / 5;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits are scaled to the range from -1 up to but not including 1; 8388608 gives 0.
    const double noise = static_cast<double>(seed >> 8) / (1 << 24) * 2 - 1;
    // A one-pole low-pass: each sample moves 15% of the way to the noise. From 0 with the noise
    // held at 1 it goes 0.15, 0.2775 and so on.
    low += 0.15 * (noise - low);
    const double t = static_cast<double>(i) / s.rate;
    s.samples.push_back(static_cast<float>(1.6 * low * std::exp(-t * 25.0)));
  }
  return s;
}

// Eight bars of a tune in C major at 120 beats a minute, stereo: a plucked
// melody a little to the left, bass and chord pads a little to the right.
Sound Tune() {
  Sound s;
  s.channels = 2;
  s.rate = 44100;
  const double beat = 0.5;
  // Eight bars of four half-second beats are 16 seconds, or 705600 frames.
  const int bars = 8, frames = static_cast<int>(bars * 4 * beat * s.rate);
  s.samples.assign(static_cast<size_t>(frames) * 2, 0.0f);
  // Note 69 is 440 Hz and twelve steps double it, so 57 gives 220 and 81 gives 880.
  auto midi = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
  // Adds a note on top of what is already there, so notes may overlap and their levels sum.
  // Anything past the last frame is cut off. A pan of -0.3 scales left by 1.3 and right by 0.7.
  auto add = [&](int note, double start, double length, double level, double pan, bool pluck) {
    const double hz = midi(note);
    const int from = static_cast<int>(start * s.rate), n = static_cast<int>(length * s.rate);
    for (int i = 0; i < n && from + i < frames; ++i) {
      const double t = static_cast<double>(i) / s.rate;
      // A plucked note peaks within 5 ms and then decays; a pad fades in and out over 80 ms,
      // reaching silence as its length ends.
      const double env = pluck ? std::exp(-t * 3.0) * std::fmin(1.0, t / 0.005)
                               : std::fmin(1.0, t / 0.08) * std::fmin(1.0, (length - t) / 0.08);
      const double v = level * env * (std::sin(2 * kPi * hz * t) + (pluck ? 0.3 * std::sin(4 * kPi * hz * t) : 0.0));
      s.samples[static_cast<size_t>(from + i) * 2] += static_cast<float>(v * (1 - pan));
      s.samples[static_cast<size_t>(from + i) * 2 + 1] += static_cast<float>(v * (1 + pan));
    }
  };
  const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                            {60, 64, 67}, {57, 60, 64}, {55, 59, 62}, {60, 64, 67}};
  const int melody[8][4] = {{72, 74, 76, 79}, {81, 79, 76, 74}, {77, 76, 74, 72}, {74, 71, 67, 71},
                            {72, 76, 79, 84}, {81, 76, 72, 76}, {74, 77, 74, 71}, {72, 67, 72, 0}};
  for (int bar = 0; bar < bars; ++bar) {
    const double at = bar * 4 * beat;
    for (int k = 0; k < 3; ++k) add(chords[bar][k], at, 4 * beat, 0.06, 0.3, false);
    // The first note of each chord is its root. The bass plays it two octaves down for half the
    // bar, then the fifth above: 60 gives 36, then 43.
    add(chords[bar][0] - 24, at, 2 * beat, 0.12, 0.2, true);
    add(chords[bar][0] - 24 + 7, at + 2 * beat, 2 * beat, 0.1, 0.2, true);
    // Each note lasts one and a half beats and rings into the next. A 0 is a rest; the one closing
    // the last bar lets the melody end at 15.75 seconds, before the loop point.
    for (int k = 0; k < 4; ++k)
      if (melody[bar][k]) add(melody[bar][k], at + k * beat, beat * 1.5, 0.16, -0.3, true);
  }
  return s;
}

// A spoken-sounding line of vowels: a glottal buzz through the formants of
// a, i, u, e and o, with a falling pitch.
Sound Vowels(const char* vowels, double pitch) {
  Sound s;
  const double formants[5][3] = {{800, 1200, 2500}, {300, 2300, 3000}, {350, 1300, 2300}, {450, 1900, 2600}, {500, 900, 2400}};
  const char* order = "aiueo";
  const int per = s.rate * 22 / 100;
  for (const char* v = vowels; *v; ++v) {
    const char* at = std::strchr(order, *v);
    // A letter outside "aiueo" is voiced as a.
    const double* f = formants[at ? at - order : 0];
    for (int i = 0; i < per; ++i) {
      const double t = static_cast<double>(i) / s.rate;
      // The pitch drops in steps, one per vowel: "aiueoa" at 220 Hz ends on 192.5 Hz.
      const double f0 = pitch * (1.0 - 0.15 * static_cast<double>(v - vowels) / std::strlen(vowels));
      double sum = 0;
      for (int h = 1; f0 * h < 4000; ++h) {
        double w = 0;
        // A harmonic is louder the nearer it lies to a formant, and higher formants count for
        // less. The fourth harmonic of 220 Hz, 880, gets about 0.64 from the formant at 800.
        for (int k = 0; k < 3; ++k) w += std::exp(-std::pow((f0 * h - f[k]) / 120.0, 2)) / (k + 1);
        sum += w / h * std::sin(2 * kPi * f0 * h * (static_cast<double>(s.samples.size()) / s.rate));
      }
      // Each vowel starts at zero and ends close to it, which hides the jump in pitch and formants
      // between vowels.
      const double env = std::fmin(1.0, t / 0.02) * std::fmin(1.0, (per / static_cast<double>(s.rate) - t) / 0.03);
      s.samples.push_back(static_cast<float>(0.5 * env * sum));
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qex-soundgen OUT_DIR [VOICE1.wav [VOICE2.wav]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The first failed write skips the rest, including the voices below. OUT_DIR must already exist,
  // as nothing here creates it.
  bool ok = WriteWav(dir + "/SEcmove.wav", Tones({{1200, 45}}, 0.35f)) &&
            WriteWav(dir + "/SEok.wav", Tones({{660, 60}, {990, 90}}, 0.35f)) &&
            WriteWav(dir + "/SEcancel.wav", Tones({{520, 60}, {350, 90}}, 0.35f)) &&
            WriteWav(dir + "/SEchime.wav", Chime()) && WriteOgg(dir + "/SEstep.ogg", Step(), 0.2f) &&
            WriteOgg(dir + "/BGM01.ogg", Tune(), 0.1f);
  const char* fallback[2] = {"aiueoa", "oeiua"};
  for (int i = 0; i < 2 && ok; ++i) {
    Sound voice;
    if (argc > 2 + i && !ReadWav(argv[2 + i], &voice)) {
      std::fprintf(stderr, "qex-soundgen: %s is not a 16-bit PCM WAV file; using synthetic vowels\n", argv[2 + i]);
      // ReadWav may have set channels and rate before it failed. Starting afresh leaves no
      // samples, so the next test picks the vowels for a rejected file just as for a missing
      // argument.
      voice = Sound{};
    }
    if (voice.samples.empty()) voice = Vowels(fallback[i], i == 0 ? 220.0 : 180.0);
    char name[32];
    // Gives /V001.ogg and /V002.ogg.
    std::snprintf(name, sizeof name, "/V%03d.ogg", i + 1);
    ok = WriteOgg(dir + name, voice, 0.2f);
  }
  if (!ok) {
    std::fprintf(stderr, "qex-soundgen: cannot write the sounds into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
