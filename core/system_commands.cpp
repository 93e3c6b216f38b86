/*
 * Carries out the scripts' system commands: launching programs, message boxes, the system menu,
 * settings pages, settings dialogs and application information. The handlers at the end read
 * arguments off the cursor and hand the work to the helpers above them, and results go back to the
 * script through Reg or the register bytes. Launches share one path: a name is resolved to a
 * native file, the parameters are split, the launcher starts it, and WaitForEnd keeps window
 * messages moving when the caller waits. Script text is Shift-JIS, so text is scanned with care
 * for double-byte characters. The volume table and the information defaults are built during
 * static initialisation, and SysCmdReset restores them.
 */
#include "core/system_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <strings.h>

#include "core/app.h"
#include "core/cursor.h"
#include "core/timer.h"
#include "core/window.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/shift_jis.h"
#include "platform/window.h"
#include "saves/dialogs/dialogs.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "sound/sound.h"
#include "text/fonts.h"
#include "text/message_window.h"

// Written by CfgCtrl 1, 2 and 3 and read back by 0x11, 0x12 and 0x13; this code stores the values
// without interpreting them.
CfgPageRec CfgPageData[kCfgPages];
// Levels from -10000 to 0 by percentage; CfgMasterLevel turns them into 0 to 100.
int32_t MVolTable[101];
int32_t SkipDrawInterval = 0;

namespace {

bool IsLead(uint8_t c) { return platform::IsSjisLeadByte(c); }
bool RegValid(int32_t r) { return r >= 0 && r < kRegCount; }

// ---- Application information ----

struct AppInfoEntry {
  int32_t kind;
  // Fixes which of the two value fields the kind uses; the lookups and SetAppInfoRun go by it.
  bool isString;
  char text[kAppInfoTextSize];
  int32_t number;
};

// The set of kinds is fixed: scripts can change a value but cannot add a kind.
AppInfoEntry AppInfoTable[] = {
    {0, true, "", 0},      {0x100, true, "", 0},  {0x101, true, "", 0},  {0x102, false, "", 0},
    {0x103, false, "", 0}, {0x200, true, "", 0},  {0x201, true, "", 0},  {0x202, false, "", 0},
    {0x203, false, "", 0}, {0x300, true, "", 0},  {0x301, true, "", 0},  {0x302, false, "", 0},
    {0x303, false, "", 0}, {0x400, true, "", 0},  {0x401, true, "", 0},  {0x402, false, "", 0},
    {0x403, false, "", 0}, {0x500, true, "", 0},  {0x501, true, "", 0},  {0x600, true, "", 0},
    {0x601, true, "", 0},  {0x700, true, "", 0},  {0x1000, true, "", 0}, {0x1100, true, "", 0},
    {0x1200, true, "", 0}, {0x1300, true, "", 0}, {0x1400, true, "", 0},
};

AppInfoEntry* AppInfoFind(int32_t kind) {
  for (AppInfoEntry& e : AppInfoTable)
    if (e.kind == kind) return &e;
  return nullptr;
}

// Copies text into a 256-byte field, at most 255 bytes, never ending on the
// first byte of a double-byte character.
void CopyText(char* dst, const char* src) {
  size_t n = 0;
  while (src[n] && n < kAppInfoTextSize - 1) {
    if (IsLead(static_cast<uint8_t>(src[n]))) {
      // With 254 bytes taken, a two-byte character would end at 256, past the limit of 255, so it
      // is left out whole. A lead byte at the very end of the text is dropped.
      if (!src[n + 1] || n + 2 > kAppInfoTextSize - 1) break;
      n += 2;
    } else {
      ++n;
    }
  }
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// An unknown kind is ignored. The type of the entry is not checked here; SetAppInfoRun does that
// before it calls.
void SetString(int32_t kind, const char* text) {
  if (AppInfoEntry* e = AppInfoFind(kind)) CopyText(e->text, text);
}
void SetNumber(int32_t kind, int32_t value) {
  if (AppInfoEntry* e = AppInfoFind(kind)) e->number = value;
}

void BuildVolumeTable() {
  // The logarithm of 0 is minus infinity, so silence gets its own value.
  MVolTable[0] = -10000;
  // Halving the percentage costs 1000: 100 gives 0, 50 gives -1000 and 1 gives -6644.
  for (int p = 1; p <= 100; ++p) MVolTable[p] = static_cast<int32_t>(std::lround(1000.0 * std::log2(p / 100.0)));
}

// ---- Launch ----

// The program folder as the system names it, without a trailing '/'.
std::string ProgramFolder() {
  std::string dir = ProgramDir.native.empty() ? platform::GetFileSystem().BaseDir() : ProgramDir.native;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// "/games/qex" gives "/games" and "/qex" gives "/". A name without a slash comes back unchanged.
std::string ParentFolder(const std::string& dir) {
  size_t cut = dir.rfind('/');
  if (cut == std::string::npos) return dir;
  return cut == 0 ? "/" : dir.substr(0, cut);
}

// Only a leading quote matters. Text after the closing quote is dropped, a missing closing quote
// keeps the rest, and null gives an empty name.
std::string StripQuotes(const char* name) {
  std::string s = name ? name : "";
  if (!s.empty() && s.front() == '"') {
    s.erase(0, 1);
    size_t end = s.find('"');
    if (end != std::string::npos) s.erase(end);
  }
  return s;
}

// Position of the last path separator, skipping the second bytes of double-byte characters.
int LastSeparator(const std::string& s) {
  int last = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    // The second byte of a Shift-JIS character can be 0x5C, the code of the backslash, so a plain
    // search would cut a name in the middle of a character.
    if (IsLead(c) && i + 1 < s.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      last = static_cast<int>(i);
    }
  }
  return last;
}

// Splits a parameter text into arguments: blanks separate them, double
// quotes group blanks into one; Shift-JIS text is converted for the program.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string cur;
  // `any` records that an argument has begun even if it is still empty, so a pair of quotes with
  // nothing between them yields an empty argument while a run of blanks yields none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (IsLead(c) && i + 1 < text.size()) {
      cur += text[i];
      cur += text[++i];
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) args.push_back(platform::Cp932ToUtf8(cur));
      cur.clear();
      any = false;
    } else {
      cur += text[i];
      any = true;
    }
  }
  // The last argument has no blank behind it to close it; an unclosed quote also ends here.
  if (any) args.push_back(platform::Cp932ToUtf8(cur));
  return args;
}

