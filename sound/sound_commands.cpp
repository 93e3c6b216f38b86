/*
 * Carries out the script's sound commands by passing their operands to the sound front end and the
 * sound layer. A handler reads its operands first, which moves the cursor past them, goes no
 * further if VMSeekGuard returns true, and returns the moved cursor either way. Channels and
 * registers are checked before they index an array; one out of range is reported on stderr or
 * passed over. The voice records and the system voices are kept here: commands fill them and
 * SysVoicePlay draws from the latter. SndBindCommands ties the handlers to their command names.
 */
#include "sound/sound_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound_front.h"
#include "sound/sound_layer.h"
#include "sound/spectrum.h"

VoiceChrRecord VoiceChrRec[kVoiceChrCount];
int32_t VoiceSlotTask[4];
// Row 0 and column 0 hold no playable voice. The lastPlayed of a group's entry 0 is the last entry
// played in that group, and that of [0][0] the last in any group, which is why groups and entries
// are numbered from 1.
SysVoiceEntry SysVoiceTable[kSysVoiceGroups][kSysVoiceEntries];

namespace {

// Equal to the size of SysVoiceEntry::file. SysVoiceRun copies a whole buffer of this size into
// that field, so the two have to change together.
constexpr int kNameSize = 260;

// One line a game maker can act on: where, which command, what was wrong.
void Fault(const char* command, const char* what, int32_t value) {
  char script[kCurScriptNameSize] = "script";
  // The precision stops the read at the end of scriptName, so a name that fills the field without
  // a closing zero is still cut off in time. CurScriptName is the second choice, and the plain
  // word "script" stays when both are empty.
  if (CurChr && CurChr->scriptName[0])
    std::snprintf(script, sizeof script, "%.*s", static_cast<int>(sizeof CurChr->scriptName), CurChr->scriptName);
  else if (CurScriptName[0])
    std::snprintf(script, sizeof script, "%s", CurScriptName);
  std::fprintf(stderr, "%s: %s: %s %d\n", script, command, what, value);
}

bool ChannelOk(const char* command, int32_t channel) {
  if (channel >= 0 && channel < kDSLChannels) return true;
  Fault(command, "channel outside 0-31:", channel);
  return false;
}

// A register a result goes to: true for 0-4999; a negative one is no
// register at all, one past the file is reported.
bool ResultReg(const char* command, int32_t reg, int32_t count = 1) {
  // The sum is taken in 64 bits because a register near INT32_MAX plus the count would overflow
  // 32. A name of eight registers may start at 4992 at the latest, as 4992 + 8 is 5000.
  if (reg < 0) return false;
  if (reg + static_cast<int64_t>(count) <= kRegCount) return true;
  Fault(command, "register outside 0-4999:", reg);
  return false;
}

// The play forms: six operands, or eight with the second level pair.
struct PlayArgs {
  int32_t channel = -1;
  char name[kNameSize] = {};
  int32_t loopStart = -1, loopEnd = -1, left = 100, right = 100, left2 = -1, right2 = -1;
};

ArgCursor* ReadPlay(ArgCursor* cursor, PlayArgs* a) {
  return VMgetArgs(cursor, &a->channel, VMStrArg{a->name, kNameSize}, &a->loopStart, &a->loopEnd, &a->left, &a->right,
                   &a->left2, &a->right2);
}

// Both levels must be 0 or more for the pair to count. (0, 0) is a real pair and takes the sound
// to level 0, while (-1, 50) is treated as if no pair was given.
bool SecondPair(const PlayArgs& a) { return a.left2 >= 0 && a.right2 >= 0; }

// The position query of a kind: -1 for nothing, the cursor of a static
// buffer, the played counter of a stream; false when nothing is written.
bool PositionOf(int32_t kind, int32_t channel, int32_t* out) {
  // Kinds 1 and 2 have no position here, so the caller leaves the script's register as it was.
  // Kind 0 does write: -1 tells the script that nothing plays.
  switch (kind) {
    case 0: *out = -1; return true;
    case 3: *out = DSLgetPos(channel); return true;
    case 4: *out = OggChGetPos(channel); return true;
    default: return false;
  }
}

// The output gain of a volume in percent: 10000 x 2^((v - 100) / 10), halves up.
int32_t OutputGain(int32_t v) {
  // The table is filled on the first call. 100 gives 10000, 90 gives 5000, 50 gives 313 (312.5
  // rounded up) and 0 still gives 10, so volume 0 does not make the gain zero. Volumes outside
  // 0-100 are clamped to the ends.
  static int32_t table[101];
  static bool built = false;
  if (!built) {
    for (int32_t i = 0; i <= 100; ++i) table[i] = static_cast<int32_t>(std::floor(10000.0 * std::pow(2.0, (i - 100) / 10.0) + 0.5));
    built = true;
  }
  return table[v < 0 ? 0 : v > 100 ? 100 : v];
}

}  // namespace

