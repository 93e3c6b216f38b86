// System requests and the scripts' hook windows.
#pragma once

#include <cstdint>

int32_t SysReqRun();  // work the request queue once per logic frame; bit 0 = skip the script machine
int32_t SysHookCtrl(int32_t op, int32_t group, int32_t item, int32_t* data);
