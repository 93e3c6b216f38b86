// System requests and the scripts' hook windows: a queue of request words
// that the close box and the scripts post, and sixteen groups of a window
// picture with up to seven buttons that the engine shows, hit-tests and
// answers with request words of their own.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kSysHookGroups = 16;
constexpr int kSysHookItems = 16;
constexpr int kSysHookWords = 32;
constexpr int kSysReqMax = 16;
constexpr int kSysHookButtonsMax = 7;

// Header (item 0) words.
constexpr int kHookFlags = 0;
constexpr int kHookButtonCount = 1;
constexpr int kHookDefaultButton = 2;
constexpr int kHookOpenVoice = 3;
constexpr int kHookCancelRequest = 4;
constexpr int kHookCancelVoice = 5;
constexpr int kHookButtonRequest = 6;  // + 2j; the voice code follows at + 2j + 1
constexpr int kHookSavedHide = 30;
constexpr int kHookLastRequest = 31;

// Header flag bits.
constexpr uint32_t kHookHoverBits = 0xFF;
constexpr uint32_t kHookSavedOverlay = 1u << 9;
constexpr uint32_t kHookSavedForceShow = 1u << 11;
constexpr uint32_t kHookAtPointer = 1u << 12;
constexpr uint32_t kHookWarpToDefault = 1u << 13;
constexpr uint32_t kHookOnPressed = 1u << 16;
constexpr uint32_t kHookSoundOk = 1u << 20;
constexpr uint32_t kHookSoundCancel = 1u << 21;
constexpr uint32_t kHookSoundMove = 1u << 22;
constexpr uint32_t kHookStopQueue = 1u << 24;
constexpr uint32_t kHookHoldScripts = 1u << 25;
constexpr uint32_t kHookNoHoverAbove = 1u << 26;
constexpr uint32_t kHookHideAbove = 1u << 27;
constexpr uint32_t kHookOpen = 1u << 30;
constexpr uint32_t kHookActive = 1u << 31;

// Sprite item words (window picture, button normal and hover items).
constexpr int kSpriteSurface = 0;
constexpr int kSpriteEffect = 1;
constexpr int kSpriteChr = 2;
constexpr int kSpriteSrcX = 3;  // x, y, width, height at 3-6
constexpr int kSpriteOriginX = 7;
constexpr int kSpriteOriginY = 8;
constexpr int kSpriteX = 9;
constexpr int kSpriteY = 10;
constexpr int kSpriteZ = 11;
constexpr int kSpritePriority = 12;

// Request kinds.
constexpr int32_t kSysReqClose = 0;
constexpr int32_t kSysReqOpen = 1;
constexpr int32_t kSysReqCloseFrom = 240;
constexpr int32_t kSysReqExitVoice = 241;
constexpr int32_t kSysReqThumbJump = 242;
constexpr int32_t kSysReqQuit = 255;

extern int32_t SysHookTable[kSysHookGroups][kSysHookItems][kSysHookWords];

struct SysReqQueueRec {
  int32_t words[kSysReqMax];
  int32_t count;  // 0-16
};
extern SysReqQueueRec SysReqQueue;

// The table and queue operations of the scripts (ops 0, 1, 2, 16-21); data
// points at 32 words (op 1), a word index (op 2) or a request word (19, 20).
int32_t SysHookCtrl(int32_t op, int32_t group, int32_t item, int32_t* data);
// 1 when group g answers with a request word of its own (cancel or a
// button); a group the scripts never prepared holds none.
int32_t SysHookHasRequest(int32_t group);
// Works the queue, then runs the open windows; bit 0 of the result holds the
// script machine for this logic frame.
int32_t SysReqRun();
// Where a voice code plays: its group and entry for SysVoicePlay; 0 when it plays nothing.
int32_t SysVoiceCodeTarget(int32_t code, int32_t setting, int32_t* group, int32_t* entry);
void SysVoiceCodePlay(int32_t code);  // on channel 7

ArgCursor* ExCmdCtrlRun(ArgCursor* cursor);
ArgCursor* GameEndRun(ArgCursor* cursor);
void SysReqBindCommands();

void SysReqReset();  // table and queue to zero (tests)
