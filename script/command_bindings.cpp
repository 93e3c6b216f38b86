// The one place that fills the command table's handler slots: each module
// that owns commands adds a call to its binding routine here.
#include "core/input_commands.h"
#include "core/system_commands.h"
#include "core/system_requests.h"
#include "graphics/character_commands.h"
#include "graphics/character_scripts.h"
#include "graphics/screen_commands.h"
#include "graphics/surface_commands.h"
#include "saves/save_slots.h"
#include "graphics/tables.h"
#include "script/command_table.h"
#include "script/compiler.h"
#include "script/conditionals.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/operators.h"
#include "script/registers.h"
#include "script/waits.h"
#include "sim/data_tables.h"
#include "sim/event_board.h"
#include "text/fonts.h"

void CmdBindAll() {
  CmpBindCommands();
  CmdBindRunAt(kOpStatementEnd, VMStatementEnd);
  OpBindCommands();
  RegBindCommands();
  InputBindCommands();
  SysReqBindCommands();
  SysCmdBindCommands();
  JumpsBindCommands();
  WaitsBindCommands();
  CondBindCommands();
  CharacterBindCommands();
  CharacterScriptBindCommands();
  ScreenBindCommands();
  SurfBindCommands();
  SaveBindCommands();
  TablesBindCommands();
  DataTablesBindCommands();
  EvtBindCommands();
  FontBindCommands();
}
