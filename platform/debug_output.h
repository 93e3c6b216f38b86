// The debug setting: QEX_DEBUG=1 in the environment lets the engine's
// internal lines and the sound libraries' own output reach the terminal.
#pragma once

namespace platform {

bool DebugOutput();               // QEX_DEBUG set, non-empty and not "0" (read once)
void SetDebugOutputForTests(int on);  // -1 reads the environment again

}  // namespace platform
