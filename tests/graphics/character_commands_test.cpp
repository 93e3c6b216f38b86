// The character sprite commands run as the interpreter runs them.
#include "tests/graphics/layer_fixture.h"

namespace {

// Shares the layer fixture and reads records straight from ChrTable. The pointer from C is null
// until the character is made and again after it is erased, so fetch it anew after such a command.
class CharacterCommands : public LayerTest {
 protected:
  ChrRec* C(int n) { return ChrTable[n]; }
};

TEST_F(CharacterCommands, MakeDefaultsAndRange) {
  Run(CMakeRun, {4});
  ChrRec* c = C(4);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->srcSurf, 0);
  EXPECT_EQ(c->srcW, 0);
  EXPECT_EQ(c->level, 256);
  EXPECT_EQ(c->priority, 0);
  EXPECT_EQ(c->shown, 0);
  EXPECT_EQ(c->dstSurf, 1001);
  EXPECT_EQ(c->drawBits, 0x10003u);
  EXPECT_EQ(c->colourKey, 0xFFFFFFu);
  EXPECT_EQ(c->outMask, 0xFFFFFFFFu);
  // After the number come source surface, source x, y, width and height, then x, y, z and
  // priority. CMakeZRun below stops at z and leaves the priority at 0.
  Run(CMakeRun, {5, 9, 1, 2, 30, 40, 100, 200, 7, 3});
  EXPECT_EQ(C(5)->srcSurf, 9);
  EXPECT_EQ(C(5)->srcH, 40);
  EXPECT_EQ(C(5)->y, 200);
  EXPECT_EQ(C(5)->priority, 3);
  Run(CMakeZRun, {6, 9, 1, 2, 30, 40, 100, 200, 7});
  EXPECT_EQ(C(6)->z, 7);
  EXPECT_EQ(C(6)->priority, 0);
  // 1500 is the main task's record; nothing past 1499 is a sprite.
  Run(CMakeRun, {1500});
  Run(CMakeRun, {1501});
  Run(CMakeRun, {-1});
  EXPECT_EQ(ChrTable[1500], nullptr);
  // Allocates the record directly, so that the refused CShowRun is down to the range check and not
  // to an empty table entry.
  ChrAlloc(1500);
  Run(CShowRun, {1500, 1});
  EXPECT_EQ(ChrTable[1500]->shown, 0);
}

TEST_F(CharacterCommands, PositionRules) {
  Run(CMakeRun, {1, 0, 0, 0, 0, 0, 10, 20, 30, 40});
  ChrRec* c = C(1);
  // A hidden character is never marked as changed by these commands, so it has to be shown before
  // the flag can tell anything.
  c->shown = 1;
  Run(CPosRun, {1});
  EXPECT_EQ(c->changed, 0);  // nothing given, nothing changed
  Run(CPosRun, {1, 10, 20, 30, 40, 3, 0});
  EXPECT_EQ(c->changed, 0);  // a zero denominator keeps the zoom
  EXPECT_EQ(c->zoom, 1.0f);
  Run(CPosRun, {1, 11});
  EXPECT_EQ(c->changed, 1);
  EXPECT_EQ(c->x, 11);
  EXPECT_EQ(c->y, 20);
  Run(CPosRun, {1, 11, 20, 30, 40, 1, 4});
  EXPECT_EQ(c->zoom, 0.25f);
  // Bit 1 takes x from the argument and bit 16 doubles it: 7 becomes 14, whatever x was before.
  Run(CPosMRun, {1, 0x11, 7});
  EXPECT_EQ(c->x, 14);
  // Without the low bits no value is read and the stored ones double: x 14 to 28, y 20 to 40, z 30
  // to 60, priority 40 to 80.
  Run(CPosMRun, {1, 16 | 32 | 64 | 128});
  EXPECT_EQ(c->x, 28);
  EXPECT_EQ(c->y, 40);
  EXPECT_EQ(c->z, 60);
  EXPECT_EQ(c->priority, 80);
  c->changed = 0;
  Run(CMoveRun, {1, 0, 0});
  EXPECT_EQ(c->changed, 0);
  Run(CMoveRun, {1, -8, 2});
  EXPECT_EQ(c->x, 20);
  EXPECT_EQ(c->y, 42);
  EXPECT_EQ(c->changed, 1);
  c->shown = 0;
  c->changed = 0;
  Run(CPosZRun, {1, 1, 2, 3});
  EXPECT_EQ(c->x, 1);
  EXPECT_EQ(c->changed, 0);  // hidden: stored without a redraw
}

