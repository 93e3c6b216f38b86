// The script commands that reach out of the game: program launch, the
// message box, the window's system menu, the configuration switches, the
// dialogs, and the application information strings and numbers.
#pragma once

#include <cstdint>

#include "script/command_table.h"

namespace platform { class Window; }

// Application information by kind code: strings of up to 255 bytes, numbers.
constexpr int kAppInfoTextSize = 256;
void AppInfoSetDefaults();                 // the start-up defaults (title "QEX", version 1.00, ...)
const char* AppInfoString(int32_t kind);   // "" for a kind that names no string
int32_t AppInfoNumber(int32_t kind);       // 0 for a kind that names no number
int32_t AppInfoIsString(int32_t kind);     // 1 string kind, 0 number kind, -1 names nothing

// The records of the settings sheet's four pages, filled by the scripts.
constexpr int kCfgPages = 4;
constexpr int kCfgItems = 16;
struct CfgPageRec {
  int32_t numbers[kCfgItems];
  char strings[kCfgItems][kAppInfoTextSize];
  int32_t defaults[kCfgItems];
};
extern CfgPageRec CfgPageData[kCfgPages];

extern int32_t MVolTable[101];     // attenuation in 1/100 dB by percent
extern int32_t SkipDrawInterval;   // skip mode ends the frame's logic only every n-th page

// The master level a percentage gives: (MVolTable[p] + 10000) / 100.
int32_t CfgMasterLevel(int32_t percent);
// The font state word from the faces found per family and size (-1 none),
// the fallback entry that supplied each (-1 the family's own list) and the
// families' fallback lists.
uint32_t CfgFontStateWord(const int32_t face[3][32], const int32_t fallbackPos[3][32],
                          const int32_t fallbackList[3][16], int32_t fontInUse);

// Launch routines; the show value goes to the started program.
void ShellExecCmd(platform::Window* owner, const char* commandLine, int32_t show);
void ShellExecRun(platform::Window* owner, const char* program, const char* parameters, int32_t show);
void ShellExecUrl(platform::Window* owner, const char* address, const char* parameters, int32_t show);
void ShellExecStart(platform::Window* owner, const char* program, const char* parameters, int32_t show);
int32_t ShellExecProc(platform::Window* owner, const char* program, const char* parameters, int32_t show);
// Reads a text value of the system's settings by its registry path; 1 when read.
int32_t RegReadTextA(uint32_t* type, char* data, uint32_t* size, const char* path);

ArgCursor* ShellExecRunCmd(ArgCursor* cursor);
ArgCursor* MsgBoxRun(ArgCursor* cursor);
ArgCursor* WinMenuRun(ArgCursor* cursor);
ArgCursor* CfgCtrlRun(ArgCursor* cursor);
ArgCursor* DlgCtrlRun(ArgCursor* cursor);
ArgCursor* GetAppInfoRun(ArgCursor* cursor);
ArgCursor* SetAppInfoRun(ArgCursor* cursor);
void SysCmdBindCommands();

void SysCmdReset();  // information defaults, pages, snapshot and interval (tests)
