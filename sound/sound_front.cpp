/*
 * Finds a sound by name, plays it on a channel and remembers what was started, one sound per
 * channel for effects and voices and a single piece for music. SndResolve turns a name into a path
 * and a kind (4 Ogg, 3 WAV, 2 MID, 1 DA, 0 none); a play tries that kind and steps down when it
 * fails. Effects are loaded or decoded whole into the channel's static buffer, while Ogg music is
 * streamed by a player into a sink. The records keep levels as they were before the master levels,
 * so that these can be applied afresh. SndModInit has to run before an Ogg sound can open.
 */
#include "sound/sound_front.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/app.h"
#include "core/window.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/shift_jis.h"
#include "saves/file_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "sound/movie/movie.h"
#include "sound/ogg_player.h"
#include "sound/sound_layer.h"
#include "sound/stream_sink.h"

// The highest kind each group of sounds may use, on the same scale as the kinds themselves: 4
// allows Ogg and what is below it, 3 starts at WAV, and 0 plays nothing.
int32_t SndSources[3] = {4, 4, 4};
int32_t SndMasterVol[3][2] = {{100, 100}, {100, 100}, {100, 100}};
// Kind, path and play record of a channel belong together: the kind selects which of the channel's
// records is current, and SndStop clears all three.
int32_t SndChanKind[kDSLChannels];
char SndChanPath[kDSLChannels][kSndPathSize];
SndPlayRecord SndPlayRec[kDSLChannels][kSndKinds];
// An empty name means there is no music. Otherwise MusicRec[MusicKind] is the record of the
// current piece.
char MusicName[kSndPathSize];
int32_t MusicKind = 0;
SndPlayRecord MusicRec[kSndKinds];
// The current music described by its key in the file table instead of its path; a fileId of 0
// means none is noted.
PageMusicRec PageMusic;
int32_t VoiceSlotChan[kSndVoiceSlots];
OggPlayer* SndChanPlayer[kDSLChannels];
DSLStream* SndChanSink[kDSLChannels];
int32_t (*SndVoiceWaitApplies)() = nullptr;

namespace {

// The player factory; every Ogg operation needs all three.
OggPlayer* (*factory_create)() = nullptr;
void (*factory_destroy)(OggPlayer*) = nullptr;
void (*factory_destroy_all)() = nullptr;
// A player that plays nothing itself: it carries the settings of the module and answers whether a
// file exists.
OggPlayer* module = nullptr;
// Keeps OggTableInit to a single call even when SndInit restarts the sound.
bool table_ready = false;

bool ChannelOk(int32_t c) { return c >= 0 && c < kDSLChannels; }
bool FactoryReady() { return factory_create && factory_destroy && factory_destroy_all; }

// The target must hold kSndPathSize bytes. A longer text is cut and still zero-ended, and null
// becomes an empty string.
void Copy(char* out, const char* text) { std::snprintf(out, kSndPathSize, "%s", text ? text : ""); }

// The file name part: behind the last '\' or ':' that is not a trail byte.
const char* FileNamePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p) {
    // In Shift-JIS the second byte of a character may be 0x5C, the code of '\', as in the pair
    // 0x83 0x5C. Skipping both bytes keeps such a character from being taken for a folder mark. A
    // lead byte at the very end stops the walk before it passes the zero.
    if (platform::IsSjisLeadByte(*p)) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (*p == '\\' || *p == ':') part = p + 1;
  }
  return part;
}

bool HasFolder(const char* path) { return FileNamePart(path) != path; }

// The text behind the path's last '.', or null when it has none.
char* ExtOf(char* path) {
  char* dot = std::strrchr(path, '.');
  return dot ? dot + 1 : nullptr;
}
// Casting const away only shares the search; the caller gets a const pointer back.
const char* ExtOf(const char* path) { return ExtOf(const_cast<char*>(path)); }

// Replaces the text behind the last '.' (a '.' is added when there is none).
void SetExt(char* path, const char* ext) {
  // The path must stand in a buffer of kSndPathSize bytes. "Sound\a.ogg" with "WAV" becomes
  // "Sound\a.WAV"; with an empty extension it becomes "Sound\a.", dot kept, which KindOfExt reads
  // as kind 0.
  char* e = ExtOf(path);
  size_t at = e ? static_cast<size_t>(e - path) : std::strlen(path) + 1;
  if (!e) {
    size_t n = std::strlen(path);
    // No room for a dot and the closing zero: the path stays as it is.
    if (n + 1 >= static_cast<size_t>(kSndPathSize)) return;
    path[n] = '.';
    path[n + 1] = 0;
  }
  std::snprintf(path + at, static_cast<size_t>(kSndPathSize) - at, "%s", ext);
}

// Case does not matter. The numbers share the scale of SndSources, which is what lets the callers
// compare a kind with a setting.
int32_t KindOfExt(const char* path) {
  const char* e = ExtOf(path);
  if (!e) return 0;
  if (strcasecmp(e, "ogg") == 0) return 4;
  if (strcasecmp(e, "wav") == 0) return 3;
  if (strcasecmp(e, "mid") == 0) return 2;
  if (strcasecmp(e, "da") == 0) return 1;
  return 0;
}

// While set, a missing sound is passed over in silence (the optional
// interface sounds at start-up); a damaged one is still reported.
bool QuietMissing = false;

