// What the system dialogs share: their texts in the game's encoding, the
// page they are drawn over, and the full-screen handling around them.
#pragma once

#include <cstdint>
#include <string>

// The Shift-JIS form of a UTF-8 text of the dialogs (made once, kept).
const char* DlgText(const char* utf8);

// Hands the last composed page to the dialog host as the picture it draws over.
void DlgTakeBackdrop();

// Copies at most size - 1 bytes of text into out (size bytes), never
// ending in the first byte of a double-byte character; always terminated.
void DlgCopyText(char* out, int32_t size, const char* text);

// Hands the messages waiting for the main window to it, as a modal loop does
// (a display switch finishes on its posted message); a pending quit stays queued.
void DlgPumpMessages();

// After a modal dialog: the frame clock starts again from now, so the time
// the dialog was open is not caught up with a burst of logic frames.
void DlgAfterModal();
