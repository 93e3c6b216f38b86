// The process entry: single-instance start, the start-up order, the frame
// loop and the exit code with its clean-up steps.
#pragma once

#include <cstdint>

// Exit codes; some carry clean-up bits (0x800, 0x2000, 0x4000).
constexpr int32_t kExitSecondInstance = 1;
constexpr int32_t kExitComFailed = 0x8010;
constexpr int32_t kExitSysInfoFailed = 0xC011;
constexpr int32_t kExitWindowFailed = 0xE812;
constexpr int32_t kExitStartupFailed = 0xE813;
// kExitNormal (0x6820) is in core/app.h.

// The archives mounted at start-up, in mounting order (the first that holds a name wins).
extern const char* const kStartupArchives[14];

int32_t WinMain(void* instance, void* previous, const char* commandLine, int32_t showCommand);
int32_t ExitStatus(int32_t exitCode);  // the 8-bit process status: 0 for the normal end, else the low byte
