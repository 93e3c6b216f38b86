/*
 * Builds small cursor files byte by byte and checks how they are parsed, found on disk and shown.
 * Parser tests hand the bytes straight to CurReadFile, while loader tests write them below a
 * temporary base directory and read the results from CurName, CurHandle and the headless cursor.
 * That loader state is global, so the fixture resets it between tests, and cases that reload a
 * name reset it themselves. One further test runs the engine as a separate process on a damaged
 * file.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "saves/global_save.h"
#include "tests/core/input_fixture.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

// Little-endian, low byte first. Bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A 2x2 24-bit cursor: top row red and masked-out, bottom row green and blue.
std::vector<uint8_t> TinyCur(int hot_x, int hot_y) {
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, 2);
  // The height covers both bitmaps stacked together: 2 colour rows plus 2 mask rows.
  Put32(dib, 4);
  Put16(dib, 1);
  Put16(dib, 24);
  // Six zero fields bring the header to the 40 bytes it declares: 16 written above plus 24.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  // Colour rows, bottom first, padded to 4 bytes.
  for (uint8_t b : {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0}) dib.push_back(b);  // blue, green
  for (uint8_t b : {0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0, 0}) dib.push_back(b);  // red, red
  // Mask rows, bottom first: bottom opaque, top transparent.
  Put32(dib, 0x00000000);
  // One bit per pixel, leftmost in the top bit. Little-endian order puts 0xC0 (binary 11000000)
  // first in the row, so both pixels are masked.
  Put32(dib, 0x000000C0);
  std::vector<uint8_t> f;
  Put16(f, 0);
  Put16(f, 2);
  Put16(f, 1);
  f.push_back(2);
  f.push_back(2);
  f.push_back(0);
  f.push_back(0);
  Put16(f, hot_x);
  Put16(f, hot_y);
  Put32(f, static_cast<uint32_t>(dib.size()));
  // Offset of the bitmap: a 6-byte file header plus one 16-byte directory entry.
  Put32(f, 22);
  f.insert(f.end(), dib.begin(), dib.end());
  return f;
}

std::vector<uint8_t> TinyAni() {
  std::vector<uint8_t> body;
  auto chunk = [&](const char* id, const std::vector<uint8_t>& data) {
    body.insert(body.end(), id, id + 4);
    Put32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    // RIFF chunks start on even offsets, so odd data gets a pad byte that the size field leaves
    // out.
    if (data.size() & 1) body.push_back(0);
  };
  std::vector<uint8_t> anih;
  // Two images played in three steps of 7 ticks. There is no rate chunk, so the 7 holds for each
  // step.
  for (uint32_t v : {36u, 2u, 3u, 0u, 0u, 0u, 0u, 7u, 1u}) Put32(anih, v);
  chunk("anih", anih);
  std::vector<uint8_t> seq;
  for (uint32_t v : {1u, 0u, 1u}) Put32(seq, v);
  chunk("seq ", seq);
  std::vector<uint8_t> frames = {'f', 'r', 'a', 'm'};
  for (int i = 0; i < 2; ++i) {
    // The hot spot's x equals the image index, which lets a test tell the otherwise identical
    // images apart.
    std::vector<uint8_t> icon = TinyCur(i, 0);
    frames.insert(frames.end(), {'i', 'c', 'o', 'n'});
    Put32(frames, static_cast<uint32_t>(icon.size()));
    frames.insert(frames.end(), icon.begin(), icon.end());
  }
  chunk("LIST", frames);
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
  // The extra 4 bytes are the ACON tag, which the RIFF size includes.
  Put32(f, static_cast<uint32_t>(body.size() + 4));
  f.insert(f.end(), {'A', 'C', 'O', 'N'});
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

class CursorTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    IGblFlgOff(11);
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("qex_cursor_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Cursor");
    FileSetBaseDir(dir.c_str());
  }
  void TearDown() override {
    CursorReset();
    IGblFlgOff(11);
    FileSetBaseDir("");
    fs::remove_all(dir);
    InputTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  fs::path dir;
};

TEST_F(CursorTest, ReadsStaticCursorWithMaskAndHotSpot) {
  platform::CursorPicture p;
  std::vector<uint8_t> f = TinyCur(1, 1);
  ASSERT_TRUE(CurReadFile(f.data(), f.size(), &p));
  ASSERT_EQ(p.images.size(), 1u);
  const platform::CursorImage& im = p.images[0];
  EXPECT_EQ(im.width, 2);
  EXPECT_EQ(im.hot_x, 1);
  // Masked pixels with colour draw black; the top row is masked.
  EXPECT_EQ(im.pixels, (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF00FF00}));
}

TEST_F(CursorTest, ReadsAnimatedCursorSteps) {
  platform::CursorPicture p;
  std::vector<uint8_t> f = TinyAni();
  ASSERT_TRUE(CurReadFile(f.data(), f.size(), &p));
  EXPECT_EQ(p.images.size(), 2u);
  EXPECT_EQ(p.step_image, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(p.step_ticks, (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(p.images[1].hot_x, 1);
}

TEST_F(CursorTest, RejectsDamagedFiles) {
  std::vector<uint8_t> f = TinyCur(0, 0);
  platform::CursorPicture p;
  // A full file is 86 bytes. The cuts fall before the end of the file header (0 and 5), inside the
  // bitmap header (30) and 4 bytes into the colour rows (66).
  for (size_t n : {size_t{0}, size_t{5}, size_t{30}, f.size() - 20}) {
    EXPECT_FALSE(CurReadFile(f.data(), n, &p)) << n;
  }
  std::vector<uint8_t> a = TinyAni();
  // Cuts into the last icon while the size fields still state the full length.
  a.resize(a.size() - 30);
  EXPECT_FALSE(CurReadFile(a.data(), a.size(), &p));
}

// RIFF ACON holding `depth` frame lists, each inside the one before.
std::vector<uint8_t> NestedAni(int depth) {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
  Put32(f, 4 + 12u * depth);
  f.insert(f.end(), {'A', 'C', 'O', 'N'});
  for (int i = 0; i < depth; ++i) {
    f.insert(f.end(), {'L', 'I', 'S', 'T'});
    // Each list's size is its 4-byte tag plus 12 bytes per list still inside it. With depth 2 the
    // outer list says 16 and the inner one 4.
    Put32(f, 4 + 12u * (depth - 1 - i));
    f.insert(f.end(), {'f', 'r', 'a', 'm'});
  }
  return f;
}

// No list holds an icon, so there is nothing to load. The depth matters because a reader that
// recursed once per level could exhaust the stack.
TEST_F(CursorTest, NestedFrameListsAreNotFollowed) {
  platform::CursorPicture p;
  std::vector<uint8_t> f = NestedAni(100000);  // 1.2 MB
  EXPECT_FALSE(CurReadFile(f.data(), f.size(), &p));
}

// The same file through a script: the engine reads it as a cursor and goes on.
TEST(CursorEndToEnd, DeeplyNestedCursorFileIsRefused) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = headless::MakeGame("qex_cursor_e2e");
  const std::vector<uint8_t> f = NestedAni(100000);
  headless::WriteFile(game, "Cursor/deep.ovl", std::string(f.begin(), f.end()));
  // Register 100 is set before the cursor command and 101 after it, so 101 shows that the script
  // got past the refused file.
  headless::WriteFile(game, "Script/_system.qvs",
                      ":Main\n@100 = 1\nMouse 1, \"deep\"\n@101 = 1\n:Idle\nWait 1\nJump \"Idle\"\n");
  const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 3, 60);
  ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(reg[100], 1);
  EXPECT_EQ(reg[101], 1);
  fs::remove_all(game);
}

TEST_F(CursorTest, SearchOrderAndExtensionRule) {
  Write("hand.CUR", TinyCur(0, 0));
  Write("Cursor/hand.ani", TinyAni());
  Write("Cursor/hand.OVL", TinyCur(0, 0));
  struct Case {
    bool windows_cursor;
    const char* name;
    const char* want;
  } cases[] = {
      {false, "hand", "Cursor\\hand.OVL"},   // the setting off: only .OVL
      {false, "hand.cur", "Cursor\\hand.OVL"},
      {true, "hand", "Cursor\\hand.ANI"},    // .ANI in both places before .CUR
      {true, "hand.xyz", "Cursor\\hand.ANI"},
  };
  for (const Case& c : cases) {
    // Without the reset, a case resolving to the same path as the one before would keep the old
    // handle and prove nothing.
    CursorReset();
    if (c.windows_cursor) IGblFlgOn(11); else IGblFlgOff(11);
    CurLoad(c.name);
    EXPECT_STREQ(CurName, c.want) << c.name;
    EXPECT_NE(CurHandle, 0) << c.name;
  }
  // With the .ani gone, the .CUR in the base directory is chosen, although Cursor/hand.OVL still
  // exists.
  fs::remove(dir / "Cursor/hand.ani");
  CursorReset();
  IGblFlgOn(11);
  CurLoad("hand");
  EXPECT_STREQ(CurName, "hand.CUR");
}

TEST_F(CursorTest, SamePathIsNotLoadedAgain) {
  Write("Cursor/x.OVL", TinyCur(0, 0));
  platform::HeadlessCursor& hc = platform::GetHeadlessCursor();
  CurLoad("x");
  int handle = CurHandle;
  int created = hc.created();
  // Differs in case and carries an extension, yet resolves to the same path, so no new cursor is
  // created.
  CurLoad("X.ovl");
  EXPECT_EQ(CurHandle, handle);
  EXPECT_EQ(hc.created(), created);
  CurLoad(nullptr);
  EXPECT_EQ(CurHandle, 0);
  EXPECT_STREQ(CurName, "");
}

TEST_F(CursorTest, MissingFileAndTheArrow) {
  CurLoad("nothing");
  EXPECT_EQ(CurHandle, 0);
  // A failed load still leaves a name behind, without the Cursor folder, so only the handle tells
  // failure from success.
  EXPECT_STREQ(CurName, "nothing.OVL");
  CurLoad("_ARROW_");
  EXPECT_EQ(CurHandle, platform::HeadlessCursor::kArrow);
  EXPECT_STREQ(CurName, "_arrow_");
}

// Hide value 0x01 hides the cursor but 0x100 does not. The last case shows force overriding mode 0
// and both hide states.
TEST_F(CursorTest, ShapeFollowsModeHideStateAndForce) {
  Write("Cursor/x.OVL", TinyCur(0, 0));
  CurLoad("x");
  platform::HeadlessCursor& hc = platform::GetHeadlessCursor();
  struct Case {
    int32_t mode, force;
    uint32_t hide, msg_hide;
    bool shown;
  } cases[] = {
      {0, 0, 0, 0, false}, {1, 0, 0, 0, true},  {1, 0, 0x01, 0, false},
      {1, 0, 0x100, 0, true}, {1, 0, 0, 2, false}, {0, 1, 0xFF, 1, true},
  };
  for (const Case& c : cases) {
    CurMode = c.mode;
    CurForceShow = c.force;
    CurHideValue = c.hide;
    MsgHideState = c.msg_hide;
    CurOnSetCursor(0);
    EXPECT_EQ(hc.shown(), c.shown ? CurHandle : 0) << c.mode << c.force << c.hide << c.msg_hide;
  }
}

TEST_F(CursorTest, PointerMovingOverTheWindowSetsTheShape) {
  Write("Cursor/x.OVL", TinyCur(0, 0));
  Start();
  CurLoad("x");
  CurMode = 1;
  platform::HeadlessCursor& hc = platform::GetHeadlessCursor();
  Frame();
  EXPECT_EQ(hc.shown(), CurHandle);
  MsgHideState = 1;
  // Nothing here calls CurOnSetCursor directly. The queued move has to bring the new hide state
  // into effect within the next frame.
  in.QueueMouseMove(frame(), 10, 10);
  Frame();
  EXPECT_EQ(hc.shown(), 0);
}

}  // namespace
