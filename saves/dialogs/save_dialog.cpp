// The save/load list, its comment dialog and the name-entry dialog.
#include "saves/dialogs/dialogs.h"

int32_t SaveDlgInit() { return 0; }
int32_t SaveDlgOpen(int32_t, int32_t) { return 0; }
int32_t NameDlgOpen(int32_t, int32_t) { return -1; }