// The player is told about a sound it will not hear, and where it was looked for.
void ReportMissing(const char* name) {
  if (QuietMissing) return;
  DebugPrintf(0, 0, "Sound Load Error:[%s]\n", name);
  std::fprintf(stderr, "Sound Load Error:[%s] (no .ogg, .WAV or .MID file of that name, in Sound\\ or as given)\n",
               name);
}
// Without a sound device nothing loads, whatever the file: start-up has said
// once that the game plays silently.
void ReportUnplayable(const char* path) {
  if (!DSLReady) return;
  std::fprintf(stderr, "Sound Load Error:[%s] (the file cannot be played: not a PCM WAV or Ogg Vorbis sound)\n",
               path);
}

// Percent of percent, rounded towards zero: 50 of 33 gives 16. The product is formed in 64 bits
// and clamped, so large script operands cannot overflow; results above 100 are passed on.
int32_t Scale(int32_t master, int32_t level) {
  int64_t v = static_cast<int64_t>(master) * level / 100;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

// The levels a play applies: the operand pair under the master pair, and
// under the second pair of the eight-operand forms.
void MasterLevels(int32_t kind, int32_t left, int32_t right, bool ex, int32_t left2, int32_t right2, int32_t* outLeft,
                  int32_t* outRight) {
  *outLeft = Scale(SndMasterVol[kind][0], left);
  *outRight = Scale(SndMasterVol[kind][1], right);
  // With master 50 and operand 80 the level is 40; a second level of 50 then brings it to 20.
  if (ex) {
    *outLeft = Scale(left2, *outLeft);
    *outRight = Scale(right2, *outRight);
  }
}

void StaticLevels(int32_t channel, int32_t left, int32_t right) {
  // A static buffer has one volume and a pan, not two levels. The louder side becomes the volume
  // and the difference the pan: left 100 and right 40 give volume 100 and pan -60.
  DSLsetVolume(channel, left > right ? left : right);
  int64_t pan = static_cast<int64_t>(right) - left;
  DSLsetPan(channel, pan > 100 ? 100 : pan < -100 ? -100 : static_cast<int32_t>(pan));
}

// The fields a static play sets on the buffer the channel holds, then the play.
bool StaticPlay(int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  DSLChannel& ch = DSLChannels[channel];
  // Nothing was loaded into the channel, or its format is empty; this also protects the division
  // below.
  if (!ch.buffer || ch.format.nBlockAlign == 0) return false;
  ch.lengthFrames = static_cast<int32_t>(ch.dataBytes / ch.format.nBlockAlign);
  ch.counterLoopStart = -1;
  ch.counterLoopEnd = -1;
  ch.loopStart = loopStart;
  ch.loopEnd = loopEnd;
  // Levels go in before the play, so the sound does not begin at the level of the one before it.
  // Any loopStart of 0 or more makes it loop.
  StaticLevels(channel, left, right);
  return DSLplay(channel, loopStart >= 0 ? 1 : 0) != 0;
}

// Decodes an Ogg file whole into the channel's static buffer.
bool DecodeWhole(int32_t channel, const char* path) {
  // Compared with 1 because OggChDecodeAll returns -1 without a player, which would count as true.
  // The player only serves as a decoder, so it is closed whether or not that worked; the samples
  // stay in the static buffer.
  bool ok = OggChOpen(channel, path) && OggChDecodeAll(channel) == 1;
  OggChClose(channel);
  return ok;
}

// The file name alone decides: a name beginning with "se" is an effect, any other a voice.
int32_t PcmSetting(const char* name) { return SndSources[SndIsSeName(name) ? kSndSe : kSndVoice]; }
int32_t PcmMaster(const char* name) { return SndIsSeName(name) ? kSndSe : kSndVoice; }

void Record(int32_t channel, const char* path, int32_t kind, const SndPlayRecord& rec) {
  Copy(SndChanPath[channel], path);
  SndChanKind[channel] = kind;
  SndPlayRec[channel][kind] = rec;
}

// The steps below kind 3, shared by every play: the channel stops and nothing plays.
int32_t FallBelowStatic(int32_t kind, int32_t setting, char* path, int32_t (*stop)(int32_t), int32_t channel) {
  // Nothing is played for MID and DA; the path and kind just step down. With setting 4 a MID goes
  // to 1, then at once to 0, and the path ends in a bare dot. The stop function is passed in
  // because effects and music keep different records.
  if (kind == 2 && setting >= 2) {
    stop(channel);
    SetExt(path, "DA");
    kind = 1;
  }
  if (kind == 1 && setting >= 1) {
    stop(channel);
    SetExt(path, "");
    kind = 0;
  }
  return kind;
}

// Common body of the effect and voice plays. It resolves the name, tries Ogg, then WAV, then steps
// down, and records the outcome; each failed step rewrites the extension for the next. The result
// is the kind reached, with 0 meaning nothing was found or could be played.
int32_t PcmPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right,
                bool ex, int32_t left2, int32_t right2, bool loaded) {
  if (!ChannelOk(channel)) return 0;
  if (!name) name = "";
  const int32_t setting = PcmSetting(name);
  char path[kSndPathSize];
  int32_t kind = SndResolve(name, setting, path);
  if (kind == 0) return 0;
  // With the source switched off nothing sounds, yet the file is still looked up and recorded with
  // the kind found.
  if (setting != 0) {
    int32_t l = 0, r = 0;
    MasterLevels(PcmMaster(name), left, right, ex, left2, right2, &l, &r);
    bool done = false;
    if (loaded && kind == 4) kind = 3;  // the decoded sound is in the static buffer
    if (kind == 4 && setting >= 4) {
      // Stops the channel's earlier sound by its old kind and clears its records, so it has to
      // come before Record writes the new ones.
      SndStop(channel);
      if (DecodeWhole(channel, path)) {
        StaticLevels(channel, l, r);
        done = DSLplay(channel, loopStart >= 0 ? 1 : 0) != 0;
      }
      // The failed Ogg becomes a WAV path of the same name, which the next block tries.
      if (!done) {
        ReportUnplayable(path);
        SetExt(path, "WAV");
      }
      // A decoded Ogg is a static sound from here on. SndStop, SndSetVol and the position query
      // must treat the channel as a buffer, although its path still ends in ogg.
      kind = 3;
    }
    if (!done && kind == 3 && setting >= 3) {
      SndStop(channel);
      // The sound that was loaded earlier is still in the buffer: this play counts on SndStop
      // ending the sound but not emptying the channel.
      if (loaded) {
        done = StaticPlay(channel, loopStart, loopEnd, l, r);
      } else if (DSLloadTable(channel, path)) {
        done = StaticPlay(channel, loopStart, loopEnd, l, r);
      } else if (FileExistsA(path, 1, 0)) {
        // Only a file that is there can be called unplayable. After a failed Ogg the WAV often
        // does not exist, and that needs no second message.
        ReportUnplayable(path);
      }
      if (!done) {
        SetExt(path, "MID");
        kind = 2;
      }
    }
    if (!done) kind = FallBelowStatic(kind, setting, path, SndStop, channel);
  }
  // The operand levels are kept, not the scaled l and r, so that a later master level is applied
  // to the original values and not on top of the old master.
  Record(channel, path, kind, SndPlayRecord{channel, loopStart, loopEnd, left, right});
  return kind;
}