int32_t ShowValue(int32_t show) { return (show >= 0 && show <= 10) ? show : 1; }

// The working folder and the file a program name names: a folder part is
// the working folder; without one it is `defaultDir`.
struct ResolvedName {
  std::string dir;   // native working folder
  std::string path;  // native path of the file, "" when it does not exist
};

// Failure shows as an empty `path`; `dir` may be filled even then, so callers test `path`.
ResolvedName Resolve(const std::string& name, bool appendExe, bool fromParent) {
  ResolvedName r;
  std::string folder, file = name;
  int sep = LastSeparator(name);
  if (sep >= 0) {
    folder = name.substr(0, static_cast<size_t>(sep));
    file = name.substr(static_cast<size_t>(sep) + 1);
  }
  if (file.empty()) return r;
  std::string folderNative;
  if (sep >= 0) {
    // A folder that has no native path ends the search; there is no second try in the program
    // folder.
    if (folder.empty() || !platform::GetFileSystem().NativePath(folder.c_str(), &folderNative)) return r;
  } else {
    folderNative = fromParent ? ParentFolder(ProgramFolder()) : ProgramFolder();
  }
  r.dir = folderNative;
  std::vector<std::string> tries;
  // "tool" is tried as "tool.exe" and then as "tool"; a name that already has a dot is tried only
  // as it stands.
  if (appendExe && file.find('.') == std::string::npos) tries.push_back(file + ".exe");
  tries.push_back(file);  // programs here carry no extension
  for (const std::string& t : tries) {
    std::string native;
    std::string full = folderNative + "/" + t;
    if (platform::GetFileSystem().NativePath(full.c_str(), &native)) {
      r.path = native;
      break;
    }
  }
  return r;
}

// Dispatches the window's messages in 16 ms steps until the process ends.
int32_t WaitForEnd(int64_t handle) {
  platform::Launcher& launcher = platform::GetLauncher();
  int32_t code = 0;
  bool quitSeen = false;
  while (!launcher.Finished(handle, &code)) {
    platform::Msg msg;
    if (!quitSeen && platform::PeekMessage(&msg)) {
      // GetMessage returns false for the quit message and has then taken it off the queue. It is
      // posted again, and quitSeen stops further reading, or this loop would fetch and repost it
      // on every pass.
      if (platform::GetMessage(&msg)) {
        WndDispatch(msg);
      } else {
        quitSeen = true;  // left for the frame loop
        platform::PostQuitMessage(static_cast<int32_t>(msg.wParam));
      }
    }
    platform::GetClock().SleepMs(16);
  }
  return code;
}

int64_t Launch(const std::string& program, std::vector<std::string> args, const std::string& dir, int32_t show,
               bool wait) {
  platform::LaunchRequest request;
  request.program = program;
  request.args = std::move(args);
  request.working_dir = dir;
  request.show = show;
  request.wait = wait;
  return platform::GetLauncher().Start(request);
}

// A document or address handed to the desktop's opener, kept one argument
// that can never be read as an option.
int64_t OpenDocument(std::string target, const std::string& dir, int32_t show, bool wait) {
  if (target.empty()) return -1;
  // A name such as "-x" becomes "./-x", which still names the same file.
  if (target.front() == '-') target = "./" + target;
  return Launch(platform::GetLauncher().Opener(), {target}, dir, show, wait);
}