TEST_F(CharacterCommands, SourceToneLevelAndScale) {
  Run(CMakeRun, {1, 0, 5, 6, 30, 40});
  ChrRec* c = C(1);
  Run(CSrcRun, {1, 8, 9, 0, 0});
  EXPECT_EQ(c->srcX, 8);
  EXPECT_EQ(c->srcW, 30);  // w 0 keeps the size
  // INT32_MIN means "keep this field", which leaves 0 and negative numbers usable as real values.
  // Here just the source y and the x origin are given.
  Run(CSrcCRun, {1, INT32_MIN, 1, INT32_MIN, INT32_MIN, 4, INT32_MIN});
  EXPECT_EQ(c->srcX, 8);
  EXPECT_EQ(c->srcY, 1);
  EXPECT_EQ(c->originX, 4);

  // Levels up to 255 dim toward black and store the level as brightness. From 256 on the tone
  // colour is white and the brightness runs back down as 511 - level, so 256 gives 255 and 511
  // gives 0.
  const struct {
    int32_t level, brightness;
    uint32_t tone;
  } tones[] = {{0, 0, 0}, {128, 128, 0}, {255, 255, 0}, {256, 255, 0xFFFFFF}, {511, 0, 0xFFFFFF}};
  for (const auto& t : tones) {
    Run(CToneRun, {1, t.level});
    EXPECT_EQ(c->brightness, t.brightness) << t.level;
    EXPECT_EQ(c->toneColour, t.tone) << t.level;
  }
  Run(CAlphaRun, {1, 100});
  EXPECT_EQ(c->blendMode, 1);
  EXPECT_EQ(c->level, 100);
  Run(CAlphaMRun, {1, 50, 3});
  EXPECT_EQ(c->blendMode, 3);
  // A mode out of range drops the whole request: blending goes off and the level returns to 256,
  // not to the 50 passed in.
  Run(CAlphaMRun, {1, 50, 9});
  EXPECT_EQ(c->blendMode, 0);
  EXPECT_EQ(c->level, 256);

  Run(CReductRun, {1, 2, 1});
  EXPECT_EQ(c->scaleX, 2.0f);
  Run(CReductRun, {1, 5, 0});
  EXPECT_EQ(c->scaleY, 2.0f);  // zero denominator: the old scale stays
  // With no denominator given the value counts in units of 1/65536, so -65536 is -1.0, a mirrored
  // x. The missing y pair keeps its scale.
  Run(CReductXYRun, {1, -65536});
  EXPECT_EQ(c->scaleX, -1.0f);
  EXPECT_EQ(c->scaleY, 2.0f);
  // The zero denominator of y refuses the x pair as well; otherwise scaleX would now be 1.0.
  Run(CReductXYRun, {1, 1, 1, 1, 0});
  EXPECT_EQ(c->scaleX, -1.0f);

  // The effect is stored as its number plus one, so 0 can mean none: effect 0 reads back as 1 and
  // -1 clears it, together with its parameter record.
  Run(CExtDrawRun, {1, 0});
  EXPECT_EQ(c->effect, 1);
  EXPECT_GT(c->prmRec, 0);
  Run(CExtDrawRun, {1, 48});  // past the kernel table's effects: refused
  EXPECT_EQ(c->effect, 1);
  Run(CExtPrmRun, {1, 2, 9});
  // An operation of 255 reads instead of writing: the third argument is then the register that
  // receives the parameter.
  Run(CExtPrmRun, {1, 2, 300, 255});
  EXPECT_EQ(Reg[300], 9);
  Run(CExtDrawRun, {1, -1});
  EXPECT_EQ(c->effect, 0);
  EXPECT_EQ(c->prmRec, 0);
}

TEST_F(CharacterCommands, TimedSourceHoldsTheNamedCharactersCounter) {
  Run(CMakeRun, {1});
  ChrRec* c = C(1);
  EXPECT_EQ(Run(CSrcARun, {1, 0, 1, 2, 3, 4}), 0u);  // frames 0: stored, goes on at once
  EXPECT_EQ(c->srcW, 3);
  // The same command is run again until it stops returning kVMWait. The first pass stores the
  // rectangle and starts the wait at 16 ms a frame, so 2 frames make 32; the third pass ends it.
  EXPECT_EQ(Run(CSrcARun, {1, 2, 5, 6, 7, 8}), kVMWait);
  EXPECT_EQ(c->srcX, 5);
  EXPECT_EQ(c->waitMs, 32);
  EXPECT_EQ(Run(CSrcARun, {1, 2, 5, 6, 7, 8}), kVMWait);
  EXPECT_EQ(Run(CSrcARun, {1, 2, 5, 6, 7, 8}), 0u);  // held for two frames
  EXPECT_EQ(c->waitMs, 0);
  // Just the source x is given. It must still be 1 after the next call, whose nines are ignored
  // because its frame count is negative.
  Run(CSrcACRun, {1, 3, 1, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN});
  EXPECT_EQ(c->waitMs, 48);
  EXPECT_EQ(Run(CSrcACRun, {1, -1, 9, 9, 9, 9, 9, 9}), 0u);  // negative: the wait ends, nothing stored
  EXPECT_EQ(c->waitMs, 0);
  EXPECT_EQ(c->srcX, 1);
}

