#include "script/script_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/interpreter.h"
#include "script/lexer.h"
#include "tests/script/vm_fixture.h"

namespace {

using namespace qvxtest;

class ScriptCache : public VMFixture {};

TEST_F(ScriptCache, LoadsAHandWrittenFileWithItsLabels) {
  QvxWriter w;
  w.Add({Int(1), End()});
  w.Label("Main");
  w.Add({RegRef(5), Int(7), Cmd(kOpAssign, 1), End()});
  w.Label("twice");
  w.Add(End());
  w.Label("TWICE");  // the later label of a name wins
  w.Add({w.Str("text"), Cmd(kOpMsgOut, 1), End()});
  WriteQvx("story", w.Bytes());

  int id = ScrLoad("story.qvs");
  ASSERT_LT(id, 0);
  ScrSlot* s = ScrSlotLoaded(id);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->fileName, "story");
  EXPECT_STREQ(s->loadedName, "story.qvs");
  ASSERT_EQ(s->view.codeCount, 10);
  EXPECT_EQ(ScrCell(s, 5).opcode, kOpAssign);
  EXPECT_EQ(ScrCell(s, 5).argCount, 1);

  const struct {
    const char* label;
    VMPos pos;
  } cases[] = {
      {"Main", 3}, {"MAIN", 3}, {"main.x", 3}, {"twice", 8}, {"Twice", 8}, {nullptr, 3}, {"none", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelFind(id, c.label, 0), c.pos) << (c.label ? c.label : "null");
  EXPECT_EQ(LabelFind(-5, "Main", 0), 0);  // not a loaded script

  // The string operand reads through the pool of the running script.
  CurScriptId = id;
  EXPECT_STREQ(VMOperandText(ScrCell(s, 8)), "text");
}

TEST_F(ScriptCache, ScriptWithoutLabelsStartsAtItsCode) {
  QvxWriter w;
  w.Add(End());
  WriteQvx("bare", w.Bytes());
  int id = ScrLoad("bare");
  ASSERT_NE(id, 0);
  EXPECT_EQ(LabelFind(id, nullptr, 0), 1);
}

TEST_F(ScriptCache, RefusedFilesDoNotLoad) {
  QvxWriter w;
  w.Label("a");
  w.Add(End());
  WriteQvx("other", w.Bytes(0x04AE01A8));  // another command table
  std::vector<uint8_t> cut = w.Bytes();
  cut.resize(cut.size() - 3);
  WriteQvx("cut", cut);
  // No source and no compiler: nothing to load, and the slot is free again.
  EXPECT_EQ(ScrLoad("other"), 0);
  EXPECT_EQ(ScrLoad("cut"), 0);
  EXPECT_EQ(ScrLoad("missing"), 0);
  EXPECT_EQ(ScrCacheMru[0], 0);
  EXPECT_EQ(ScrLoad(""), 0);
  EXPECT_EQ(ScrLoad("dir\\.qvs"), 0);
  EXPECT_EQ(ScrLoad(std::string(260, 'a').c_str()), 0);
}

TEST_F(ScriptCache, FindsIgnoreCaseAndExtension) {
  WriteSmall("Alpha");
  WriteSmall("beta");
  int a = ScrLoad("Alpha.qvs");
  int b = ScrLoad("beta");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(ScrSlotFind("ALPHA.QVX"), a);
  EXPECT_EQ(ScrSlotFind("alpha"), a);
  EXPECT_EQ(ScrSlotFind("BETA.qvs"), b);
  EXPECT_EQ(ScrSlotFind("gamma"), 0);
  EXPECT_EQ(ScrLoad("ALPHA"), a);  // a hit, not a second copy
}

// A script loaded through a folder is found again by that path, and a
// script of the same file name in another folder is another script.
TEST_F(ScriptCache, FindsByThePathTheScriptWasLoadedBy) {
  WriteSmall("x");
  std::filesystem::create_directories(dir_ + "/ScrBin/sub");
  WriteSmall("sub/x");
  int sub = ScrLoad("sub\\x.qvs");
  ASSERT_NE(sub, 0);
  EXPECT_EQ(ScrSlotFind("SUB\\X"), sub);
  EXPECT_EQ(ScrSlotFind("x"), 0);
  EXPECT_EQ(ScrLoad("sub\\x.qvs"), sub);  // a hit, not a second copy
  int top = ScrLoad("x.qvs");
  ASSERT_NE(top, 0);
  EXPECT_NE(top, sub);
  EXPECT_EQ(ScrSlotFind("x"), top);
  EXPECT_EQ(ScrSlotFind("sub\\x"), sub);
}

TEST_F(ScriptCache, MostRecentlyUsedOrder) {
  for (const char* n : {"a", "b", "c"}) WriteSmall(n);
  int a = ScrLoad("a"), b = ScrLoad("b"), c = ScrLoad("c");
  EXPECT_EQ(ScrCacheMru[0], -c);
  EXPECT_EQ(ScrCacheMru[1], -b);
  EXPECT_EQ(ScrCacheMru[2], -a);
  EXPECT_EQ(ScrCacheMru[3], 0);
  ScrLoad("a");
  EXPECT_EQ(ScrCacheMru[0], -a);
  EXPECT_EQ(ScrCacheMru[1], -c);
  EXPECT_EQ(ScrCacheMru[2], -b);
  EXPECT_EQ(ScrSlotFree(b), b);
  EXPECT_EQ(ScrCacheMru[2], 0);
  EXPECT_EQ(ScrSlotLoaded(b), nullptr);
  EXPECT_EQ(ScrSlotGet(b)->fileName[0], '\0');
  EXPECT_EQ(ScrSlotFree(0), 0);
  EXPECT_EQ(ScrSlotFree(-64), 0);
  // The lowest free slot is taken next.
  WriteSmall("d");
  EXPECT_EQ(ScrLoad("d"), b);
}

TEST_F(ScriptCache, EvictionSkipsScriptsThatTasksRun) {
  for (int i = 0; i < 64; ++i) WriteSmall("s" + std::to_string(i));
  int first = ScrLoad("s0");
  int second = ScrLoad("s1");
  int third = ScrLoad("s2");
  for (int i = 3; i < 63; ++i) ASSERT_NE(ScrLoad(("s" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(ScrSlotEvictable(), first);

  // The main task runs the oldest script, a character task the next one.
  ASSERT_NE(ChrAlloc(kChrMain), nullptr);
  ChrTable[kChrMain]->scriptId = first;
  ASSERT_NE(ChrAlloc(3), nullptr);
  CurScriptId = second;
  ChrStartScript(3, "s1", 1);
  CurScriptId = 0;
  EXPECT_EQ(ScrSlotEvictable(), third);

  int last = ScrLoad("s63");
  EXPECT_EQ(last, third);  // the freed slot is reused
  EXPECT_NE(ScrSlotLoaded(first), nullptr);
  EXPECT_NE(ScrSlotLoaded(second), nullptr);
  EXPECT_EQ(ScrSlotFind("s2"), 0);
  // The evicted script loads again by name.
  EXPECT_NE(ScrLoad("s2"), 0);
  EXPECT_NE(ScrSlotFind("s2"), 0);
  EXPECT_EQ(ScrSlotFind("s3"), 0);  // the next oldest went
}

TEST_F(ScriptCache, HashTableShadowsAndRefusesWhenFull) {
  ScrHashTbl t;
  ASSERT_EQ(ScrHashInit(&t, 2, 16), 1);
  EXPECT_EQ(ScrHashAdd(&t, "Name", 1), 1);
  EXPECT_EQ(ScrHashAdd(&t, "nAME rest", 2), 1);
  EXPECT_EQ(ScrHashAdd(&t, "third", 3), 0);
  int32_t v = 0;
  EXPECT_EQ(ScrHashFind(&t, "NAME", 4, &v), 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(ScrHashFind(&t, "Nam", 3, &v), 0);
  ScrHashFree(&t);
  EXPECT_EQ(ScrHashFind(&t, "Name", 4, &v), 0);
  EXPECT_EQ(ScrHashAdd(&t, "Name", 1), 0);
  // Identifiers: Shift-JIS pairs count whole, and a lead byte before the end stops.
  EXPECT_EQ(ScrIdentLen("ab_1.x"), 4);
  EXPECT_EQ(ScrIdentLen("\x83\x41z "), 3);
  EXPECT_EQ(ScrIdentLen("a\x83"), 1);
}

}  // namespace

namespace {

TEST_F(ScriptCache, AnotherTablesFileIsCompiledAgainFromItsSource) {
  QvxWriter w;
  w.Label("old");
  w.Add(End());
  WriteQvx("story", w.Bytes(0x04AE01A8));
  std::filesystem::create_directories(dir_ + "/Script");
  std::ofstream(dir_ + "/Script/story.qvs") << ":fresh\nWait 3\n";

  int id = ScrLoad("story.qvs");
  ASSERT_NE(id, 0);
  const ScrSlot* s = ScrSlotLoaded(id);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->source, nullptr);
  EXPECT_EQ(LabelFind(id, "old", 0), 0);
  VMPos fresh = LabelFind(id, "fresh", 0);
  ASSERT_NE(fresh, 0);
  EXPECT_EQ(ScrCell(s, fresh).opcode, kOperandInt);
  EXPECT_EQ(ScrCell(s, fresh).value, 3u);

  // The rewritten file carries this table's hash and loads as it is.
  std::ifstream in(dir_ + "/ScrBin/story.qvx", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(ScrImageCheck(bytes.data(), static_cast<uint32_t>(bytes.size()), CmdTableHash(), nullptr), 1);
  ScrCacheReset();
  std::filesystem::remove(dir_ + "/Script/story.qvs");
  id = ScrLoad("story");
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScrSlotLoaded(id)->source, nullptr);
  EXPECT_EQ(LabelFind(id, "FRESH", 0), fresh);
}

}  // namespace