// Runs a program by name, or opens a document, as the shell's open verb does.
int32_t OpenOrRun(const char* name, const char* parameters, int32_t show, bool appendExe, bool fromParent,
                  bool waitForEnd) {
  ResolvedName r = Resolve(StripQuotes(name), appendExe, fromParent);
  // The result is -1 when nothing was started, 0 when something was started without waiting, and
  // otherwise the exit code.
  if (r.path.empty()) return -1;
  int64_t h;
  // Parameters go to programs only; a document is opened without them.
  if (platform::GetLauncher().IsProgram(r.path))
    h = Launch(r.path, SplitArguments(parameters ? parameters : ""), r.dir, show, waitForEnd);
  else
    h = OpenDocument(r.path, r.dir, show, waitForEnd);
  if (h < 0) return -1;
  return waitForEnd ? WaitForEnd(h) : 0;
}

// Stricter than OpenOrRun: a document is refused with -1, no ".exe" is added, and a bare name is
// looked up in the program folder only.
int32_t RunProcess(const char* program, const char* parameters, int32_t show, bool waitForEnd) {
  ResolvedName r = Resolve(StripQuotes(program), false, false);
  if (r.path.empty() || !platform::GetLauncher().IsProgram(r.path)) return -1;
  int64_t h = Launch(r.path, SplitArguments(parameters ? parameters : ""), r.dir, show, waitForEnd);
  if (h < 0) return -1;
  return waitForEnd ? WaitForEnd(h) : 0;
}

// Splits a command line into its program (quoted, or up to the first blank)
// and the rest after the blanks that follow it.
void SplitCommand(const std::string& line, std::string* program, std::string* rest) {
  size_t i = 0;
  program->clear();
  if (!line.empty() && line[0] == '"') {
    size_t end = line.find('"', 1);
    // Without a closing quote the whole remainder is the program and the rest is empty.
    if (end == std::string::npos) end = line.size();
    *program = line.substr(1, end - 1);
    i = end < line.size() ? end + 1 : end;
  } else {
    while (i < line.size()) {
      uint8_t c = static_cast<uint8_t>(line[i]);
      // Both bytes are taken together, so the second is never tested as a blank.
      if (IsLead(c) && i + 1 < line.size()) {
        *program += line[i];
        *program += line[i + 1];
        i += 2;
        continue;
      }
      // Blanks are the space and the codes from tab to carriage return. A quote further inside an
      // unquoted program is an ordinary character.
      if (c == ' ' || (c >= '\t' && c <= '\r')) break;
      *program += line[i++];
    }
  }
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  *rest = line.substr(i);
}

// ---- MsgBox ----

constexpr int kMsgBoxTextSize = 1024;

// Turns a backslash followed by n or N into a line break and drops any other backslash that has a
// character after it, so two backslashes give one. A single backslash at the end stays. The output
// is never longer than the input and is cut at 1023 bytes, with double-byte characters kept whole.
void UnescapeMessage(const char* in, char* out) {
  int o = 0;
  for (int i = 0; in[i] && o < kMsgBoxTextSize - 1;) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    if (IsLead(c) && in[i + 1]) {
      if (o + 2 > kMsgBoxTextSize - 1) break;
      out[o++] = in[i++];
      out[o++] = in[i++];
    } else if (c == '\\' && in[i + 1]) {
      char next = in[i + 1];
      if (next == 'n' || next == 'N') {
        out[o++] = '\n';
        i += 2;
      } else {
        ++i;  // the backslash goes; what follows is copied as it is
        // After a dropped backslash the next character may be a double-byte one; its first byte is
        // copied here and its second by the line below.
        if (IsLead(static_cast<uint8_t>(in[i])) && in[i + 1]) {
          if (o + 2 > kMsgBoxTextSize - 1) break;
          out[o++] = in[i++];
        }
        out[o++] = in[i++];
      }
    } else {
      out[o++] = in[i++];
    }
  }
  out[o] = 0;
}

// ---- System menu ----

// The window's system menu, as the system builds it (0 = separator).
constexpr uint16_t kSystemMenuIds[] = {0xF120, 0xF010, 0xF000, 0xF020, 0xF030, 0, 0xF060};
constexpr uint32_t kWmCommand = 0x111;

// ---- Settings snapshot of DlgCtrl 0x401 / 0x402 ----
int32_t CfgSnapshot[4][16];

}  // namespace

// ---- Application information ----

void AppInfoSetDefaults() {
  // Everything is cleared first, so kinds without a default below read as empty text or 0, and
  // values set by scripts do not survive.
  for (AppInfoEntry& e : AppInfoTable) {
    e.text[0] = 0;
    e.number = 0;
  }
  SetString(0, "QEX");
  SetString(0x100, "%s Ver.%d.%02d");
  SetString(0x101, "QEX");
  SetNumber(0x102, 1);
  SetNumber(0x103, 0);
  SetString(0x500, "%s");
  SetString(0x501, "(C) QEX");
  SetString(0x600, "%s");
  SetString(0x601, "");
}

