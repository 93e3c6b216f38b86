#include "script/script_report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/file.h"
#include "files/file_kind.h"
#include "platform/message_box.h"
#include "script/emitter.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

int32_t ScrCompileErrorTotal = 0;
int32_t VMFaultTotal = 0;

namespace {

std::string CompileFile;
std::string Subject;

// The system's text in one line: the prefix and the quoted source line go,
// and so does the full stop.
std::string OneLine(const char* systemText) {
  std::string text = systemText ? systemText : "";
  const std::string prefix = "Script Compile Error:";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Script names are Shift-JIS; the terminal reads UTF-8.
std::string ForTerminal(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

// A script's name as a game maker finds it in the Script folder.
std::string ScriptFileName(const char* name) {
  std::string n = name ? name : "";
  if (n.empty()) return "<script>";
  if (n.find('.') == std::string::npos) n += ".qvs";
  return n;
}

void Print(const std::string& file, int32_t line, const std::string& message, const std::string& name) {
  std::string text = ForTerminal(file);
  if (line > 0) text += ":" + std::to_string(line);
  text += ": " + message;
  if (!name.empty()) text += ": " + ForTerminal(name);
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The line of a source offset of a loaded script: its source when the slot
// holds it, else the source file read for the purpose; 0 when there is none.
int32_t LineOfLoaded(const ScrSlot* s, uint32_t offset) {
  if (s->source) return ScrLineOfOffset(s->source, s->sourceLength, offset);
  char path[kFileNameMax];
  uint32_t info = 0;
  if (!FileMakePath(path, kFileNameMax, &info, s->loadedName, "Script", 0x10100)) return 0;
  uint32_t size = 0;
  uint8_t* data = FileReadAlloc(path, 1, 0, 0, &size, 0, 0);
  if (!data) return 0;
  int32_t line = ScrLineOfOffset(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), offset);
  FileFree(data);
  return line;
}

}  // namespace

void ScrReportSetFile(const char* name) { CompileFile = name ? ScriptFileName(name) : std::string(); }

void ScrReportSetSubject(const char* bytes, int32_t length) {
  Subject = (bytes && length > 0) ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

int32_t ScrLineOfOffset(const char* text, int32_t length, uint32_t offset) {
  if (!text) return 0;
  int32_t line = 1;
  for (int32_t i = 0; i < length && static_cast<uint32_t>(i) < offset; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

void ScrReportCompileErrorAt(int32_t line, const char* message) {
  ++ScrCompileErrorTotal;
  Print(CompileFile.empty() ? "<script>" : CompileFile, line, message ? message : "", Subject);
  Subject.clear();
}

void ScrReportCompileError(const char* systemText) {
  const ScrCompilerObject& c = ScrCompiler;
  int32_t line = 0;
  if (c.source && c.lineStart && c.lineStart >= c.source)
    line = ScrLineOfOffset(c.source, static_cast<int32_t>(c.lineStart - c.source), static_cast<uint32_t>(c.lineStart - c.source));
  ScrReportCompileErrorAt(line, OneLine(systemText).c_str());
}

void VMReportFault(const char* systemText, const char* name) {
  ++VMFaultTotal;
  const ScrSlot* s = ScrSlotLoaded(CurScriptId);
  std::string file = "<script>";
  int32_t line = 0;
  if (s) {
    file = ScriptFileName(s->loadedName[0] ? s->loadedName : s->fileName);
    // The running statement's command cell carries its line's source offset.
    const int32_t cells = s->view.codeCount;
    for (VMPos pos = VMJumpPc; pos >= 1 && pos <= cells; ++pos) {
      const VMInsn cell = ScrCell(s, pos);
      if (VMIsOperand(cell.opcode)) continue;
      if (cell.reloc == kRelocSource) line = LineOfLoaded(s, cell.value);
      break;
    }
  }
  Print(file, line, OneLine(systemText), name ? name : "");
}

void ScrReportReset() {
  ScrCompileErrorTotal = 0;
  VMFaultTotal = 0;
  CompileFile.clear();
  Subject.clear();
}
