// Stands in for the event board's EvtCtrl until it lands: carries out only
// the calendar's part (sub-command 0 opens the schedule; 0x1f and 0x40-0x42
// are the calendar's own). The board's dispatcher replaces this file.
#include "script/command_table.h"
#include "script/interpreter.h"
#include "sim/plan.h"

namespace {

ArgCursor* EvtCtrlCalendarOnly(ArgCursor* cursor) {
  int32_t sub = -1;
  cursor = VMgetArgs(cursor, &sub);
  if (VMSeekGuard()) return cursor;
  int32_t args[5] = {-1, 0, 0, 0, 0};
  int count = PlanEvtArgCount(sub);
  if (count > 0) cursor = VMgetInts(cursor, args, count);
  if (sub == 0) PlanEvtOpen();
  else PlanEvtCtrl(sub, args, count < 0 ? 0 : count);
  return cursor;
}

}  // namespace

void PlanStandInBindCommands() { CmdBindRun("EvtCtrl", EvtCtrlCalendarOnly); }
