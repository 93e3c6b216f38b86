// The script's sound commands: effects and voices (Pcm...), music (M...),
// master levels, sound sources, the per-character voice records the message
// text reads, and the system voices (weighted random lines such as the one
// spoken at exit).
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int32_t kVoiceChrCount = 128;
constexpr int32_t kVoiceChrNames = 8;
constexpr int32_t kVoiceChrNameSize = 32;
constexpr int32_t kSysVoiceGroups = 256;
constexpr int32_t kSysVoiceEntries = 16;

struct VoiceChrRecord {
  int32_t voiceFlag;    // global flag that must be set for the voice to be heard
  int32_t voiceVolume;  // global value holding the voice level in percent
  uint32_t faceWord;
  int32_t values[4];    // name-plate values
  char names[kVoiceChrNames][kVoiceChrNameSize];  // Shift-JIS, zero-ended
};

struct SysVoiceEntry {
  int32_t group, entry, lastPlayed, weight;
  uint32_t flags;  // bit 0 enabled
  char file[260];
};

extern VoiceChrRecord VoiceChrRec[kVoiceChrCount];
extern int32_t VoiceSlotTask[4];  // character whose task a new voice in the slot stops
extern SysVoiceEntry SysVoiceTable[kSysVoiceGroups][kSysVoiceEntries];

int32_t SndIsPlaying(int32_t channel);  // 1 while the channel plays
// Plays an entry of a system-voice group (mode -1 weighted random, -2 the
// group's last, -3 the last of any group, else that entry); the entry played, 0 none.
int32_t SysVoicePlay(int32_t channel, int32_t group, int32_t mode);
void SysVoiceClear();
// The output level of a channel over a window of frames around its cursor.
int32_t SndOutputLevel(int32_t channel, int32_t speaker, int32_t from, int32_t to);

ArgCursor* ConfigRun(ArgCursor* cursor);
ArgCursor* PcmPlayRun(ArgCursor* cursor);
ArgCursor* PcmLoadRun(ArgCursor* cursor);
ArgCursor* PcmLPlayRun(ArgCursor* cursor);
ArgCursor* PcmStopRun(ArgCursor* cursor);
ArgCursor* PcmVolRun(ArgCursor* cursor);
ArgCursor* PcmGetPosRun(ArgCursor* cursor);
ArgCursor* MLoadRun(ArgCursor* cursor);
ArgCursor* MLPlayRun(ArgCursor* cursor);
ArgCursor* MPlayRun(ArgCursor* cursor);
ArgCursor* MStopRun(ArgCursor* cursor);
ArgCursor* MVolRun(ArgCursor* cursor);
ArgCursor* MGetPosRun(ArgCursor* cursor);
ArgCursor* MGetVolRun(ArgCursor* cursor);
ArgCursor* SeMVolRun(ArgCursor* cursor);
ArgCursor* VoiceMVolRun(ArgCursor* cursor);
ArgCursor* BgmMVolRun(ArgCursor* cursor);
ArgCursor* VoiceInitRun(ArgCursor* cursor);
ArgCursor* VoiceChrSetRun(ArgCursor* cursor);
ArgCursor* VoiceChrGetRun(ArgCursor* cursor);
ArgCursor* SysVoiceRun(ArgCursor* cursor);
void SndBindCommands();  // these, SndInit and SndDCTCtrl

void SndCommandsReset();  // voice records, slot tasks and system voices cleared (tests)
