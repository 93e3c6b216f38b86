// The global save data that outlives a game: page-read bits, global flags and values.
#pragma once

int IGblFlgTest(int flag);  // 1 when the global flag is set (flag 11: use the Windows cursor)
void IGblFlgOn(int flag);
void IGblFlgOff(int flag);