// The music's file table entry: the first one whose name begins with the
// music's path up to its extension.
int32_t MusicFileIndex() {
  // Comparing without the extension lets "Sound\bgm01.WAV" find a table entry "Sound\bgm01.ogg".
  // Entries with key 0 are unused and passed over.
  size_t n = std::strlen(MusicName);
  const char* dot = std::strrchr(MusicName, '.');
  if (dot) n = static_cast<size_t>(dot - MusicName);
  for (int32_t i = 0; i < kFileTableSize; ++i) {
    const FileTableEntry& e = FileTable[i];
    if (e.key != 0 && strncasecmp(e.name, MusicName, n) == 0 && std::strlen(e.name) >= n) return i;
  }
  return -1;
}

void PageMusicFull(const SndPlayRecord& rec) {
  int32_t i = MusicFileIndex();
  // Cleared before the test, so music that is not in the file table leaves a fileId of 0 and not
  // the previous piece. values holds channel, loop start, loop end, left and right in that order;
  // MusSetVol rewrites the last two.
  PageMusic = PageMusicRec{};
  if (i < 0) return;
  PageMusic.fileId = static_cast<int32_t>(FileTable[i].key);
  PageMusic.kind = MusicKind;
  PageMusic.values[0] = rec.channel;
  PageMusic.values[1] = rec.loopStart;
  PageMusic.values[2] = rec.loopEnd;
  PageMusic.values[3] = rec.left;
  PageMusic.values[4] = rec.right;
}

// Goes by what is recorded, not by asking the channel whether it still sounds.
bool MusicPlaysAlready(int32_t kind, const char* path) {
  return MusicKind == kind && strcasecmp(MusicName, path) == 0;
}

// Gives MusStop the form FallBelowStatic expects; the channel does not matter to it.
int32_t MusStopAny(int32_t) { return MusStop(0); }

int32_t MusPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right,
                bool ex, int32_t left2, int32_t right2, bool loaded) {
  // Music refuses a null name, whereas the effect functions treat it as an empty one.
  if (!name || !ChannelOk(channel)) return 0;
  const int32_t setting = SndSources[kSndBgm];
  char path[kSndPathSize];
  int32_t kind = SndResolve(name, setting, path);
  if (kind == 0) return 0;
  int32_t l = 0, r = 0;
  MasterLevels(kSndBgm, left, right, ex, left2, right2, &l, &r);
  bool done = false;
  if (kind == 4 && setting >= 4) {
    // The same piece asked for again plays on without a restart, and only its record takes the new
    // operands. A piece that was just loaded must not take this way, since its name is recorded
    // already though it is silent.
    if (!loaded && MusicPlaysAlready(4, path)) {
      done = true;
    } else {
      MusStop(channel);
      // A loaded piece needs no open: MusStop stops the player but does not close it, and
      // OggChPlay finds it still on the channel. OggChOpen, on the other hand, replaces the player
      // that was there.
      done = (loaded || OggChOpen(channel, path)) && OggChPlay(channel, path, loopStart, loopEnd, l, r);
      if (!done) {
        ReportUnplayable(path);
        SetExt(path, "WAV");
        kind = 3;
      }
    }
  }
  if (!done && kind == 3 && setting >= 3) {
    if (!loaded && MusicPlaysAlready(3, path)) {
      done = true;
    } else {
      MusStop(channel);
      // The static way works alike: a loaded piece is taken from the buffer as it stands, any
      // other is read from its file first.
      if (loaded || DSLloadTable(channel, path)) done = StaticPlay(channel, loopStart, loopEnd, l, r);
      if (!done) {
        if (FileExistsA(path, 1, 0)) ReportUnplayable(path);
        SetExt(path, "MID");
        kind = 2;
      }
    }
  }
  if (!done && (kind == 2 || kind == 1) && setting >= kind && MusicPlaysAlready(kind, path)) done = true;
  if (!done) kind = FallBelowStatic(kind, setting, path, MusStopAny, channel);
  // Name and kind must be set before PageMusicFull, which reads both.
  Copy(MusicName, path);
  MusicKind = kind;
  MusicRec[kind] = SndPlayRecord{channel, loopStart, loopEnd, left, right};
  PageMusicFull(MusicRec[kind]);
  return kind;
}