// ---- routines ----

int32_t SndIsPlaying(int32_t channel) {
  // Starts at 0 so that a status call that writes nothing reads as not playing.
  uint32_t flags = 0;
  if (channel < 0 || channel >= kDSLChannels) return 0;
  DSLgetStatus(channel, &flags);
  return (flags & kDSLStarted) ? 1 : 0;
}

void SysVoiceClear() { std::memset(SysVoiceTable, 0, sizeof SysVoiceTable); }

int32_t SysVoicePlay(int32_t channel, int32_t group, int32_t mode) {
  // Group 0 is refused because its first entry only keeps the last entry played in any group.
  if (group < 1 || group > 255) return 0;
  SysVoiceEntry* row = SysVoiceTable[group];
  int32_t entry = 0;
  if (mode == -1) {
    // An entry takes part in the draw only when it was registered, has a positive weight, is
    // enabled and names a file. A zeroed slot fails at once.
    auto counts = [](const SysVoiceEntry& e) {
      return e.group >= 1 && e.entry >= 1 && e.weight > 0 && (e.flags & 1) && e.file[0];
    };
    uint32_t total = 0;
    for (int32_t i = 0; i < kSysVoiceEntries; ++i)
      if (counts(row[i])) total += static_cast<uint32_t>(row[i].weight);
    if (total == 0) return 0;
    // The draw walks the entries and takes off their weights until it drops below 0. With weight 1
    // on entry 2 and weight 3 on entry 5 the total is 4: a draw of 0 picks entry 2, and 1, 2 or 3
    // picks entry 5.
    int64_t r = RndNext(total);
    for (int32_t i = 0; i < kSysVoiceEntries; ++i) {
      if (!counts(row[i])) continue;
      r -= row[i].weight;
      if (r < 0) {
        entry = i;
        break;
      }
    }
  } else if (mode == -2) {
    // Still 0 when the group has played nothing, which the check below turns into "none played".
    entry = row[0].lastPlayed;
  } else if (mode == -3) {
    entry = SysVoiceTable[0][0].lastPlayed;
  } else {
    entry = mode;
  }
  // Catches what the modes above may leave: 0, a negative number such as -4, one past 15, or a
  // slot without a file. An entry asked for by number needs neither a weight nor the enabled bit.
  if (entry < 1 || entry >= kSysVoiceEntries || !row[entry].file[0]) return 0;
  if (SndLoadPlay(row[entry].file, channel, -1, -1, 100, 100) == 0) return 0;
  // Noted only after the front end has returned a kind, so a failed play leaves the earlier entry
  // for modes -2 and -3 to repeat.
  SysVoiceTable[0][0].lastPlayed = entry;
  row[0].lastPlayed = entry;
  row[entry].lastPlayed = entry;
  return entry;
}

