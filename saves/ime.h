// IME text entry of the script windows.
#pragma once

#include <cstdint>

namespace platform { class Window; }

extern int32_t ImeTextEntry;  // nonzero while a text-entry control is active
extern int32_t ImeRequestWords[2];  // what the scripts asked of the IME
extern int32_t ImeTextLimit;  // longest text entered

int32_t ImeAttach(platform::Window* window);
int32_t ImeDetach();
int32_t ImeSync();
// 1 when it handled the message (*result goes back), 0 to pass it on.
int32_t ImeWndProc(platform::Window** window, uint32_t* message, uint64_t* wParam, int64_t* lParam,
                   int64_t* result);