// Stops the sound a path names on a channel by its extension.
void StopByExt(const char* path, int32_t streamChannel, int32_t staticChannel) {
  // Unlike SndStop and MusStop this leaves the records alone, so SndSourceCfg can start the music
  // again from them.
  int32_t kind = KindOfExt(path);
  if (kind == 4) OggChStop(streamChannel);
  if (kind == 3) DSLstop(staticChannel);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ---- sound module and per-channel streams ----

int32_t SndModInit() {
  if (!table_ready) {
    OggTableInit();
    table_ready = true;
  }
  factory_create = OggCreate;
  factory_destroy = OggDestroy;
  factory_destroy_all = OggDestroyAll;
  module = factory_create();
  // Without a module the three factory pointers are taken back, so OggChOpen refuses at once and
  // the search passes over Ogg files; WAV sounds do not depend on them.
  if (!module) {
    factory_destroy_all();
    factory_create = nullptr;
    factory_destroy = nullptr;
    factory_destroy_all = nullptr;
    return 0;
  }
  // The pointers are dropped without deleting anything, so on a restart SndModExit has to run
  // first, as SndInitRun does.
  for (int32_t c = 0; c < kDSLChannels; ++c) {
    SndChanPlayer[c] = nullptr;
    SndChanSink[c] = nullptr;
  }
  module->OggModSetWindow(MainWnd, "QEX");
  module->OggModSetDirs(".", ".");
  module->OggModSetScrambleMode(0);
  // The stream player ignores the key word; it is built at run time all the same.
  module->OggModSetKey(static_cast<int32_t>(0x5A41D6C3u ^ 0x00FF00FFu));
  module->OggModSetScrambleMode2(2);
  return 1;
}

int32_t SndModExit() {
  // Players are closed while the factory can still destroy them, then the module, and the
  // factory's own clean-up comes last. Before the first SndModInit the pointers are null and the
  // steps find nothing to do.
  for (int32_t c = 0; c < kDSLChannels; ++c) OggChClose(c);
  if (module && factory_destroy) factory_destroy(module);
  module = nullptr;
  if (factory_destroy_all) factory_destroy_all();
  return 1;
}

int32_t SndModSetWindow() {
  if (!module) return 0;
  module->OggModSetWindow(MainWnd, "QEX");
  module->OggModSetDirs(".", ".");
  return 1;
}

// Without a module the answer is 0, and SndResolve goes on to the WAV.
int32_t SndModFileExists(const char* path) { return module && path ? module->OggModFileExists(path) : 0; }

int32_t OggChOpen(int32_t channel, const char* path) {
  if (!ChannelOk(channel) || !FactoryReady()) return 0;
  // A channel holds one player and one sink at most; the old pair goes before the new one is made.
  OggChClose(channel);
  OggPlayer* player = factory_create();
  if (!player) return 0;
  DSLStream* sink = new DSLStream(channel);
  // Stored before the file is opened, so when the open fails the pair is still found and freed by
  // the next OggChClose.
  SndChanPlayer[channel] = player;
  SndChanSink[channel] = sink;
  player->OggPlayerSetSink(sink);
  player->OggPlayerSetCallback(OggNullCallback, nullptr);
  return player->OggPlayerOpen(path, nullptr);
}

int32_t OggChClose(int32_t channel) {
  if (!ChannelOk(channel)) return 0;
  OggPlayer* player = SndChanPlayer[channel];
  DSLStream* sink = SndChanSink[channel];
  // The entries are cleared before the objects go, so no pointer to a deleted player or sink stays
  // behind in the tables.
  SndChanPlayer[channel] = nullptr;
  SndChanSink[channel] = nullptr;
  // The player goes first: its decoding thread writes into the sink.
  if (player) {
    if (factory_destroy)
      factory_destroy(player);
    else
      player->OggPlayerDelete(1);
  }
  if (sink) sink->DSLStreamDelete(1);
  return player || sink ? 1 : 0;
}

int32_t OggChPlay(int32_t channel, const char* path, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  if (!ChannelOk(channel) || !SndChanPlayer[channel] || !SndChanSink[channel]) return 0;
  OggPlayer* player = SndChanPlayer[channel];
  DSLStream* sink = SndChanSink[channel];
  player->OggPlayerStop();
  // The levels are held at 0 until the sink has started, and the real ones are set after the wait.
  sink->DSLStreamSetVolPan(0, 0);
  player->OggPlayerSetLoopStart(loopStart);
  player->OggPlayerSetLoopEnd(loopEnd);
  if (!player->OggPlayerPlay()) return 0;
  // The sink starts at its first write, once 64 KB are decoded.
  while (!sink->Started()) {
    // State 0 means the player has stopped before enough was decoded to start the sink. Without
    // this test the wait would never end for such a file.
    if (player->OggPlayerGetState() == 0) return 0;
    // The wait runs on the calling thread, which is held up until the music starts or fails.
    SleepMs(8);
  }
  sink->DSLStreamSetVolPan(left, right);
  Copy(DSLChannels[channel].name, path);
  return 1;
}

int32_t OggChStop(int32_t channel) {
  if (!ChannelOk(channel) || !SndChanPlayer[channel]) return 0;
  return SndChanPlayer[channel]->OggPlayerStop();
}

int32_t OggChSetLoop(int32_t channel, int32_t loopStart, int32_t loopEnd) {
  if (!ChannelOk(channel) || !SndChanPlayer[channel]) return 0;
  // Both points are set even if the first is refused; the result is 1 only when both were taken.
  int32_t a = SndChanPlayer[channel]->OggPlayerSetLoopStart(loopStart);
  int32_t b = SndChanPlayer[channel]->OggPlayerSetLoopEnd(loopEnd);
  return a && b ? 1 : 0;
}

int32_t OggChSetVolPan(int32_t channel, int32_t left, int32_t right) {
  if (ChannelOk(channel) && SndChanPlayer[channel] && SndChanSink[channel]) SndChanSink[channel]->DSLStreamSetVolPan(left, right);
  return 1;
}

int32_t OggChGetPos(int32_t channel) {
  // The player's own position only tells whether there is one; the value returned is the channel's
  // count of frames played.
  if (!ChannelOk(channel) || !SndChanPlayer[channel] || SndChanPlayer[channel]->OggPlayerTell() < 0) return -1;
  return DSLChannels[channel].playedFrames;
}

int32_t OggChDecodeAll(int32_t channel) {
  if (!ChannelOk(channel) || !SndChanPlayer[channel]) return -1;
  return SndChanPlayer[channel]->OggPlayerDecodeAll(channel);
}

// ---- resolution ----

int32_t SndIsSeName(const char* name) {
  // "Sound\SE01.wav" and "se_door" count as effects, "v001.ogg" as a voice. The folder plays no
  // part, and the test stops at the closing zero of a short name.
  if (!name) return 0;
  const char* f = FileNamePart(name);
  return (f[0] == 'S' || f[0] == 's') && (f[1] == 'E' || f[1] == 'e') ? 1 : 0;
}

// Looks in the Sound folder first, unless the name brings its own folder, then at the name as
// given. In each place the exact name comes first, then ogg, WAV and MID as far as the setting
// allows; setting 0 searches all three. "bgm01" with setting 3 tries Sound\bgm01.WAV,
// Sound\bgm01.MID, bgm01.WAV and bgm01.MID. path must hold kSndPathSize bytes and ends as the path
// found.
int32_t SndResolve(const char* name, int32_t setting, char* path) {
  if (!name) name = "";
  bool found = false;
  for (int32_t pass = 0; pass < 2 && !found; ++pass) {
    if (pass == 0) {
      if (HasFolder(name)) continue;
      std::snprintf(path, kSndPathSize, "Sound\\%s", name);
    } else {
      Copy(path, name);
    }
    // A file that exists under the extension in its name wins over the setting: an .ogg given in
    // full is found even when the setting is 3.
    if (ExtOf(path) && FileExistsA(path, 1, 0)) {
      found = true;
      break;
    }
    if ((setting == 0 || setting >= 4)) {
      SetExt(path, "ogg");
      if (SndModFileExists(path)) found = true;
    }
    if (!found && (setting == 0 || setting >= 3)) {
      SetExt(path, "WAV");
      if (FileExistsA(path, 1, 0)) found = true;
    }
    if (!found && (setting == 0 || setting >= 2)) {
      SetExt(path, "MID");
      if (FileExistsA(path, 1, 0)) found = true;
    }
  }
  if (!found) {
    if (ExtOf(path)) SetExt(path, "");
    // An empty name fails without a message.
    if (name[0]) ReportMissing(name);
    return 0;
  }
  // A file found under some other extension gives 0 here, which the callers take as not found.
  return KindOfExt(path);
}

// ---- effects and voices ----

int32_t SndLoadPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  // The plain forms pass ex as false, so the two zeros for the second pair are never read.
  return PcmPlay(name, channel, loopStart, loopEnd, left, right, false, 0, 0, false);
}