// Never null: unknown and numeric kinds give an empty text. The pointer leads into the table, so a
// later change of that kind alters what it shows.
const char* AppInfoString(int32_t kind) {
  const AppInfoEntry* e = AppInfoFind(kind);
  return (e && e->isString) ? e->text : "";
}

int32_t AppInfoNumber(int32_t kind) {
  const AppInfoEntry* e = AppInfoFind(kind);
  return (e && !e->isString) ? e->number : 0;
}

// 1 for text, 0 for a number and -1 for an unknown kind, so callers can tell a missing kind from
// an empty value.
int32_t AppInfoIsString(int32_t kind) {
  const AppInfoEntry* e = AppInfoFind(kind);
  return e ? (e->isString ? 1 : 0) : -1;
}

int32_t CfgMasterLevel(int32_t p) {
  p = std::clamp(p, 0, 100);  // the table has 101 entries; the register keeps what was given
  // For 50 the table holds -1000, so the level is 9000 / 100 = 90. A percentage of 0 gives 0, 1
  // gives 33 and 100 gives 100.
  return (MVolTable[p] + 10000) / 100;
}

// Packs four bytes: one for each of the three fonts, lowest first, and the font in use on top. Say
// font 0 has its own face, font 1 uses fallback position 2 whose list entry is 5, font 2 has no
// face and font 1 is in use: the bytes are 00, 05, FF and 01, and the word is 0x01FF0500.
uint32_t CfgFontStateWord(const int32_t face[3][32], const int32_t fallbackPos[3][32],
                          const int32_t fallbackList[3][16], int32_t fontInUse) {
  uint32_t word = 0;
  for (int j = 0; j < 3; ++j) {
    uint32_t b = 0xFF;
    for (int s = 0; s < 32; ++s) {
      // The first size that has a face decides for the whole font, and the sizes after it are not
      // looked at. If none has one, the byte stays 0xFF.
      if (face[j][s] < 0) continue;
      int32_t pos = fallbackPos[j][s];
      // A negative position means that the font itself supplied the face, so its own number is
      // used. A position of 16 or more lies outside the list and gives 0xFF.
      b = pos < 0 ? static_cast<uint32_t>(j)
                  : (pos < 16 ? static_cast<uint32_t>(fallbackList[j][pos]) & 0xFF : 0xFF);
      break;
    }
    word |= b << (8 * j);
  }
  return word | (static_cast<uint32_t>(fontInUse) & 0xFF) << 24;
}

// ---- Launch routines ----

void ShellExecCmd(platform::Window* owner, const char* commandLine, int32_t show) {
  std::string program, rest;
  SplitCommand(commandLine ? commandLine : "", &program, &rest);
  if (program.empty()) return;
  ShellExecRun(owner, program.c_str(), rest.c_str(), show);
}

void ShellExecRun(platform::Window*, const char* program, const char* parameters, int32_t show) {
  // Adds ".exe" where needed, looks for a bare name in the parent of the program folder, and does
  // not wait.
  OpenOrRun(program, parameters, show, true, true, false);
}

void ShellExecStart(platform::Window*, const char* program, const char* parameters, int32_t show) {
  RunProcess(program, parameters, show, false);
}

// Waits for the program and returns its exit code, or -1 if it was not started. ShellExecStart
// takes the same route without waiting.
int32_t ShellExecProc(platform::Window*, const char* program, const char* parameters, int32_t show) {
  return RunProcess(program, parameters, show, true);
}

void ShellExecUrl(platform::Window*, const char* address, const char* parameters, int32_t show) {
  const std::string addr = address ? address : "";
  const std::string params = parameters ? parameters : "";
  std::string command;
  // Four letters are compared without regard to case, so "https" passes too. Other addresses take
  // the route without a browser.
  if (addr.size() >= 4 && strncasecmp(addr.c_str(), "http", 4) == 0) {
    char data[260] = "";
    uint32_t size = sizeof data;
    // The path ends in a separator, so the value name is empty, as RegReadTextA requires for this
    // key.
    if (RegReadTextA(nullptr, data, &size, "HKEY_CLASSES_ROOT\\http\\shell\\open\\command\\")) command = data;
  }
  if (command.empty()) {
    // No browser: the address opened as a file, or handed to the desktop as it is.
    ResolvedName r = Resolve(StripQuotes(addr.c_str()), false, true);
    int64_t h = r.path.empty() ? OpenDocument(addr, ParentFolder(ProgramFolder()), show, true)
                               : OpenDocument(r.path, r.dir, show, true);
    if (h >= 0) WaitForEnd(h);
    return;
  }
  std::string program, templ;
  SplitCommand(command, &program, &templ);
  if (program.empty()) return;
  // The template is split into arguments before the address goes in, so the
  // address stays one argument whatever quotes or blanks it holds.
  std::vector<std::string> args = SplitArguments(templ);
  // Extra parameters join before the address is placed, so a "%1" among them can receive it as
  // well.
  if (!params.empty())
    for (std::string& a : SplitArguments(params)) args.push_back(std::move(a));
  if (!addr.empty()) {
    // The split arguments are already UTF-8, so the address is converted before it is put among
    // them.
    const std::string text = platform::Cp932ToUtf8(addr);
    bool placed = false;
    for (std::string& a : args) {
      // Only the first "%1" is filled. A template of -u "%1" gives two arguments, -u and the
      // address; without a "%1" the address is added at the end.
      size_t at = a.find("%1");
      if (at == std::string::npos) continue;
      a.replace(at, 2, text);
      placed = true;
      break;
    }
    if (!placed) args.push_back(text);
  }
  // The browser program comes from the desktop's settings, not the script.
  int64_t h = Launch(program, std::move(args), ProgramFolder(), show, true);
  if (h >= 0) WaitForEnd(h);
}

