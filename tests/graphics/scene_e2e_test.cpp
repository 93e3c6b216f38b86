// Whole-engine scenes through qex-headless: scripts build characters from
// made and filled surfaces, and the page the run presents last is checked
// at known pixels, beside the registers the scripts wrote.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

// Built from the source directory, so the tests find their scripts from whatever directory they
// are run in.
const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "graphics" / "scripts";

// The outcome of one run. The ran flag becomes true only after every step has succeeded; until
// then the registers may be filled while the pixels are empty, so tests assert it before reading
// either.
struct SceneRun {
  bool ran = false;
  std::vector<int32_t> regs;
  std::vector<uint8_t> rgb;  // 800 x 600 x 3
  // Gives the pixel as 0xRRGGBB for direct comparison with the expected colours. Coordinates are
  // not checked and must lie within the 800 x 600 page.
  uint32_t Px(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 800 + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

class SceneEndToEnd : public headless::HeadlessTest {
 protected:
  // Sets up a game from the script, runs it for the given number of frames, then collects the
  // registers and the page picture. Each failing step returns early with ran still false, so a
  // test sees one failed assertion whichever step it was.
  SceneRun RunScene(const std::string& script, int frames, const std::string& input = "") {
    SceneRun r;
    const fs::path& game = NewGame("qex_scene", script, kScripts / script);
    std::string options = "--page " + (game / "page.png").string();
    // Input is optional; scenes that depend on the mouse name a file from the same directory as
    // the scripts.
    if (!input.empty()) options += " --input " + (kScripts / input).string();
    if (headless::Run(game, frames, options) != 0) return r;
    r.regs = headless::ReadRegs(game);
    if (r.regs.empty()) return r;
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the first read call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (game / "page.png").c_str())) return r;
    // Set between the two read calls: it makes libpng deliver three bytes per pixel whatever the
    // file holds, and the buffer size computed below depends on it.
    image.format = PNG_FORMAT_RGB;
    // Px counts on rows of 800 pixels, so a page of another size is rejected.
    if (image.width != 800 || image.height != 600) return r;
    r.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed without padding, as Px expects.
    if (!png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr)) return r;
    r.ran = true;
    return r;
  }
};

struct PixelCase {
  int x, y;
  uint32_t rgb;
  const char* what;
};

// Uses a check that does not stop the test, so one run reports every pixel that differs.
void ExpectPixels(const SceneRun& r, std::initializer_list<PixelCase> cases) {
  for (const PixelCase& c : cases)
    EXPECT_EQ(r.Px(c.x, c.y), c.rgb) << c.what << " at " << c.x << "," << c.y << std::hex << " got 0x" << r.Px(c.x, c.y);
}

TEST_F(SceneEndToEnd, ToneAlphaPositionShowAndPriority) {
  const SceneRun r = RunScene("scene_compose.qvs", 90);
  ASSERT_TRUE(r.ran);
  // A tone of 128 halves red: 255 * 128 / 256 is 127, or 0x7F. An alpha of 128 mixes half red with
  // half background: red (255 + 32) / 2 gives 0x8F, green 0x40 / 2 gives 0x20 and blue 0x60 / 2
  // gives 0x30. The pairs at columns 99 and 100 and at 690 and 705 test an edge and an overlap.
  ExpectPixels(r, {
                      {5, 5, 0x204060, "background"},
                      {60, 100, 0xFF0000, "plain"},
                      {99, 100, 0xFF0000, "plain, last column"},
                      {100, 100, 0x204060, "right of the source rectangle"},
                      {160, 100, 0x7F0000, "CTone 128"},
                      {260, 100, 0x8F2030, "CAlpha 128"},
                      {360, 100, 0xFF0000, "CPos"},
                      {460, 100, 0x204060, "never shown"},
                      {560, 100, 0xFF8080, "CTone 384, half way to white"},
                      {655, 100, 0x000000, "priority 12"},
                      {690, 100, 0x000000, "priority 12 over 11"},
                      {705, 100, 0xFF0000, "priority 11"},
                  });
  // CMake with only a number: the drawing defaults.
  const int32_t made[][2] = {{300, 1001}, {301, -1},  {302, -1},  {303, 0},        {304, 0x10003}, {306, 0},
                             {309, 0},    {310, 0x3F800000},      {311, 0},        {313, 0},       {317, 0x3F800000},
                             {318, 0x3F800000},      {319, 0x3F800000},            {323, 255},     {324, 256},
                             {325, 0},    {326, 0},  {327, 0xFFFFFF}};
  // Each pair is a register number and the value it must hold.
  for (const auto& m : made) EXPECT_EQ(r.regs[m[0]], m[1]) << "register " << m[0];
  // CSrcA over 3 frames held the main task while character 20 counted.
  EXPECT_EQ(r.regs[121], 3);
  EXPECT_EQ(r.regs[122], r.regs[123]);  // 0 frames: on in the same frame
  // Only a lower bound is set here, unlike the exact values above.
  EXPECT_GT(r.regs[120], 5);
}