int32_t SndLoadPlayEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                      int32_t right, int32_t left2, int32_t right2) {
  return PcmPlay(name, channel, loopStart, loopEnd, left, right, true, left2, right2, false);
}

int32_t SndPlayLoaded(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  // The last argument marks the sound as loaded: it is played from the channel's buffer without
  // reading the file again.
  return PcmPlay(name, channel, loopStart, loopEnd, left, right, false, 0, 0, true);
}

int32_t SndPlayLoadedEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t left2, int32_t right2) {
  return PcmPlay(name, channel, loopStart, loopEnd, left, right, true, left2, right2, true);
}

int32_t SndLoadOptional(const char* name, int32_t channel) {
  // Holds for this one load and is taken back before the return, so later loads report missing
  // files again.
  QuietMissing = true;
  const int32_t done = SndLoad(name, channel);
  QuietMissing = false;
  return done;
}

// Goes the same way as PcmPlay but stops once the sound is in the channel's buffer. SndPlayLoaded
// can then start it without touching the file.
int32_t SndLoad(const char* name, int32_t channel) {
  if (!ChannelOk(channel)) return 0;
  if (!name) name = "";
  const int32_t setting = PcmSetting(name);
  char path[kSndPathSize];
  int32_t kind = SndResolve(name, setting, path);
  if (kind == 0) return 0;
  bool done = false;
  if (kind == 4 && setting >= 4) {
    SndStop(channel);
    done = DecodeWhole(channel, path);
    if (!done) {
      ReportUnplayable(path);
      SetExt(path, "WAV");
    }
    // Set on success too, because the decoded samples are in the static buffer; on failure it
    // sends the WAV path into the next block.
    kind = 3;
  }
  if (!done && kind == 3 && setting >= 3) {
    SndStop(channel);
    done = DSLloadTable(channel, path) != 0;
    if (!done) {
      if (FileExistsA(path, 1, 0)) ReportUnplayable(path);
      SetExt(path, "MID");
      kind = 2;
    }
  }
  if (!done) kind = FallBelowStatic(kind, setting, path, SndStop, channel);
  Copy(SndChanPath[channel], path);
  SndChanKind[channel] = kind;
  // Only the channel is noted; loop points and levels arrive with the play of the loaded sound.
  SndPlayRec[channel][kind].channel = channel;
  return kind;
}