// Returns 1 on success and 0 otherwise. On entry `size` holds the room in `data`; on success it
// becomes the number of bytes written, terminator included. On failure `data` and `size` are left
// as they were.
int32_t RegReadTextA(uint32_t* type, char* data, uint32_t* size, const char* path) {
  if (!data || !size || !path) return 0;
  std::string p = path;
  int first = -1;
  for (size_t i = 0; i < p.size(); ++i) {
    if (IsLead(static_cast<uint8_t>(p[i])) && i + 1 < p.size()) {
      ++i;
    } else if (p[i] == '\\') {
      first = static_cast<int>(i);
      break;
    }
  }
  std::string root = first >= 0 ? p.substr(0, static_cast<size_t>(first)) : "";
  std::string rest = p;
  if (root == "HKEY_CLASSES_ROOT" || root == "HKEY_CURRENT_USER" || root == "HKEY_LOCAL_MACHINE" ||
      root == "HKEY_USERS") {
    rest = p.substr(static_cast<size_t>(first) + 1);
  } else {
    // Without a known root in front, the whole path is taken as a key below this one.
    root = "HKEY_CURRENT_USER";
  }
  int last = LastSeparator(rest);
  // Covers both a missing separator (-1) and an empty key in front of it (0).
  if (last <= 0) return 0;  // no key part
  std::string key = rest.substr(0, static_cast<size_t>(last));
  std::string value = rest.substr(static_cast<size_t>(last) + 1);
  // The one value this system keeps: the command that opens web addresses.
  if (root != "HKEY_CLASSES_ROOT" || strcasecmp(key.c_str(), "http\\shell\\open\\command") != 0 || !value.empty())
    return 0;
  std::string command = platform::GetLauncher().BrowserCommand();
  // The terminator needs room too: 260 bytes hold a command of 259. A longer one fails and is not
  // cut.
  if (command.empty() || command.size() + 1 > *size) return 0;
  std::memcpy(data, command.c_str(), command.size() + 1);
  *size = static_cast<uint32_t>(command.size() + 1);
  if (type) *type = 1;  // text
  return 1;
}

// ---- Run handlers ----

ArgCursor* ShellExecRunCmd(ArgCursor* cursor) {
  int32_t mode = 0, show = 1;
  char file[1024] = "", parameters[1024] = "";
  cursor = VMgetArgs(cursor, &mode, VMStrArg{file, sizeof file}, VMStrArg{parameters, sizeof parameters}, &show);
  // Stays 0 for the whole launch, including the modes that wait and dispatch messages meanwhile,
  // and is set to 1 again below.
  EngineActive = 0;
  // Full screen is left before anything is started; the window is hidden while the switch is made.
  if (FullScreenFlag) {
    if (MainWnd) MainWnd->Show(false);
    WndToWindowed();
    Reg[31] = 1;
  }
  show = ShowValue(show);
  // Mode 16 takes program and parameters from the one text and ignores the second argument. Modes
  // 33 and 49 return only after the started process ends, and its exit code is dropped.
  switch (mode) {
    case 16: ShellExecCmd(MainWnd, file, show); break;
    case 32: ShellExecRun(MainWnd, file, parameters, show); break;
    case 33: ShellExecUrl(MainWnd, file, parameters, show); break;
    case 48: ShellExecStart(MainWnd, file, parameters, show); break;
    case 49: ShellExecProc(MainWnd, file, parameters, show); break;
    default: OpenOrRun(file, parameters, show, false, false, false); break;
  }
  EngineActive = 1;
  return cursor;
}

