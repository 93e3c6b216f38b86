// Stands in for the system requests until they land: no hook window is open.
#include "core/sysreq.h"

int32_t SysReqRun() { return 0; }
int32_t SysHookCtrl(int32_t, int32_t, int32_t, int32_t*) { return 0; }