TEST_F(SceneEndToEnd, ClipRectanglesAndGroupShow) {
  const SceneRun r = RunScene("scene_clip_group.qvs", 90);
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.regs[100], 1);
  // Showing the group brings back the state each member had before the hide and does not turn
  // everything on: the character at 470 was hidden before and must stay hidden.
  ExpectPixels(r, {
                      {25, 250, 0xFF0000, "inside the clip"},
                      {75, 250, 0x000000, "clipped, and still after the 17th rectangle"},
                      {250, 250, 0x000000, "the reused rectangle misses character 9"},
                      {420, 420, 0xFF0000, "shown before the group hide: shown again"},
                      {470, 420, 0x000000, "hidden before: hidden again"},
                      {520, 420, 0xFF0000, "shown before: shown again"},
                      {570, 420, 0xFF0000, "not in the group"},
                  });
}

TEST_F(SceneEndToEnd, HitTestsAtTheEdgeScaledAndKeyed) {
  const SceneRun r = RunScene("scene_hits.qvs", 12, "hits_input.txt");
  ASSERT_TRUE(r.ran);
  // Registers are signed, so an opaque pixel such as 0xFF112233 has to be cast to its negative
  // value. A miss is 0, which the pixels chosen as hits never equal.
  const int32_t want[][2] = {
      {100, 0x00445566},                    // last pixel, ignore-alpha bit: the pixel itself
      {101, 0},                             // picture alpha: transparent
      {102, 0},                             // the key colour
      {103, 0},                             // no such character
      {104, static_cast<int32_t>(0xFF112233u)},  // moved: an opaque pixel
      {110, 0x00445566},                    // scaled by 2 with origin (10, 0)
      {111, 0x00445566},                    // a zero denominator kept the scale
      {112, 0},                             // scale 1: the box ends left of the mouse
      {120, 0},                             // x 800 is off the screen
  };
  for (const auto& w : want) EXPECT_EQ(r.regs[w[0]], w[1]) << "register " << w[0];
}

TEST_F(SceneEndToEnd, MirroredCharacterIsHit) {
  const SceneRun r = RunScene("scene_mirror_hits.qvs", 12, "mirror_hits_input.txt");
  ASSERT_TRUE(r.ran);
  // The hit test must map the mouse back through the mirroring: pointing at the right half has to
  // return the colour stored in the left half of the source.
  EXPECT_EQ(r.regs[130], static_cast<int32_t>(0xFF112233u)) << "left source half, shown on the right";
  EXPECT_EQ(r.regs[131], static_cast<int32_t>(0xFF445566u)) << "right source half, shown on the left";
  EXPECT_EQ(r.regs[132], 0) << "right of the box";
}

TEST_F(SceneEndToEnd, MovingOverlayLeavesNoTrail) {
  const SceneRun r = RunScene("scene_overlay.qvs", 130);
  ASSERT_TRUE(r.ran);
  const int x = r.regs[306];
  // 110 steps of 3 from 100 put the overlay at 430. This is asserted first because every
  // coordinate below is derived from x.
  ASSERT_EQ(x, 100 + 3 * 110);
  // The overlay covers 40 x 40 pixels, so x + 39 is its last column and x + 40 is already
  // background. With steps of 3 it stood at 427 just before, covering column 429, so the
  // background colour at x - 1 shows that the old position was restored.
  ExpectPixels(r, {
                      {x + 5, 105, 0xFFFF00, "the overlay where it ended"},
                      {x + 39, 139, 0xFFFF00, "its last pixel"},
                      {x - 1, 105, 0x102030, "just left of it"},
                      {x - 40, 120, 0x102030, "a frame ago"},
                      {x - 150, 120, 0x102030, "where it was first drawn"},
                      {x + 40, 105, 0x102030, "right of it"},
                  });
}

}  // namespace