// Unpacks `style` byte by byte: the lowest picks the icon, the next the buttons, the third the
// default button. 0x010302 asks for the information icon with Yes and No, the second being the
// default.
ArgCursor* MsgBoxRun(ArgCursor* cursor) {
  int32_t style = 0, textReg = -1, resultReg = -1;
  cursor = VMgetArgs(cursor, &style, &textReg, &resultReg);
  uint32_t type = 0;
  switch (style & 0xFF) {
    case 1: case 2: type |= platform::MB_ICONINFORMATION; break;
    case 3: type |= platform::MB_ICONWARNING; break;
    default: break;
  }
  switch ((style >> 8) & 0xFF) {
    case 2: type |= platform::MB_OKCANCEL; break;
    case 3: type |= platform::MB_YESNO; break;
    case 4: type |= platform::MB_YESNOCANCEL; break;
    default: type |= platform::MB_OK; break;
  }
  switch ((style >> 16) & 0xFF) {
    case 1: type |= 0x100; break;  // the second button is the default
    case 2: type |= 0x200; break;  // the third
    default: break;
  }
  char raw[kMsgBoxTextSize] = "", text[kMsgBoxTextSize];
  // An invalid text register shows an empty box instead of reading outside the registers.
  if (RegValid(textReg)) RegStrRead(textReg, raw, sizeof raw);
  UnescapeMessage(raw, text);
  int32_t answer = SysMessageBox(MainWnd, text, "QEX", type);
  int32_t result = 0;
  // The answer goes into the top byte as 1 to 4 for OK, Cancel, Yes and No; any other answer gives
  // 0.
  switch (answer) {
    case platform::IDOK: result = 0x1000000; break;
    case platform::IDCANCEL: result = 0x2000000; break;
    case platform::IDYES: result = 0x3000000; break;
    case platform::IDNO: result = 0x4000000; break;
    default: break;
  }
  if (RegValid(resultReg)) Reg[resultReg] = result;
  // The box can stay open for long, so the frame time stamp is brought up to the present.
  FrameLastMs = static_cast<int32_t>(ClockMs());
  return cursor;
}

ArgCursor* WinMenuRun(ArgCursor* cursor) {
  int32_t select = 0, p1 = -1, p2 = -1, p3 = -1, post = 1, unused[4] = {};
  cursor = VMgetArgs(cursor, &select, &p1, &p2, &p3, &post);
  // p3 and these four values have no effect; they are read so that the cursor ends behind them.
  cursor = VMgetInts(cursor, unused);
  // A negative `select` means the system menu, the only menu handled here.
  if (VMSeekGuard() || select >= 0) return cursor;
  // The system menu has no submenus: a path into one names no item.
  if (p2 >= 0) return cursor;
  const int count = static_cast<int>(sizeof kSystemMenuIds / sizeof kSystemMenuIds[0]);
  // Positions run from 0 to 6. Position 5 is the separator and picks nothing; 6 picks 0xF060.
  if (p1 < 0 || p1 >= count || kSystemMenuIds[p1] == 0) return cursor;
  // Only 0 posts the command; the starting value of `post` is 1, which does nothing.
  if (post == 0) platform::PostMessage(kWmCommand, kSystemMenuIds[p1], 0);
  return cursor;
}

namespace {

// Takes the cursor by reference because the number of arguments depends on `sub`: eight values for
// 0x12, one for the others.
void CfgEngineSetting(int32_t sub, ArgCursor*& cursor) {
  int32_t v = 0;
  if (sub == 0x12) {
    int32_t values[8] = {};
    cursor = VMgetInts(cursor, values);
    if (VMSeekGuard()) return;
    // MsgCfgIO is given register numbers, not values, so registers 15 to 22 must be filled before
    // the call.
    for (int i = 0; i < 8; ++i) Reg[15 + i] = values[i];
    MsgCfgIO(1, 15, 16, 17, 18, 19, 20, 21, 22);
    return;
  }
  cursor = VMgetArgs(cursor, &v);
  if (VMSeekGuard()) return;
  switch (sub) {
    case 0:
      // The switch routines keep FullScreenFlag in step with the display.
      if (v == 0 && FullScreenFlag) WndToWindowed();
      else if (v == 1 && !FullScreenFlag) WndToFullScreen();
      break;
    case 1:
      // 1 gives 4, 3 gives 16, and 0, -1 and 255 give 1; other values, 2 among them, give 8.
      CatchUpMax = (v == 1) ? 4 : (v == 3) ? 16 : (v == 0 || v == -1 || v == 255) ? 1 : 8;
      break;
    case 2: {
      Reg[4] = v;
      char name[kCurNameSize];
      // Works on a copy with a forced terminator, so CurLoad is not handed the CurName buffer
      // itself.
      std::memcpy(name, CurName, sizeof name);
      name[sizeof name - 1] = 0;
      CurLoad(name);
      break;
    }
    case 0x10: MsgFontSetting = v; break;
    // The setting is inverted: 0 turns TextPlainSetting on and any other value turns it off.
    case 0x11: TextPlainSetting = v == 0 ? 1 : 0; break;
    // The register keeps the value as given, while the sound side gets the 0 to 100 level for both
    // of its arguments.
    case 0x20: Reg[1] = v; SndBgmMVolSet(CfgMasterLevel(v), CfgMasterLevel(v)); break;
    case 0x21: Reg[2] = v; SndSeMVolSet(CfgMasterLevel(v), CfgMasterLevel(v)); break;
    case 0x22: Reg[3] = v; SndVoiceMVolSet(CfgMasterLevel(v), CfgMasterLevel(v)); break;
    case 0x40: SkipDrawInterval = v; break;
    default: break;
  }
}

}  // namespace

