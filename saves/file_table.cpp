/*
 * Keeps the table of files that scripts register and an index from page numbers to places in
 * script code. Script commands fill the table, count or find entries by comparing their values
 * under a mask, and copy the results into registers. The page index is loaded from a prepared file
 * or, failing that, built by scanning the registered qvs scripts, so those must be registered
 * before IPageInit runs. IPageCodePos then turns a page number into a code position.
 */
#include "saves/file_table.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "files/byte_order.h"
#include "files/file.h"
#include "files/file_kind.h"
#include "platform/shift_jis.h"
#include "saves/page_state.h"
#include "saves/skip.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"

// A key of 0 marks a free entry. Used entries hold the script's id plus 1, so id 0 can be
// registered too.
FileTableEntry FileTable[kFileTableSize];
int32_t FileTableCount = 0;
// The three arrays share the page number as index. A script key of 0 means the page is unknown,
// whatever the other two hold.
uint32_t PageIndexScript[kPageCount];
uint32_t PageIndexOffset[kPageCount];
uint32_t PageIndexMode[kPageCount];

namespace {

constexpr int kPathMax = 260;

bool HasExtension(const char* name, const char* ext) {
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot + 1, ext) == 0;
}

// Copies at most size - 1 bytes, never splitting a double-byte character.
void CutCopy(char* out, int size, const char* in) {
  // With size 4 there is room for 3 bytes, so of two double-byte characters only the first is
  // copied. A lead byte with nothing after it ends the copy.
  int n = 0;
  while (in[n]) {
    const int len = platform::IsSjisLeadByte(in[n]) ? 2 : 1;
    if (len == 2 && !in[n + 1]) break;
    if (n + len > size - 1) break;
    n += len;
  }
  std::memcpy(out, in, size_t(n));
  out[n] = 0;
}

void ScanScript(const FileTableEntry& e) {
  char path[kPathMax];
  uint32_t info = 0;
  if (!FileMakePath(path, sizeof path, &info, e.name, "Script", 0x10100)) return;
  // Asked before loading, since afterwards the script has a slot either way. Only a script loaded
  // for this scan is freed at the end.
  const bool cached = ScrSlotFind(e.name) != 0;
  const int id = ScrLoad(e.name);
  const ScrSlot* slot = ScrSlotLoaded(id);
  if (!slot) return;
  const uint8_t* code = slot->view.code;
  const int32_t cells = slot->view.codeCount;
  auto cell = [code](int32_t i) {
    VMInsn c;
    // Each cell is 8 bytes and is copied out, so the code needs no particular alignment.
    std::memcpy(&c, code + size_t(i) * 8, 8);
    return c;
  };
  for (int32_t i = 0; i < cells; ++i) {
    const VMInsn c = cell(i);
    if (c.opcode != kOpIPageStart) continue;
    const int two = c.argCount == 2;
    // The arguments stand in the cells before the opcode. For an opcode in cell 10 with two
    // arguments, the page is in cell 8, the mode in cell 9 and the recorded offset is 8 * 8 = 64,
    // the first argument. A page found twice keeps the later place.
    const int32_t first = i - (two ? 2 : 1);
    if (first < 0) continue;
    const uint32_t page = cell(first).value;
    // Page numbers past the index do not fit it: such a page is left out.
    if (page >= uint32_t(kPageCount)) continue;
    PageIndexScript[page] = e.key;
    PageIndexOffset[page] = uint32_t(first) * 8u;
    PageIndexMode[page] = two ? cell(i - 1).value : 0;
  }
  if (!cached) ScrSlotFree(id);
}

// The n-th used entry passing the test (n counted from 0), or -1.
int32_t Matching(const int32_t* v, int32_t mask, int32_t n) { return IFileFind(uint32_t(mask), v, n); }

}  // namespace

int IPageIndexBuild() {
  char path[kPathMax];
  uint32_t info = 0, size = 0;
  uint8_t* data = nullptr;
  // The kind's rows all add an extension, and the index file has none: its
  // own place in the folder is probed as well.
  if (FileMakePath(path, sizeof path, &info, "PageInfo", "ScrBin", 0x10100) ||
      (std::strcpy(path, "ScrBin\\PageInfo"), FileExistsA(path, 1, 0)))
    data = FileReadAlloc(path, 1, 0, 0, &size, 0, 0);
  // Only a file of exactly the expected size is used; any other leads to the scan below. Its three
  // little-endian arrays start 192000 bytes apart, behind 8 bytes that are not read.
  if (data && size == kPageInfoSize) {
    for (int i = 0; i < kPageCount; ++i) {
      PageIndexScript[i] = LoadLe32(data + 8 + 4 * i);
      PageIndexOffset[i] = LoadLe32(data + 192008 + 4 * i);
      PageIndexMode[i] = LoadLe32(data + 384008 + 4 * i);
    }
    FileFree(data);
    return 1;
  }
  if (data) FileFree(data);
  // Cleared first because the scan writes only the pages it finds, and pages of an earlier index
  // would otherwise remain.
  std::memset(PageIndexScript, 0, sizeof PageIndexScript);
  std::memset(PageIndexOffset, 0, sizeof PageIndexOffset);
  std::memset(PageIndexMode, 0, sizeof PageIndexMode);
  for (const FileTableEntry& e : FileTable)
    if (e.key && HasExtension(e.name, "qvs")) ScanScript(e);
  return 1;
}

