// The global save data that outlives a game: page-read bits, global flags and values.
#pragma once

int IGblFlgTest(int flag);  // 1 when the global flag is set (flag 11: use the Windows cursor)
void IGblFlgOn(int flag);
void IGblFlgOff(int flag);
int IGblRead();                        // reads the global file over the values; 1 on success
int IGblValRead(int n);                // global value n (11, 12: window position + 0x10000; 27, 31, 32: settings)
void IGblValWrite(int n, int value);
void IGblReset();                      // every flag and value to 0 (tests)