ArgCursor* CfgCtrlRun(ArgCursor* cursor) {
  int32_t op = 0;
  cursor = VMgetArgs(cursor, &op);
  switch (op) {
    case 1:
    case 3: {
      int32_t k = -1, values[kCfgItems] = {};
      cursor = VMgetArgs(cursor, &k);
      cursor = VMgetInts(cursor, values);
      // The page is checked only after all values are read, so a bad page number still leaves the
      // cursor behind the arguments.
      if (VMSeekGuard() || k < 0 || k >= kCfgPages) return cursor;
      std::memcpy(op == 1 ? CfgPageData[k].numbers : CfgPageData[k].defaults, values, sizeof values);
      return cursor;
    }
    case 2: {
      int32_t k = -1;
      // Static, so the large buffer stays off the stack. It outlives the call, which is why each
      // text is emptied before it is read.
      static char texts[kCfgItems][kAppInfoTextSize * 4];
      cursor = VMgetArgs(cursor, &k);
      for (auto& t : texts) {
        t[0] = 0;
        cursor = VMgetArgs(cursor, VMStrArg{t, sizeof t});
      }
      if (VMSeekGuard() || k < 0 || k >= kCfgPages) return cursor;
      // CopyText cuts each text to the 255 bytes that a page entry holds.
      for (int i = 0; i < kCfgItems; ++i) CopyText(CfgPageData[k].strings[i], texts[i]);
      return cursor;
    }
    case 0x11:
    case 0x12:
    case 0x13: {
      int32_t r = -1, k = -1, i = -1;
      cursor = VMgetArgs(cursor, &r, &k, &i);
      if (VMSeekGuard() || !RegValid(r) || k < 0 || k >= kCfgPages || i < 0 || i >= kCfgItems) return cursor;
      if (op == 0x11) Reg[r] = CfgPageData[k].numbers[i];
      if (op == 0x13) Reg[r] = CfgPageData[k].defaults[i];
      // The count is in registers of four bytes, so the text field takes up a quarter as many
      // registers as it has bytes.
      if (op == 0x12) RegStrStore(r, kAppInfoTextSize / 4, CfgPageData[k].strings[i], kAppInfoTextSize);
      return cursor;
    }
    case 0xFE00: {
      int32_t r = -1, code = 0;
      cursor = VMgetArgs(cursor, &r, &code);
      if (VMSeekGuard() || !RegValid(r) || code != 0x10) return cursor;
      static_assert(kFontListLen == 16 && kFontSizes == 32, "the state word reads these tables whole");
      int32_t list[3][16];
      // The fallback lists sit in separate FontFamily records, while CfgFontStateWord wants them
      // as one table.
      for (int j = 0; j < 3; ++j) std::copy(std::begin(FontFamily[j].fallback), std::end(FontFamily[j].fallback), list[j]);
      Reg[r] = static_cast<int32_t>(CfgFontStateWord(FontChosenFace, FontFallbackPos, list, MsgFontInUse));
      return cursor;
    }
    case 0xFF00: {
      int32_t sub = -1;
      cursor = VMgetArgs(cursor, &sub);
      CfgEngineSetting(sub, cursor);
      return cursor;
    }
    default:
      VMSeekGuard();
      return cursor;
  }
}