int32_t IPageCodePos(int32_t page, uint32_t* mode) {
  if (page < 0 || page >= kPageCount) return 0;
  // The mode is handed out even for a page with no script; for a number out of range it is left as
  // the caller set it.
  if (mode) *mode = PageIndexMode[page];
  return PageIndexScript[page] ? VMPosFromOffset(PageIndexOffset[page]) : 0;
}

const char* IFileName(uint32_t key) {
  // Key 0 would otherwise match the first free entry.
  if (!key) return nullptr;
  for (const FileTableEntry& e : FileTable)
    if (e.key == key) return e.name;
  return nullptr;
}

// Each byte of the mask holds one test for the eight values, from the lowest: equal, different, at
// least (signed), and sharing a set bit. Mask 0x00010002 asks for value 0 to be at least g[0] and
// value 1 to equal g[1]. All chosen tests must hold, so mask 0 accepts any entry.
int IFilePasses(const FileTableEntry& e, uint32_t mask, const int32_t* g) {
  for (int k = 0; k < 8; ++k) {
    const int32_t a = static_cast<int32_t>(e.valuesA[k]);
    if ((mask >> k & 1) && a != g[k]) return 0;
    if ((mask >> (8 + k) & 1) && a == g[k]) return 0;
    if ((mask >> (16 + k) & 1) && a < g[k]) return 0;
    if ((mask >> (24 + k) & 1) && (a & g[k]) == 0) return 0;
  }
  return 1;
}

int32_t IFileMatch(uint32_t mask, const int32_t* values) {
  int32_t n = 0;
  for (const FileTableEntry& e : FileTable)
    if (e.key && IFilePasses(e, mask, values)) ++n;
  return n;
}

int32_t IFileFind(uint32_t mask, const int32_t* values, int32_t n) {
  // The countdown comes last in the condition, so it moves only on matches. With matches at 3 and
  // 7, n = 1 returns 7.
  for (int32_t i = 0; i < kFileTableSize; ++i)
    if (FileTable[i].key && IFilePasses(FileTable[i], mask, values) && n-- == 0) return i;
  return -1;
}

// Run handlers.