TEST_F(CharacterCommands, ClipRectanglesAreReusedAndLimited) {
  Run(CMakeRun, {1});
  Run(CClipRun, {1, 0, 0, 800, 600});
  EXPECT_EQ(C(1)->clipIndex, 0);
  // Fifteen further distinct rectangles fill the table to its 16 entries, indices 0 to 15.
  for (int i = 1; i < 16; ++i) {
    Run(CClipRun, {1, i, 0, 100, 100});
    EXPECT_EQ(C(1)->clipIndex, i);
  }
  Run(CClipRun, {1, 3, 0, 100, 100});
  EXPECT_EQ(C(1)->clipIndex, 3);  // an existing rectangle keeps its index
  Run(CClipRun, {1, 99, 0, 100, 100});
  EXPECT_EQ(C(1)->clipIndex, 3);  // the 17th distinct one: the table is full
  EXPECT_EQ(ClipRectCount, 16);
}

TEST_F(CharacterCommands, WorkWordsCopiesAndErase) {
  Run(CMakeRun, {1});
  Run(CMakeRun, {2});
  CurTask = 1;
  // With character 1 as the running task, -1 addresses its record. Operation 16 adds, so two runs
  // bring word 2 from 0 to 10.
  Run(CWrkRun, {-1, 2, 5, 16});
  Run(CWrkRun, {-1, 2, 5, 16});
  EXPECT_EQ(C(1)->work[2], 10);
  Run(CWrkRun, {1, 2, 0, 19});  // a division by 0 leaves the word
  EXPECT_EQ(C(1)->work[2], 10);
  // Operation 99 reads the word out, and the third argument names the target register.
  Run(CWrkRun, {1, 2, 7, 99});
  EXPECT_EQ(Reg[7], 10);
  Run(CWrkRun, {1, 4, 7, 0});  // index outside 0-3
  Run(CLWrkRun, {1500, 63, 4, 0});
  EXPECT_EQ(LocalVar[1500][63], 4);
  C(1)->work[0] = INT32_MIN;
  // INT32_MIN / -1 does not fit in 32 bits and is undefined in C++, so the word has to stay as it
  // was.
  Run(CWrkRun, {1, 0, -1, 19});
  EXPECT_EQ(C(1)->work[0], INT32_MIN);

  C(2)->x = 77;
  C(2)->brightness = 12;
  C(2)->shown = 1;
  Run(CCopyRun, {1, 2});
  EXPECT_EQ(C(1)->x, 77);
  EXPECT_EQ(C(1)->brightness, 12);
  // The copy takes position and brightness but not the shown state, so a hidden character stays
  // hidden.
  EXPECT_EQ(C(1)->shown, 0);
  Run(CCopyRegRun, {100, 2});
  EXPECT_EQ(Reg[106], 77);
  EXPECT_EQ(Reg[100 + 23], 12);  // field 28 follows field 22
  Reg[134] = 55;
  // The whole record has to fit in the register file. If it does not, nothing is written, not even
  // the first fields that would fit.
  Run(CCopyRegRun, {4970, 2});  // would run past the register file
  EXPECT_EQ(Reg[4970], 0);
  EXPECT_EQ(Reg[134], 55);

  Run(CChkRun, {10, 2});
  Run(CChkRun, {11, 3});
  Run(CChkRun, {12, -1});
  EXPECT_EQ(Reg[10], 2);
  EXPECT_EQ(Reg[11], -1);
  EXPECT_EQ(Reg[12], 1);

  // Erasing another character lets the running task, character 1, go on; the call without
  // arguments below frees its own record too.
  EXPECT_EQ(Run(CEraseRun, {2}), 0u);
  EXPECT_EQ(C(2), nullptr);
  EXPECT_EQ(Run(CEraseRun, {}), kVMEnded);  // all freed from a character task: it ends
  EXPECT_EQ(C(1), nullptr);
}

TEST_F(CharacterCommands, ChangeRulesOfTheStoringCommands) {
  Run(CMakeRun, {1});
  ChrRec* c = C(1);
  c->changed = 0;
  Run(CShowRun, {1, 0});
  EXPECT_EQ(c->changed, 0);
  Run(CShowRun, {1, 2});
  EXPECT_EQ(c->shown, 2);
  EXPECT_EQ(c->changed, 1);
  c->changed = 0;
  // These four commands store their values without asking for a redraw, even though the character
  // is now shown.
  Run(CCKeyRun, {1, 0xFF00});
  Run(CGroupRun, {1, 3, 4});
  Run(COvlRun, {1, 2, 9});
  Run(ChangeZRun, {1, 5});
  EXPECT_EQ(c->changed, 0);
  EXPECT_EQ(c->kind, 3);
  EXPECT_EQ(c->followChr, 9);
  EXPECT_EQ(c->inMask, 4u);
  // Takes bit 2 out of the default 0x10003, which leaves 0x10001; with 255 below, the bits are
  // read into a register instead.
  Run(CDrawModeRun, {1, 2, 2});
  EXPECT_EQ(c->drawBits, 0x10001u);
  EXPECT_EQ(c->changed, 1);
  Run(CDrawModeRun, {1, 50, 255});
  EXPECT_EQ(Reg[50], 0x10001);
}

}  // namespace