// Copies a stretch of the channel's buffer, takes the root mean square of each speaker's samples
// in it, and scales that by the gain of the channel's volume. The factor 0.0001 undoes the 10000
// of full gain: at volume 90 an RMS of 8000 becomes 8000 x 5000 x 0.0001 = 4000.
int32_t SndOutputLevel(int32_t channel, int32_t speaker, int32_t from, int32_t to) {
  if (channel < 0 || channel >= kDSLChannels) return 0;
  const DSLChannel& ch = DSLChannels[channel];
  const int64_t c = ch.format.nChannels, b = ch.format.wBitsPerSample / 8;
  // 1000 frames of 16-bit stereo make 1000 x 2 x 2 = 4000 bytes. A channel with no format set
  // gives 0 here and returns below, before anything is divided by c x b.
  const int64_t size = (static_cast<int64_t>(to) - from) * c * b;
  // A window larger than the buffer cannot be read from it.
  if (size < 1 || !ch.buffer || size > ch.dataBytes) return 0;
  std::vector<uint8_t> window(static_cast<size_t>(size), 0);
  const int32_t cursor = DSLgetPos(channel);
  if (cursor >= 0) {
    const int64_t p = static_cast<int64_t>(cursor) * c * b - from;
    // A start at or past 0 is wrapped by the buffer's length. A negative one reads only the part
    // that lies in the buffer and places it -p bytes into the window: with size 4000 and p =
    // -1000, 3000 bytes land at offset 1000.
    if (p >= 0)
      DSLreadBack(channel, static_cast<uint32_t>(p % ch.dataBytes), window.data(), static_cast<uint32_t>(size));
    else if (size + p > 0)
      DSLreadBack(channel, 0, window.data() + (-p), static_cast<uint32_t>(size + p));
  }
  const int64_t frames = size / (c * b);
  double rms[8] = {};
  for (int64_t k = 0; k < c && k < 8; ++k) {
    double sum = 0;
    for (int64_t f = 0; f < frames; ++f) {
      // Samples of the speakers alternate within a frame: in 16-bit stereo, frame 3 of speaker 1
      // begins at byte (3 x 2 + 1) x 2 = 14.
      const uint8_t* s = window.data() + (f * c + k) * b;
      // 8-bit samples count as the 16-bit samples they widen to.
      double v = b == 2 ? static_cast<int16_t>(s[0] | (s[1] << 8)) : (static_cast<int32_t>(s[0]) - 128) * 256;
      sum += v * v;
    }
    rms[k] = std::sqrt(sum / static_cast<double>(frames));
  }
  int32_t volume = 100;
  DSLgetVolume(channel, &volume);
  const double gain = OutputGain(volume);
  double level;
  // A speaker number that is not one of the sound's channels, such as -1, asks for the average
  // over the channels instead.
  if (speaker >= 0 && speaker < c) {
    level = gain * rms[speaker] * 0.0001;
  } else {
    double total = 0;
    for (int64_t k = 0; k < c && k < 8; ++k) total += rms[k];
    level = gain * total / static_cast<double>(c) * 0.0001;
  }
  return static_cast<int32_t>(level);
}