int32_t SndStop(int32_t channel) {
  if (!ChannelOk(channel)) return 0;
  int32_t kind = SndChanKind[channel];
  if (kind == 4)
    OggChStop(channel);
  else if (kind == 3)
    DSLstop(channel);
  else
    kind = 0;
  SndChanPath[channel][0] = 0;
  // Indexed by SndChanKind and not by kind, which was set to 0 above for MID and DA. It has to
  // happen before the next line forgets which record was current.
  SndPlayRec[channel][SndChanKind[channel]] = SndPlayRecord{};
  SndChanKind[channel] = 0;
  return kind;
}

// The low four bits of flags equal to 1 make the operands percentages of the recorded levels; a
// negative flags value stores the result. With a recorded 80, operand 50 and master 50, the level
// is 40 and 20 is applied. A flags value of -15 does both, as -15 & 15 is 1.
int32_t SndSetVol(int32_t channel, int32_t left, int32_t right, int32_t flags) {
  if (!ChannelOk(channel)) return 0;
  // The music's channel follows the music level whatever the name on the channel says.
  int32_t master = channel == MusicChannel() ? kSndBgm : SndIsSeName(SndChanPath[channel]) ? kSndSe : kSndVoice;
  const int32_t kind = SndChanKind[channel];
  SndPlayRecord& rec = SndPlayRec[channel][kind];
  if ((flags & 15) == 1) {
    left = Scale(rec.left, left);
    right = Scale(rec.right, right);
  }
  int32_t l = 0, r = 0;
  MasterLevels(master, left, right, false, 0, 0, &l, &r);
  if (kind == 3) StaticLevels(channel, l, r);
  if (kind == 4) OggChSetVolPan(channel, l, r);
  // What is stored is the level before the master, otherwise the next change would apply the
  // master twice.
  if (flags < 0) {
    rec.left = left;
    rec.right = right;
  }
  return 1;
}

int32_t SndChanInfo(int32_t slot) {
  // Without the hook, or when it says waiting does not apply, no voice counts as playing.
  if (!SndVoiceWaitApplies || !SndVoiceWaitApplies()) return 0;
  for (int32_t s = 0; s < kSndVoiceSlots; ++s) {
    // A negative slot asks about all slots, any other about that one alone. A voice at volume 0
    // does not count, so nobody waits for what cannot be heard.
    if (slot >= 0 && s != slot) continue;
    uint32_t flags = 0;
    int32_t volume = 0;
    int32_t c = VoiceSlotChan[s];
    if (DSLgetStatus(c, &flags) && (flags & kDSLStarted) && DSLgetVolume(c, &volume) && volume > 0) return 1;
  }
  return 0;
}

// ---- music ----

int32_t MusicChannel() { return MusicName[0] ? MusicRec[MusicKind].channel : -1; }

int32_t MusLoadPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  return MusPlay(name, channel, loopStart, loopEnd, left, right, false, 0, 0, false);
}

int32_t MusLoadPlayEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                      int32_t right, int32_t left2, int32_t right2) {
  return MusPlay(name, channel, loopStart, loopEnd, left, right, true, left2, right2, false);
}

int32_t MusPlayLoaded(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  return MusPlay(name, channel, loopStart, loopEnd, left, right, false, 0, 0, true);
}

