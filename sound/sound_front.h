// The sound front end: turns a sound's name into a file by a search that
// depends on its kind (voice, SE or music) and the player's sound source
// setting, plays it from a static buffer (WAV, or Ogg decoded whole) or as an
// Ogg stream, applies the master level pair of its kind, and remembers what
// each channel plays so that a change of source or master level, or a loaded
// game, can play it again.
#pragma once

#include <cstdint>

#include "sound/sound_layer.h"

class OggPlayer;
class DSLStream;

constexpr int32_t kSndPathSize = 260;
constexpr int32_t kSndKinds = 5;  // 0 nothing, 1 CD audio, 2 MIDI, 3 static buffer, 4 Ogg stream
constexpr int32_t kSndKindStatic = 3;
constexpr int32_t kSndKindStream = 4;
constexpr int32_t kSndVoiceSlots = 4;

// Which setting and master pair a sound takes.
constexpr int32_t kSndVoice = 0;
constexpr int32_t kSndSe = 1;
constexpr int32_t kSndBgm = 2;

struct SndPlayRecord {
  int32_t channel, loopStart, loopEnd, left, right;  // levels before any master level
};

// What the current page plays as music, for the page snapshot.
struct PageMusicRec {
  int32_t fileId, kind;
  int32_t values[5];  // channel, loop start, loop end, left, right
};

extern int32_t SndSources[3];        // voice, SE, BGM: 4 Ogg down, 3 WAV down, 2 MIDI, 1 CD, 0 silent
extern int32_t SndMasterVol[3][2];   // voice, SE, BGM {left, right} in percent
extern int32_t SndChanKind[kDSLChannels];
extern char SndChanPath[kDSLChannels][kSndPathSize];
extern SndPlayRecord SndPlayRec[kDSLChannels][kSndKinds];
extern char MusicName[kSndPathSize];
extern int32_t MusicKind;
extern SndPlayRecord MusicRec[kSndKinds];
extern PageMusicRec PageMusic;
extern int32_t VoiceSlotChan[kSndVoiceSlots];
extern OggPlayer* SndChanPlayer[kDSLChannels];
extern DSLStream* SndChanSink[kDSLChannels];
// The voice wait of the page end: 1 when the message settings ask to wait
// for voices on the current page. Installed by the message text; none: no wait.
extern int32_t (*SndVoiceWaitApplies)();

// Sound module and per-channel streams.
int32_t SndModInit();
int32_t SndModExit();
int32_t SndModSetWindow();  // 0 when the sound module is not set up
int32_t SndModFileExists(const char* path);
int32_t OggChOpen(int32_t channel, const char* path);
int32_t OggChClose(int32_t channel);
int32_t OggChPlay(int32_t channel, const char* path, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
int32_t OggChStop(int32_t channel);
int32_t OggChSetLoop(int32_t channel, int32_t loopStart, int32_t loopEnd);
int32_t OggChSetVolPan(int32_t channel, int32_t left, int32_t right);
int32_t OggChGetPos(int32_t channel);      // played frames, or -1
int32_t OggChDecodeAll(int32_t channel);   // -1 without a player

// The kind a name resolves to under a source setting (0 not found), and the
// path it settled on.
int32_t SndResolve(const char* name, int32_t setting, char* path);
int32_t SndIsSeName(const char* name);  // 1 when the file name part begins with "SE"

// Effects and voices; each gives the kind played or loaded (0 on failure).
int32_t SndLoadPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
int32_t SndLoadPlayEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                      int32_t right, int32_t left2, int32_t right2);
int32_t SndLoad(const char* name, int32_t channel);
// SndLoad of a sound a game may leave out (the interface sounds): a missing
// file is not reported.
int32_t SndLoadOptional(const char* name, int32_t channel);
int32_t SndPlayLoaded(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
int32_t SndPlayLoadedEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t left2, int32_t right2);
int32_t SndStop(int32_t channel);  // the kind stopped
// flags & 15 == 1: levels relative to the recorded ones; flags < 0: record them.
int32_t SndSetVol(int32_t channel, int32_t left, int32_t right, int32_t flags);
int32_t SndChanInfo(int32_t slot);  // 1 while a voice slot still sounds and the voice wait applies

// Music: one at a time.
int32_t MusLoad(const char* name, int32_t channel);
int32_t MusLoadPlay(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
int32_t MusLoadPlayEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                      int32_t right, int32_t left2, int32_t right2);
int32_t MusPlayLoaded(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
int32_t MusPlayLoadedEx(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t left2, int32_t right2);
int32_t MusStop(int32_t channel);  // the kind stopped
int32_t MusSetVol(int32_t channel, int32_t left, int32_t right, int32_t flags);
int32_t MusicChannel();  // the music's channel, -1 without music

// Master level pairs, applied at once to what plays.
void SndSeMVolSet(int32_t left, int32_t right);
void SndVoiceMVolSet(int32_t left, int32_t right);
void SndBgmMVolSet(int32_t left, int32_t right);
// Mode 0 reads the three settings out; any other mode sets them (2: both
// count as changed, 3: the music never does) and replays what they change.
int32_t SndSourceCfg(int32_t mode, void* unused, int32_t* voice, int32_t* se, int32_t* bgm);

// Rebuilds the sound layer, the module and the movie player (SndInit command).
struct ArgCursor;
ArgCursor* SndInitRun(ArgCursor* cursor);

void SndFrontReset();  // every table back to its start values, module gone (tests)