// The play commands: their operands, then the call with the second pair of
// levels where one was given.
using PlayFn = int32_t (*)(const char*, int32_t, int32_t, int32_t, int32_t, int32_t);
using PlayExFn = int32_t (*)(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
ArgCursor* RunPlay(ArgCursor* cursor, const char* command, PlayFn play, PlayExFn playEx) {
  PlayArgs a;
  cursor = ReadPlay(cursor, &a);
  // The operands have been read by now, so the cursor is right even when the command is skipped or
  // its channel refused.
  if (VMSeekGuard() || !ChannelOk(command, a.channel)) return cursor;
  if (SecondPair(a))
    playEx(a.name, a.channel, a.loopStart, a.loopEnd, a.left, a.right, a.left2, a.right2);
  else
    play(a.name, a.channel, a.loopStart, a.loopEnd, a.left, a.right);
  return cursor;
}

// ---- commands ----

ArgCursor* ConfigRun(ArgCursor* cursor) {
  // The three registers work both ways: mode 0 writes the current sources into them, and the other
  // modes take the new sources from them. The second operand is read only to move the cursor past
  // it.
  int32_t mode = 0, unused = 0, voice = -1, se = -1, bgm = -1;
  cursor = VMgetArgs(cursor, &mode, &unused, &voice, &se, &bgm);
  if (VMSeekGuard()) return cursor;
  // All three must be valid before their addresses are taken; one negative register is enough to
  // make the whole command do nothing.
  if (!ResultReg("Config", voice) || !ResultReg("Config", se) || !ResultReg("Config", bgm)) return cursor;
  SndSourceCfg(mode, nullptr, &Reg[voice], &Reg[se], &Reg[bgm]);
  return cursor;
}

ArgCursor* PcmPlayRun(ArgCursor* cursor) { return RunPlay(cursor, "PcmPlay", SndLoadPlay, SndLoadPlayEx); }

ArgCursor* PcmLoadRun(ArgCursor* cursor) {
  int32_t channel = -1;
  char name[kNameSize] = {};
  cursor = VMgetArgs(cursor, &channel, VMStrArg{name, kNameSize});
  if (VMSeekGuard() || !ChannelOk("PcmLoad", channel)) return cursor;
  SndLoad(name, channel);
  return cursor;
}

// Plays what PcmLoad left in the channel. The name is still needed: it decides the kind and
// whether the effect or the voice level applies.
ArgCursor* PcmLPlayRun(ArgCursor* cursor) { return RunPlay(cursor, "PcmLPlay", SndPlayLoaded, SndPlayLoadedEx); }

ArgCursor* PcmStopRun(ArgCursor* cursor) {
  int32_t channel = 0;
  cursor = VMgetArgs(cursor, &channel);
  if (VMSeekGuard()) return cursor;
  if (channel >= 0) {
    if (ChannelOk("PcmStop", channel)) SndStop(channel);
    return cursor;
  }
  // -1 every channel; -2 - k every channel but k.
  const int32_t keep = channel == -1 ? -1 : -2 - channel;
  // Operand -5 gives 3, so channel 3 plays on; -33 gives 31, the last channel, and -34 gives 32,
  // which is refused.
  if (keep >= kDSLChannels) {
    Fault("PcmStop", "channel to keep outside 0-31 (operand -2 to -33):", channel);
    return cursor;
  }
  for (int32_t c = 0; c < kDSLChannels; ++c) {
    if (c == keep) continue;
    // The music has to go through MusStop, which also clears its name, kind and page record.
    // SndStop knows only the channel's own records.
    if (c == MusicChannel() && MusicKind >= 1)
      MusStop(c);
    else
      SndStop(c);
  }
  return cursor;
}

ArgCursor* PcmVolRun(ArgCursor* cursor) {
  int32_t channel = -1, left = 100, right = 100, flags = 0;
  cursor = VMgetArgs(cursor, &channel, &left, &right, &flags);
  if (VMSeekGuard() || !ChannelOk("PcmVol", channel)) return cursor;
  SndSetVol(channel, left, right, flags);
  return cursor;
}

ArgCursor* PcmGetPosRun(ArgCursor* cursor) {
  int32_t channel = -1, reg = -1;
  cursor = VMgetArgs(cursor, &channel, &reg);
  if (VMSeekGuard() || !ChannelOk("PcmGetPos", channel) || !ResultReg("PcmGetPos", reg)) return cursor;
  int32_t pos = 0;
  if (PositionOf(SndChanKind[channel], channel, &pos)) Reg[reg] = pos;
  return cursor;
}

ArgCursor* MLoadRun(ArgCursor* cursor) {
  int32_t channel = -1, loopStart = -2, loopEnd = -2;
  char name[kNameSize] = {};
  cursor = VMgetArgs(cursor, &channel, VMStrArg{name, kNameSize}, &loopStart, &loopEnd);
  if (VMSeekGuard() || !ChannelOk("MLoad", channel)) return cursor;
  MusLoad(name, channel);
  // Has to follow MusLoad, which opens a new player for the stream; loop points set earlier would
  // go with the old player.
  if (MusicKind == kSndKindStream) OggChSetLoop(channel, loopStart, loopEnd);
  return cursor;
}

ArgCursor* MLPlayRun(ArgCursor* cursor) { return RunPlay(cursor, "MLPlay", MusPlayLoaded, MusPlayLoadedEx); }

ArgCursor* MPlayRun(ArgCursor* cursor) { return RunPlay(cursor, "MPlay", MusLoadPlay, MusLoadPlayEx); }

ArgCursor* MStopRun(ArgCursor* cursor) {
  int32_t channel = 0;
  cursor = VMgetArgs(cursor, &channel);
  if (VMSeekGuard()) return cursor;
  // MusStop ignores its argument and stops the music on the channel it was recorded with, so the
  // operand needs no range check.
  MusStop(channel);
  return cursor;
}

ArgCursor* MVolRun(ArgCursor* cursor) {
  int32_t channel = -1, left = 100, right = 100, flags = 0;
  cursor = VMgetArgs(cursor, &channel, &left, &right, &flags);
  if (VMSeekGuard()) return cursor;
  // The channel is only compared with the music's own to choose a master level and never used as
  // an index, hence no check here either.
  MusSetVol(channel, left, right, flags);
  return cursor;
}

ArgCursor* MGetPosRun(ArgCursor* cursor) {
  int32_t channel = -1, reg = -1;
  cursor = VMgetArgs(cursor, &channel, &reg);
  if (VMSeekGuard() || !ChannelOk("MGetPos", channel) || !ResultReg("MGetPos", reg)) return cursor;
  int32_t pos = 0;
  // The kind comes from the music and not from the channel's effect record, which music plays do
  // not write.
  if (PositionOf(MusicKind, channel, &pos)) Reg[reg] = pos;
  return cursor;
}

ArgCursor* MGetVolRun(ArgCursor* cursor) {
  int32_t reg = -1, channel = -1, speaker = -1, from = 0, to = 0;
  cursor = VMgetArgs(cursor, &reg, &channel, &speaker, &from, &to);
  if (VMSeekGuard() || !ResultReg("MGetVol", reg)) return cursor;
  // Cleared before the channel check, so that a script with a bad channel reads 0 and not a stale
  // level.
  Reg[reg] = 0;
  if (!ChannelOk("MGetVol", channel)) return cursor;
  Reg[reg] = SndOutputLevel(channel, speaker, from, to);
  return cursor;
}

ArgCursor* SeMVolRun(ArgCursor* cursor) {
  int32_t left = 100, right = 100;
  cursor = VMgetArgs(cursor, &left, &right);
  // The three master setters also bring sounds already playing to the new level.
  if (!VMSeekGuard()) SndSeMVolSet(left, right);
  return cursor;
}

ArgCursor* VoiceMVolRun(ArgCursor* cursor) {
  int32_t left = 100, right = 100;
  cursor = VMgetArgs(cursor, &left, &right);
  if (!VMSeekGuard()) SndVoiceMVolSet(left, right);
  return cursor;
}

ArgCursor* BgmMVolRun(ArgCursor* cursor) {
  int32_t left = 100, right = 100;
  cursor = VMgetArgs(cursor, &left, &right);
  if (!VMSeekGuard()) SndBgmMVolSet(left, right);
  return cursor;
}

ArgCursor* VoiceInitRun(ArgCursor* cursor) {
  char unused1[kNameSize] = {}, unused2[kNameSize] = {};
  int32_t task[4] = {};
  // The two strings are read only to get the cursor to the four integers behind them.
  cursor = VMgetArgs(cursor, VMStrArg{unused1, kNameSize}, VMStrArg{unused2, kNameSize});
  cursor = VMgetInts(cursor, task, 4);
  if (VMSeekGuard()) return cursor;
  std::memcpy(VoiceSlotTask, task, sizeof task);
  return cursor;
}

ArgCursor* VoiceChrSetRun(ArgCursor* cursor) {
  // v[0] is the character, v[1] the flag, v[2] the volume, v[3] the face word and v[4] to v[7] the
  // name-plate values. Everything is gathered in locals first, so a skipped or refused command
  // changes no record.
  int32_t v[8] = {-1, 0, 0, 0, 0, 0, 0, 0};
  char names[kVoiceChrNames][kVoiceChrNameSize] = {};
  cursor = VMgetInts(cursor, v, 8);
  for (auto& name : names) cursor = VMgetArgs(cursor, VMStrArg{name, kVoiceChrNameSize});
  if (VMSeekGuard()) return cursor;
  if (v[0] < 0 || v[0] >= kVoiceChrCount) {
    Fault("VoiceChrSet", "character outside 0-127:", v[0]);
    return cursor;
  }
  VoiceChrRecord& r = VoiceChrRec[v[0]];
  r.voiceFlag = v[1];
  r.voiceVolume = v[2];
  r.faceWord = static_cast<uint32_t>(v[3]);
  for (int i = 0; i < 4; ++i) r.values[i] = v[4 + i];
  std::memcpy(r.names, names, sizeof names);
  return cursor;
}

ArgCursor* VoiceChrGetRun(ArgCursor* cursor) {
  int32_t reg = -1, chr = -1, field = -1;
  cursor = VMgetArgs(cursor, &reg, &chr, &field);
  if (VMSeekGuard()) return cursor;
  if (chr < 0 || chr >= kVoiceChrCount) {
    Fault("VoiceChrGet", "character outside 0-127:", chr);
    return cursor;
  }
  const VoiceChrRecord& r = VoiceChrRec[chr];
  if (field >= 0 && field <= 6) {
    if (!ResultReg("VoiceChrGet", reg)) return cursor;
    // The order of this array is the field numbering scripts use, 0 to 6; moving an element
    // changes what they read.
    const int32_t values[7] = {r.voiceFlag, r.voiceVolume, static_cast<int32_t>(r.faceWord), r.values[0],
                               r.values[1], r.values[2], r.values[3]};
    Reg[reg] = values[field];
  } else if (field >= 16 && field <= 23) {
    // A name fills 32 / 4 = 8 registers in a row, four bytes each, so the whole run has to fit.
    // Field 16 is the first name and 23 the eighth; a field in neither range writes nothing.
    if (!ResultReg("VoiceChrGet", reg, kVoiceChrNameSize / 4)) return cursor;
    std::memcpy(&Reg[reg], r.names[field - 16], kVoiceChrNameSize);
  }
  return cursor;
}

ArgCursor* SysVoiceRun(ArgCursor* cursor) {
  int32_t sub = -1;
  cursor = VMgetArgs(cursor, &sub);
  // The first operand decides which operands follow, so the guard is asked inside the cases: a
  // skipped command must still read the operands of its own form.
  switch (sub) {
    case 0:
      if (!VMSeekGuard()) SysVoiceClear();
      break;
    case 1: {
      int32_t group = 0, entry = 0, weight = 0, flags = 0;
      char file[kNameSize] = {};
      cursor = VMgetArgs(cursor, &group, &entry, &weight, &flags, VMStrArg{file, kNameSize});
      if (VMSeekGuard() || group < 1 || group > 255 || entry < 1 || entry > 15) break;
      SysVoiceEntry& e = SysVoiceTable[group][entry];
      // A group and entry of 1 or more mark the slot as registered for the weighted draw.
      // lastPlayed is left alone when an entry is registered again.
      e.group = group;
      e.entry = entry;
      e.weight = weight;
      e.flags = static_cast<uint32_t>(flags);
      std::memcpy(e.file, file, sizeof e.file);
      break;
    }
    case 16: {
      int32_t channel = -1, group = 0, mode = -1, reg = -1;
      cursor = VMgetArgs(cursor, &channel, &group, &mode, &reg);
      if (VMSeekGuard() || !ChannelOk("SysVoice", channel)) break;
      int32_t played = SysVoicePlay(channel, group, mode);
      // Checked after the play on purpose of order: a script that passes -1 still hears the voice
      // and just gets no result.
      if (ResultReg("SysVoice", reg)) Reg[reg] = played;
      break;
    }
    case 17: {
      // Here the register comes first; in form 16 it comes last.
      int32_t reg = -1, channel = -1;
      cursor = VMgetArgs(cursor, &reg, &channel);
      if (VMSeekGuard() || !ChannelOk("SysVoice", channel)) break;
      int32_t playing = SndIsPlaying(channel);
      if (ResultReg("SysVoice", reg)) Reg[reg] = playing;
      break;
    }
    default: break;
  }
  return cursor;
}

void SndBindCommands() {
  CmdBindRun("SndInit", SndInitRun);
  CmdBindRun("Config", ConfigRun);
  CmdBindRun("PcmPlay", PcmPlayRun);
  CmdBindRun("PcmLoad", PcmLoadRun);
  CmdBindRun("PcmLPlay", PcmLPlayRun);
  CmdBindRun("PcmStop", PcmStopRun);
  CmdBindRun("PcmVol", PcmVolRun);
  CmdBindRun("PcmGetPos", PcmGetPosRun);
  CmdBindRun("MLoad", MLoadRun);
  CmdBindRun("MLPlay", MLPlayRun);
  CmdBindRun("MPlay", MPlayRun);
  CmdBindRun("MStop", MStopRun);
  CmdBindRun("MVol", MVolRun);
  CmdBindRun("MGetPos", MGetPosRun);
  CmdBindRun("MGetVol", MGetVolRun);
  CmdBindRun("SeMVol", SeMVolRun);
  CmdBindRun("VoiceMVol", VoiceMVolRun);
  CmdBindRun("BgmMVol", BgmMVolRun);
  CmdBindRun("VoiceInit", VoiceInitRun);
  CmdBindRun("VoiceChrSet", VoiceChrSetRun);
  CmdBindRun("VoiceChrGet", VoiceChrGetRun);
  CmdBindRun("SysVoice", SysVoiceRun);
  CmdBindRun("SndDCTCtrl", SndDCTCtrlRun);
}

void SndCommandsReset() {
  // All zero is the empty state: a system voice without weight and file is passed over by
  // SysVoicePlay.
  std::memset(VoiceChrRec, 0, sizeof VoiceChrRec);
  std::memset(VoiceSlotTask, 0, sizeof VoiceSlotTask);
  SysVoiceClear();
}