int32_t MusPlayLoadedEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t left2, int32_t right2) {
  return MusPlay(name, channel, loopStart, loopEnd, left, right, true, left2, right2, true);
}

int32_t MusLoad(const char* name, int32_t channel) {
  if (!name || !ChannelOk(channel)) return 0;
  const int32_t setting = SndSources[kSndBgm];
  char path[kSndPathSize];
  int32_t kind = SndResolve(name, setting, path);
  if (kind == 0) return 0;
  bool done = false;
  if (kind == 4 && setting >= 4) {
    // MusStop clears the old piece's name and records first; the player opened next stays on the
    // channel, silent, until MusPlayLoaded starts it.
    MusStop(channel);
    done = OggChOpen(channel, path) != 0;
    if (!done) {
      ReportUnplayable(path);
      SetExt(path, "WAV");
      kind = 3;
    }
  }
  if (!done && kind == 3 && setting >= 3) {
    MusStop(channel);
    done = DSLloadTable(channel, path) != 0;
    if (!done) {
      if (FileExistsA(path, 1, 0)) ReportUnplayable(path);
      SetExt(path, "MID");
      kind = 2;
    }
  }
  if (!done) kind = FallBelowStatic(kind, setting, path, MusStopAny, channel);
  // A loaded piece is recorded like a playing one, which lets MLoad set its loop points right
  // after this call.
  Copy(MusicName, path);
  MusicKind = kind;
  MusicRec[kind].channel = channel;
  int32_t i = MusicFileIndex();
  // Only file, kind and channel are known at this point; a piece missing from the file table
  // changes nothing in the page record.
  if (i >= 0) {
    PageMusic.fileId = static_cast<int32_t>(FileTable[i].key);
    PageMusic.kind = kind;
    PageMusic.values[0] = channel;
  }
  return kind;
}

int32_t MusStop(int32_t) {
  // The kind is read from the extension of the recorded name and the channel from that kind's
  // record, so both are needed before the clearing below. The argument is ignored, as there is
  // only one piece of music.
  int32_t kind = KindOfExt(MusicName);
  if (kind == 4) OggChStop(MusicRec[4].channel);
  if (kind == 3) DSLstop(MusicRec[3].channel);
  MusicName[0] = 0;
  MusicKind = 0;
  MusicRec[kind] = SndPlayRecord{};
  PageMusic = PageMusicRec{};
  return kind;
}

int32_t MusSetVol(int32_t channel, int32_t left, int32_t right, int32_t flags) {
  // The channel operand only chooses the master level; the sound itself is reached through the
  // channel in the record. The flags work as in SndSetVol.
  int32_t master = channel == MusicChannel() ? kSndBgm : SndIsSeName(MusicName) ? kSndSe : kSndVoice;
  SndPlayRecord& rec = MusicRec[MusicKind];
  if ((flags & 15) == 1) {
    left = Scale(rec.left, left);
    right = Scale(rec.right, right);
  }
  int32_t l = 0, r = 0;
  MasterLevels(master, left, right, false, 0, 0, &l, &r);
  if (MusicKind == 3) StaticLevels(MusicRec[3].channel, l, r);
  if (MusicKind == 4) OggChSetVolPan(MusicRec[4].channel, l, r);
  if (flags < 0) {
    rec.left = left;
    rec.right = right;
    // Without a file noted there is no page record to keep in step.
    if (PageMusic.fileId != 0) {
      PageMusic.values[3] = left;
      PageMusic.values[4] = right;
    }
  }
  return 1;
}

// ---- settings ----

void SndSeMVolSet(int32_t left, int32_t right) {
  SndMasterVol[kSndSe][0] = left;
  SndMasterVol[kSndSe][1] = right;
  // Levels of 100 with flags 1 mean the recorded levels unchanged, now under the new master: a
  // recorded 80 under master 50 plays at 40. Since flags is not negative the record keeps its 80,
  // and the step can be repeated without loss.
  for (int32_t c = 0; c < kDSLChannels; ++c)
    if (SndChanPath[c][0] && c != MusicChannel() && SndIsSeName(SndChanPath[c])) SndSetVol(c, 100, 100, 1);
}

void SndVoiceMVolSet(int32_t left, int32_t right) {
  SndMasterVol[kSndVoice][0] = left;
  SndMasterVol[kSndVoice][1] = right;
  // The other half of the channels: those with a path that are neither music nor named as effects.
  for (int32_t c = 0; c < kDSLChannels; ++c)
    if (SndChanPath[c][0] && c != MusicChannel() && !SndIsSeName(SndChanPath[c])) SndSetVol(c, 100, 100, 1);
}

void SndBgmMVolSet(int32_t left, int32_t right) {
  SndMasterVol[kSndBgm][0] = left;
  SndMasterVol[kSndBgm][1] = right;
  // The music is found through its own record, so no walk over the channels is needed.
  if (MusicName[0]) MusSetVol(MusicChannel(), 100, 100, 1);
}

