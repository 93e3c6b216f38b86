// The settings sheet, the save/load list and the name-entry dialog.
#pragma once

#include <cstdint>

int32_t CfgDlgInit();                          // prepares the settings sheet; 0
int32_t SaveDlgInit();                         // prepares the save/load and name dialogs; 0
int32_t CfgDlgOpen(int32_t pageMask, int32_t startPage);  // the sheet's result
int32_t SaveDlgOpen(int32_t flags, int32_t mode);         // slot + 1 to load, else 0
int32_t NameDlgOpen(int32_t a, int32_t b);                // negative on failure

// One page's settings as a 16-word block, read and applied.
int32_t CfgGenGet(int32_t unused, int32_t* block);
int32_t CfgMsgGet(int32_t unused, int32_t* block);
int32_t CfgSndGet(int32_t unused, int32_t* block);
int32_t CfgEtcGet(int32_t unused, int32_t* block);
int32_t CfgGenApply(int32_t unused, const int32_t* block);
int32_t CfgMsgApply(int32_t unused, const int32_t* block);
int32_t CfgSndApply(int32_t unused, const int32_t* block);
int32_t CfgEtcApply(int32_t unused, const int32_t* block);