ArgCursor* DlgCtrlRun(ArgCursor* cursor) {
  int32_t r = -1, sub = 0, kind = 0, a = 0, b = 0, v = 0;
  cursor = VMgetArgs(cursor, &r, &sub);
  // This first switch only reads arguments and the work follows after the guard, so a skipped
  // command still consumes what belongs to its sub. Subs 0x101 to 0x103, 0x201, 0x202 and 0x3FF do
  // nothing beyond reading.
  switch (sub) {
    case 0x101: case 0x102: case 0x103: {
      int32_t unused[32];
      cursor = VMgetArgs(cursor, &a, &b);
      cursor = VMgetInts(cursor, unused);
      break;
    }
    case 0x201: case 0x202:
      cursor = VMgetArgs(cursor, &a, &b, &v);
      break;
    case 0x300: case 0x3FF:
      cursor = VMgetArgs(cursor, &kind);
      break;
    case 0x301:
      a = 255;
      b = 0;
      cursor = VMgetArgs(cursor, &kind, &a, &b);
      break;
    default:
      break;
  }
  if (VMSeekGuard()) return cursor;
  int32_t result = 0;
  if (sub == 0x300) {
    if (kind == 0) result = CfgDlgInit();
    else if (kind == 1 || kind == 2) result = SaveDlgInit();
  } else if (sub == 0x301) {
    if (kind == 0) result = CfgDlgOpen(a, b);
    else if (kind == 1) result = SaveDlgOpen(a, b);
    else if (kind == 2) result = NameDlgOpen(a, b);
  } else if (sub == 0x401) {
    // 0x401 takes a snapshot of four groups of settings and 0x402 applies it again. There is one
    // snapshot, so a second 0x401 replaces the first.
    CfgGenGet(0, CfgSnapshot[0]);
    CfgMsgGet(0, CfgSnapshot[1]);
    CfgSndGet(0, CfgSnapshot[2]);
    CfgEtcGet(0, CfgSnapshot[3]);
  } else if (sub == 0x402) {
    CfgGenApply(0, CfgSnapshot[0]);
    CfgMsgApply(0, CfgSnapshot[1]);
    CfgSndApply(0, CfgSnapshot[2]);
    CfgEtcApply(0, CfgSnapshot[3]);
  }
  // Subs without a result of their own store 0.
  if (RegValid(r)) Reg[r] = result;
  return cursor;
}

ArgCursor* GetAppInfoRun(ArgCursor* cursor) {
  int32_t r = -1, n = 0, kind = -1;
  cursor = VMgetArgs(cursor, &r, &n, &kind);
  if (VMSeekGuard() || r < 0 || r >= kRegCount || n <= 0) return cursor;
  int32_t isString = AppInfoIsString(kind);
  if (isString < 0) return cursor;
  if (!isString) {
    Reg[r] = AppInfoNumber(kind);
    return cursor;
  }
  // Asking for 10 registers from kRegCount - 3 on gives 3.
  n = std::min(n, kRegCount - r);  // never past the register file
  const char* text = AppInfoString(kind);
  const size_t room = 4 * static_cast<size_t>(n);
  size_t len = std::strlen(text);
  if (len + 1 > room) {
    len = room - 1;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    // Keeps a cut from splitting a character. With 2 registers there is room for 8 bytes, so 7
    // would be copied; if byte 6 is a lead byte and byte 5 is not, only 6 are.
    if (room >= 3 && IsLead(t[room - 2]) && !IsLead(t[room - 3])) len = room - 2;
  }
  // The text is laid over the registers as plain bytes, four to each. Bytes behind the terminator
  // keep their old content.
  uint8_t* dst = RegBytes() + 4 * r;
  std::memcpy(dst, text, len);
  dst[len] = 0;
  return cursor;
}

ArgCursor* SetAppInfoRun(ArgCursor* cursor) {
  int32_t kind = -1, r = -1;
  cursor = VMgetArgs(cursor, &kind, &r);
  if (VMSeekGuard()) return cursor;
  if (r >= 0 && r < kRegCount) {
    int32_t isString = AppInfoIsString(kind);
    if (isString == 1) {
      // Larger than a table entry; SetString cuts the text to 255 bytes without splitting a
      // character.
      char text[kAppInfoTextSize * 4];
      RegStrRead(r, text, sizeof text);
      SetString(kind, text);
    } else if (isString == 0) {
      SetNumber(kind, Reg[r]);
    }
  }
  // Runs even when the register was invalid; the title is then set again from the unchanged entry.
  if (kind == 0 && MainWnd) MainWnd->SetTitle(AppInfoString(0));
  return cursor;
}

// Scripts reach the handlers by these names. "ShellExec" is bound to ShellExecRunCmd, not to the
// launch routine ShellExecRun.
void SysCmdBindCommands() {
  CmdBindRun("ShellExec", ShellExecRunCmd);
  CmdBindRun("MsgBox", MsgBoxRun);
  CmdBindRun("WinMenu", WinMenuRun);
  CmdBindRun("CfgCtrl", CfgCtrlRun);
  CmdBindRun("DlgCtrl", DlgCtrlRun);
  CmdBindRun("GetAppInfo", GetAppInfoRun);
  CmdBindRun("SetAppInfo", SetAppInfoRun);
}

// Returns the state owned here to its start values. Settings that CfgEngineSetting passed on to
// other modules or left in Reg are not touched.
void SysCmdReset() {
  AppInfoSetDefaults();
  std::memset(CfgPageData, 0, sizeof CfgPageData);
  std::memset(CfgSnapshot, 0, sizeof CfgSnapshot);
  SkipDrawInterval = 0;
  BuildVolumeTable();
}

namespace {
// The level table and the information defaults are there before anything runs.
const bool kTablesBuilt = (BuildVolumeTable(), AppInfoSetDefaults(), true);
}  // namespace
