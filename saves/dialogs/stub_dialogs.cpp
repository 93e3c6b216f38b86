// Stands in for the dialogs until they land: none can be shown yet.
#include "saves/dialogs/dialogs.h"

int32_t CfgDlgInit() { return 0; }
int32_t SaveDlgInit() { return 0; }
int32_t CfgDlgOpen(int32_t, int32_t) { return 0; }
int32_t SaveDlgOpen(int32_t, int32_t) { return 0; }
// Differs from the other entries, which answer 0: this one gives -1.
int32_t NameDlgOpen(int32_t, int32_t) { return -1; }
// The Get functions leave the block untouched, so a caller sees the words it put there itself,
// along with the 0 a completed read returns.
int32_t CfgGenGet(int32_t, int32_t*) { return 0; }
int32_t CfgMsgGet(int32_t, int32_t*) { return 0; }
int32_t CfgSndGet(int32_t, int32_t*) { return 0; }
int32_t CfgEtcGet(int32_t, int32_t*) { return 0; }
int32_t CfgGenApply(int32_t, const int32_t*) { return 0; }
int32_t CfgMsgApply(int32_t, const int32_t*) { return 0; }
int32_t CfgSndApply(int32_t, const int32_t*) { return 0; }
int32_t CfgEtcApply(int32_t, const int32_t*) { return 0; }