namespace {

ArgCursor* IFileSet(ArgCursor* c) {
  int32_t id = 0;
  static char name[1024], strings[4][1024];
  name[0] = 0;
  c = VMgetArgs(c, &id, VMStrArg{name, sizeof name});
  // Missing operands are told apart from given ones by a preset no script can pass.
  constexpr int32_t kUnset = INT32_MIN;
  int32_t values[8];
  for (int32_t& v : values) v = kUnset;
  c = VMgetInts(c, values);
  const char kNoString[] = "\x01unset";
  for (auto& s : strings) std::memcpy(s, kNoString, sizeof kNoString);
  for (auto& s : strings) c = VMgetArgs(c, VMStrArg{s, sizeof s});
  // Takes the first free entry without looking for the same id; a full table ignores the command.
  for (FileTableEntry& e : FileTable) {
    if (e.key) continue;
    e.key = uint32_t(id) + 1;
    CutCopy(e.name, sizeof e.name, name);
    // Each operand is tested alone, so a missing one leaves the entry's present value.
    for (int k = 0; k < 8; ++k)
      if (values[k] != kUnset) e.valuesA[k] = uint32_t(values[k]);
    for (int k = 0; k < 4; ++k)
      if (std::strcmp(strings[k], kNoString) != 0) CutCopy(e.strings[k], sizeof e.strings[k], strings[k]);
    ++FileTableCount;
    break;
  }
  return c;
}

ArgCursor* IFileSet2(ArgCursor* c) {
  int32_t id = 0;
  constexpr int32_t kUnset = INT32_MIN;
  int32_t values[8];
  for (int32_t& v : values) v = kUnset;
  c = VMgetArgs(c, &id);
  c = VMgetInts(c, values);
  for (FileTableEntry& e : FileTable) {
    // The test for a used entry matters for id -1, whose key would be 0 and match a free one.
    if (!e.key || e.key != uint32_t(id) + 1) continue;
    for (int k = 0; k < 8 && values[k] != kUnset; ++k) e.valuesB[k] = uint32_t(values[k]);
    break;
  }
  return c;
}

ArgCursor* IFileNum(ArgCursor* c) {
  int32_t reg = -1, mask = 0, v[8] = {};
  c = VMgetArgs(c, &reg, &mask);
  c = VMgetInts(c, v);
  // The operands are read before the guard, so the returned cursor is past them even when nothing
  // is done.
  if (VMSeekGuard()) return c;
  if (reg >= 0 && reg < kRegCount) Reg[reg] = IFileMatch(uint32_t(mask), v);
  return c;
}

void CopyValues(int32_t reg, const uint32_t* values) {
  // Stops at the end of the register file, so fewer than eight values may be copied.
  for (int k = 0; k < 8 && int64_t(reg) + k < kRegCount; ++k) Reg[reg + k] = int32_t(values[k]);
}

ArgCursor* FileValues(ArgCursor* c, bool setB) {
  int32_t reg = -1, n = 0, mask = 0, v[8] = {};
  c = VMgetArgs(c, &reg, &n, &mask);
  c = VMgetInts(c, v);
  if (VMSeekGuard()) return c;
  if (reg < 0 || reg >= kRegCount) return c;
  const int32_t i = Matching(v, mask, n);
  if (i >= 0) CopyValues(reg, setB ? FileTable[i].valuesB : FileTable[i].valuesA);
  return c;
}
ArgCursor* IFileVal(ArgCursor* c) { return FileValues(c, false); }
ArgCursor* IFileVal2(ArgCursor* c) { return FileValues(c, true); }

ArgCursor* IFileStr(ArgCursor* c) {
  int32_t reg = -1, n = 0, index = -1, mask = 0, v[8] = {};
  c = VMgetArgs(c, &reg, &n, &index, &mask);
  c = VMgetInts(c, v);
  if (VMSeekGuard()) return c;
  if (index < 0 || index > 3 || reg < 0 || reg >= kRegCount) return c;
  const int32_t i = Matching(v, mask, n);
  if (i < 0) return c;
  const char* s = FileTable[i].strings[index];
  const size_t len = strnlen(s, sizeof FileTable[i].strings[index] - 1);
  // Text is packed four bytes to a register, and (len + 4) / 4 counts the terminator: 3 bytes need
  // one register, 4 bytes need two.
  if (int64_t(reg) + int64_t((len + 4) / 4) >= kRegCount) return c;
  char* out = reinterpret_cast<char*>(&Reg[reg]);
  std::memcpy(out, s, len);
  out[len] = 0;
  return c;
}

ArgCursor* IFileReset(ArgCursor* c) {
  int32_t id = -1;
  c = VMgetArgs(c, &id);
  if (VMSeekGuard()) return c;
  for (FileTableEntry& e : FileTable) {
    // Id -1 frees every used entry; any other id frees all entries registered under it.
    if (!e.key || (id != -1 && e.key != uint32_t(id) + 1)) continue;
    e.key = 0;
    e.name[0] = 0;
    --FileTableCount;
  }
  return c;
}

ArgCursor* IPageInit(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  IPageIndexBuild();
  return c;
}

// The page state back to a fresh page's.
ArgCursor* IPageReset(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  TextDrawOffset[1][0] = TextDrawOffset[1][1] = 0;
  LastVoice.valid = 0;
  NamePlatePageStart();
  PageReadState = 0;
  PageReadPrev = 1;
  ISkipApply(0x0C000C00, 2);
  return c;
}

}  // namespace

void FileTableBindCommands() {
  CmdBindRun("IFileSet", IFileSet);
  CmdBindRun("IFileSet2", IFileSet2);
  CmdBindRun("IFileNum", IFileNum);
  CmdBindRun("IFileVal", IFileVal);
  CmdBindRun("IFileVal2", IFileVal2);
  CmdBindRun("IFileStr", IFileStr);
  CmdBindRun("IFileReset", IFileReset);
  CmdBindRun("IPageInit", IPageInit);
  CmdBindRun("IPageReset", IPageReset);
}

void FileTableReset() {
  // Zeroed keys make every entry free, and unlike IFileReset this also wipes the values and
  // strings.
  std::memset(FileTable, 0, sizeof FileTable);
  FileTableCount = 0;
  std::memset(PageIndexScript, 0, sizeof PageIndexScript);
  std::memset(PageIndexOffset, 0, sizeof PageIndexOffset);
  std::memset(PageIndexMode, 0, sizeof PageIndexMode);
}
