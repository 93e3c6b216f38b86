// Stands in for the save loader until it lands: drops the posted request.
#include "saves/load.h"

#include "script/tasks.h"

void ILoadExec() { VMPendingWord &= ~kPendingLoad; }
