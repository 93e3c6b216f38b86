// The one place that fills the command table's handler slots: each module
// that owns commands adds a call to its binding routine here.
#include "core/input_commands.h"
#include "core/system_commands.h"
#include "core/system_requests.h"
#include "graphics/axis_maps.h"
#include "graphics/character_commands.h"
#include "graphics/character_scripts.h"
#include "graphics/palettes.h"
#include "graphics/screen_commands.h"
#include "graphics/surface_commands.h"
#include "graphics/table_generators.h"
#include "graphics/tables.h"
#include "graphics/thumbnail.h"
#include "saves/backlog.h"
#include "saves/file_table.h"
#include "saves/ime.h"
#include "saves/load.h"
#include "saves/page_state.h"
#include "saves/save_slots.h"
#include "saves/script_windows.h"
#include "saves/snapshot.h"
#include "saves/sprite_menus.h"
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
#include "sim/slg_params.h"
#include "sound/movie/movie.h"
#include "sim/autodb.h"
#include "sim/chips.h"
#include "sound/sound_commands.h"
#include "text/colour_escapes.h"
#include "text/face_escapes.h"
#include "text/fonts.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"
#include "text/msg_out.h"
#include "text/stand_escapes.h"

// CmdBindRunAt and CmdBindCompileAt overwrite a slot without looking at what it holds, so when two
// routines bind the same opcode the later call here wins. CmdTableReset empties the slots again
// and therefore belongs before this call, not after it.
void CmdBindAll() {
  CmpBindCommands();
  // Bound by opcode, since a name that stands on two records, as ";" does at 3 and 8, makes
  // CmdFind return -1 and the binding by name fail.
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
  FileTableBindCommands();
  SnapBindCommands();
  MenuBindCommands();
  LoadBindCommands();
  ImeBindCommands();
  // A command renamed in CmdTable must be renamed in its binding routine too: PageBindCommands
  // looks up "IPageStart" by name, and for a name it cannot find CmdBindRun returns 0 and leaves
  // the record's run slot as it was.
  PageBindCommands();
  BacklogBindCommands();
  ThumbBindCommands();
  TablesBindCommands();
  AxisMapsBindCommands();
  PalBindCommands();
  TableGeneratorsBindCommands();
  DataTablesBindCommands();
  EvtBindCommands();
  FontBindCommands();
  MsgWinBindCommands();
  MsgOutBindCommands();
  LayoutEscapesBindCommands();
  ColourEscapesBindCommands();
  FaceEscapesBindCommands();
  StandEscapesBindCommands();
  SndBindCommands();
  SLGPrmBindCommands();
  MovieBindCommands();
  ChipBindCommands();
  AutoDBBindCommands();
  GuiBindCommands();
}