int32_t SndSourceCfg(int32_t mode, void*, int32_t* voice, int32_t* se, int32_t* bgm) {
  if (!voice || !se || !bgm) return 0;
  // Mode 0 only reports; the other modes take the three values as the new settings and restart
  // what they affect.
  if (mode == 0) {
    *voice = SndSources[kSndVoice];
    *se = SndSources[kSndSe];
    *bgm = SndSources[kSndBgm];
    return 1;
  }
  int32_t oldSe = SndSources[kSndSe], oldBgm = SndSources[kSndBgm];
  // -1 differs from any ordinary setting, so mode 2 restarts the looping sound and the music even
  // when nothing changed.
  if (mode == 2) oldSe = oldBgm = -1;
  // Mode 3 makes the old music setting equal to the new one, so the comparison below leaves the
  // music playing.
  if (mode == 3) {
    SndSources[kSndBgm] = *bgm;
    oldBgm = *bgm;
  }
  SndSources[kSndVoice] = *voice;
  SndSources[kSndSe] = *se;
  SndSources[kSndBgm] = *bgm;

  if (SndSources[kSndSe] != oldSe) {
    // The looping sound the scripts keep in registers 40-49.
    char loopName[21];
    // The name takes registers 40 to 44, five of four bytes each; the extra byte closes it should
    // all 20 be used. Register 45 is the channel, 46 and 47 the loop points, 48 and 49 the levels.
    std::memcpy(loopName, &Reg[40], 20);
    loopName[20] = 0;
    int32_t c = Reg[45];
    if (ChannelOk(c)) {
      StopByExt(loopName, c, c);
      // With effects switched off the sound is only stopped; otherwise it is looked up and started
      // again under the new setting.
      if (SndSources[kSndSe] != 0) SndLoadPlay(loopName, c, Reg[46], Reg[47], Reg[48], Reg[49]);
    }
  }
  // Without music there is nothing to search for again.
  if (SndSources[kSndBgm] != oldBgm && MusicName[0]) {
    StopByExt(MusicName, MusicRec[4].channel, MusicRec[3].channel);
    const int32_t setting = SndSources[kSndBgm];
    char path[kSndPathSize];
    Copy(path, MusicName);
    int32_t found = 0;
    // Setting 4 tries the Ogg and then the WAV, setting 3 only the WAV. Settings 2 and 1 find
    // nothing playable and end in the message, while 0 stays quiet because silence was asked for.
    if (setting == 4) {
      SetExt(path, "ogg");
      if (SndModFileExists(path)) found = 4;
    }
    if (!found && (setting == 4 || setting == 3)) {
      SetExt(path, "WAV");
      if (FileExistsA(path, 1, 0)) found = 3;
    }
    if (!found && setting != 0) ReportMissing(MusicName);
    int32_t playing = 0;
    if (found == 4) {
      const SndPlayRecord& rec = MusicRec[4];
      int32_t l = 0, r = 0;
      MasterLevels(kSndBgm, rec.left, rec.right, false, 0, 0, &l, &r);
      if (OggChOpen(rec.channel, path) && OggChPlay(rec.channel, path, rec.loopStart, rec.loopEnd, l, r)) playing = 4;
      // An Ogg that exists but will not play gives way to a WAV of the same name, if there is one.
      if (!playing) {
        SetExt(path, "WAV");
        if (FileExistsA(path, 1, 0)) found = 3;
      }
    }
    if (!playing && found == 3) {
      const SndPlayRecord& rec = MusicRec[3];
      int32_t l = 0, r = 0;
      MasterLevels(kSndBgm, rec.left, rec.right, false, 0, 0, &l, &r);
      if (DSLloadTable(rec.channel, path)) {
        StaticLevels(rec.channel, l, r);
        // Restarted WAV music always loops here, whatever loop points its record holds.
        if (DSLplay(rec.channel, 1)) playing = 3;
      }
    }
    // Nothing plays although music is on: the extension goes, so MusStop finds no kind to stop,
    // but the name stays for the next change of setting. With setting 0 the path keeps its
    // extension.
    if (!playing && setting != 0 && ExtOf(path)) SetExt(path, "");
    Copy(MusicName, path);
    // What plays now decides where the music's level goes.
    if (setting != 0) MusicKind = playing;
  }
  return 1;
}

ArgCursor* SndInitRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  // Taken down from the top: movies, then the players whose sinks write to the sound layer, then
  // the layer itself. Building up runs in the opposite order, because the players need the layer
  // to exist.
  MovieReset();
  SndModExit();
  DSLrelease();
  DSLcreate(MainWnd, 0x800);
  SndModInit();
  MovieInit();
  return cursor;
}

void SndFrontReset() {
  // Has to come first: closing the channels needs the factory pointers that are cleared next.
  SndModExit();
  factory_create = nullptr;
  factory_destroy = nullptr;
  factory_destroy_all = nullptr;
  // From here on the state goes back to its starting values: Ogg allowed everywhere, master levels
  // at 100, no sound recorded on a channel and no music.
  for (int32_t& s : SndSources) s = 4;
  for (auto& m : SndMasterVol) m[0] = m[1] = 100;
  std::memset(SndChanKind, 0, sizeof SndChanKind);
  std::memset(SndChanPath, 0, sizeof SndChanPath);
  std::memset(SndPlayRec, 0, sizeof SndPlayRec);
  std::memset(MusicName, 0, sizeof MusicName);
  MusicKind = 0;
  std::memset(MusicRec, 0, sizeof MusicRec);
  PageMusic = PageMusicRec{};
  std::memset(VoiceSlotChan, 0, sizeof VoiceSlotChan);
}
