// The number-glyph effect: the glyph list of a value, and glyphs cut from the
// character's picture at their cells and placed by pitch and alignment.
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/kernels/number_glyph.h"
#include "tests/graphics/kernels_fixture.h"

namespace {

constexpr int kNumberSlot = 30 + kBltEffectBase;

// p1 width, p2 sign rule, p3 sign place, p4 alignment, p5 fill, p6 pitch,
// p7 value, p8-p11 extra glyphs (-1 none).
struct Field {
  int32_t width = 5, signRule = 0, signPlace = 0, align = 0, fill = -1, pitch = 10, value = 0;
  int32_t farLeft = -1, nearLeft = -1, nearRight = -1, farRight = -1;
  void To(int32_t p[18]) const {
    const int32_t v[11] = {width, signRule, signPlace, align, fill, pitch, value, farLeft, nearLeft, nearRight, farRight};
    std::memset(p, 0, 18 * 4);
    std::memcpy(p, v, sizeof v);
  }
};

std::vector<int32_t> List(const Field& f) {
  int32_t p[18], out[kNumberGlyphMax];
  f.To(p);
  const int n = NumberGlyphList(p, out);
  return std::vector<int32_t>(out, out + n);
}

Field With(std::initializer_list<std::pair<int32_t Field::*, int32_t>> set) {
  Field f;
  for (auto [m, v] : set) f.*m = v;
  return f;
}

TEST(NumberGlyphList, FieldsFromRightToLeft) {
  using F = Field;
  const int32_t kMinus = kGlyphMinus, kPlus = kGlyphPlus;
  struct Case {
    const char* what;
    Field f;
    std::vector<int32_t> want;
  } cases[] = {
      {"zero is the single digit 0", With({{&F::value, 0}}), {0}},
      {"negative, sign next to the number, fill 0", With({{&F::value, -42}, {&F::fill, 0}}), {0, 0, kMinus, 4, 2}},
      {"negative, sign at the field's left end", With({{&F::value, -42}, {&F::fill, 0}, {&F::signPlace, 1}}),
       {kMinus, 0, 0, 4, 2}},
      {"sign rule -1: no minus", With({{&F::value, -42}, {&F::signRule, -1}}), {4, 2}},
      {"sign place other than 0 and 1: no sign glyph", With({{&F::value, -42}, {&F::signPlace, 2}}), {4, 2}},
      {"too wide: the leftmost digits go", With({{&F::value, 12345}, {&F::width, 3}}), {3, 4, 5}},
      {"sign rule 2 puts a plus before 0", With({{&F::value, 0}, {&F::signRule, 2}}), {kPlus, 0}},
      {"sign rule 1 does not for 0", With({{&F::value, 0}, {&F::signRule, 1}}), {0}},
      {"sign rule 1 does for 7", With({{&F::value, 7}, {&F::signRule, 1}}), {kPlus, 7}},
      {"extras around the digits and the sign",
       With({{&F::value, -7}, {&F::width, 9}, {&F::farLeft, 20}, {&F::nearLeft, 21}, {&F::nearRight, 22},
             {&F::farRight, 23}}),
       {20, kMinus, 21, 7, 22, 23}},
      {"a fill to the full width pushes the far-left glyph out",
       With({{&F::value, -7}, {&F::width, 9}, {&F::fill, 0}, {&F::farLeft, 20}, {&F::nearLeft, 21},
             {&F::nearRight, 22}, {&F::farRight, 23}}),
       {0, 0, 0, 0, kMinus, 21, 7, 22, 23}},
      {"width 0 draws nothing", With({{&F::value, 5}, {&F::width, 0}}), {}},
      {"negative width draws nothing", With({{&F::value, 5}, {&F::width, -3}}), {}},
      {"fields are cut to 20 glyphs", With({{&F::value, 1}, {&F::width, 30}, {&F::fill, 0}}),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"the most negative value has its digits", With({{&F::value, INT32_MIN}, {&F::width, 20}}),
       {kMinus, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
      {"the largest value", With({{&F::value, INT32_MAX}, {&F::width, 20}, {&F::signRule, 2}}),
       {kPlus, 2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.f), c.want) << c.what;
}

class EffectNumber : public KernelTest {
 protected:
  // Glyph cells 8 x 10 from (4, 2) of surface 1: pixel (c, r) of glyph g is
  // 0xFF000000 | g << 16 | r << 8 | c, so a drawn pixel names its glyph and place.
  static constexpr int kCellW = 8, kCellH = 10, kCellX = 4, kCellY = 2;
  void SetUp() override {
    KernelTest::SetUp();
    Make(1, kCellX + 24 * kCellW, kCellY + kCellH + 3, 0);
    for (int g = 0; g < 24; ++g)
      for (int r = 0; r < kCellH; ++r)
        for (int c = 0; c < kCellW; ++c)
          Px(1, kCellX + g * kCellW + c, kCellY + r) = 0xFF000000u | g << 16 | r << 8 | c;
    chr_.Set(kChrX, 100);
    chr_.Set(kChrY, 20);
    chr_.chr.srcX = kCellX;
    chr_.chr.srcY = kCellY;
    chr_.chr.srcW = kCellW;
    chr_.chr.srcH = kCellH;
    chr_.SetF(kChrScaleX, 1.0f);
    chr_.SetF(kChrScaleY, 1.0f);
    chr_.SetF(kChrZoom, 1.0f);
  }
  // Draws the field the way LayerDraw calls an unscaled character.
  int32_t DrawField(const Field& f) {
    Make(2, 240, 40, 0);
    int32_t p[18];
    f.To(p);
    const ChrRec& c = chr_.chr;
    // The kernel places each glyph itself; only the rows of the rectangle count.
    const DXGLRect d{0, c.y - c.originY, c.srcW, c.y - c.originY + c.srcH};
    const DXGLRect s{c.srcX, c.srcY, c.srcX + c.srcW, c.srcY + c.srcH};
    const DXGLRect clip{0, 0, 240, 40}, srcClip{0, 0, DXGLSurfTable[1]->width, DXGLSurfTable[1]->height};
    BltCurChr = chr_.rec();
    const int32_t r = Draw(kNumberSlot, 2, d, 1, s, &clip, &srcClip, 0xFFFFFF, p);
    BltCurChr = nullptr;
    return r;
  }
  // The glyphs of destination row y (cell row `row`): glyph and left edge of
  // each run of cells, read off the pixels.
  struct Placed {
    int32_t glyph, left;
    bool operator==(const Placed&) const = default;
  };
  static std::vector<Placed> Read(int y) {
    std::vector<Placed> out;
    for (int x = 0; x < 240; ++x) {
      const uint32_t v = Px(2, x, y);
      if (v == 0) continue;
      if ((v & 0xFF) == 0) out.push_back({static_cast<int32_t>((v >> 16) & 0xFF), x});
    }
    return out;
  }
  TestChr chr_;
};

TEST_F(EffectNumber, GlyphsAreCutFromTheirCellsAndPlacedByAlignment) {
  struct Case {
    const char* what;
    int32_t align, pitch, originX;
    std::vector<Placed> want;
  } cases[] = {
      {"alignment -1: the first glyph at the position", -1, 10, 0, {{1, 100}, {2, 110}, {3, 120}}},
      {"other alignment: the last glyph at the position", 0, 10, 0, {{1, 80}, {2, 90}, {3, 100}}},
      {"centred on the position", 1, 10, 0, {{1, 90}, {2, 100}, {3, 110}}},
      {"the origin moves every glyph", -1, 12, 5, {{1, 95}, {2, 107}, {3, 119}}},
  };
  Field f = With({{&Field::value, 123}});
  for (const Case& c : cases) {
    f.align = c.align;
    f.pitch = c.pitch;
    chr_.Set(kChrOriginX, c.originX);
    const ChrRec before = chr_.chr;
    EXPECT_EQ(DrawField(f), 1);
    EXPECT_EQ(std::memcmp(&before, &chr_.chr, sizeof before), 0) << "the record is given back unchanged";
    EXPECT_EQ(Read(20), c.want) << c.what;
    // Every pixel of a glyph is its cell's pixel at the same place.
    for (const Placed& g : c.want)
      for (int r = 0; r < kCellH; ++r)
        for (int col = 0; col < kCellW; ++col)
          ASSERT_EQ(Px(2, g.left + col, 20 + r), 0xFF000000u | g.glyph << 16 | r << 8 | col) << c.what;
  }
  // Centred pairs at pitch 15: offsets -7.5 and 7.5 truncate to -7 and 7.
  f = With({{&Field::value, 45}, {&Field::align, 1}, {&Field::pitch, 15}});
  chr_.Set(kChrOriginX, 0);
  EXPECT_EQ(DrawField(f), 1);
  EXPECT_EQ(Read(20), (std::vector<Placed>{{4, 93}, {5, 107}}));
}

TEST_F(EffectNumber, ScaledAndMirroredCharacters) {
  Field f = With({{&Field::value, 12}, {&Field::align, -1}, {&Field::pitch, 20}});
  chr_.SetF(kChrScaleX, 2.0f);
  chr_.Set(kChrOriginX, 1);
  EXPECT_EQ(DrawField(f), 1);
  // Each cell stretched to 16 columns from x - trunc(originX' x 2), where
  // originX' = 1 - trunc(offset): the second glyph's origin is 1 - 20.
  for (int col = 0; col < 16; ++col) {
    EXPECT_EQ(Px(2, 98 + col, 20), 0xFF010000u | static_cast<uint32_t>(col / 2)) << col;
    EXPECT_EQ(Px(2, 138 + col, 20), 0xFF020000u | static_cast<uint32_t>(col / 2)) << col;
  }
  EXPECT_EQ(Px(2, 97, 20), 0u);
  EXPECT_EQ(Px(2, 114, 20), 0u);
  // Mirrored: each glyph's columns run backward.
  chr_.SetF(kChrScaleX, -1.0f);
  chr_.Set(kChrOriginX, 0);
  const ChrRec before = chr_.chr;
  EXPECT_EQ(DrawField(f), 1);
  EXPECT_EQ(std::memcmp(&before, &chr_.chr, sizeof before), 0);
  std::vector<uint32_t> firstGlyph, secondGlyph;
  for (int x = 0; x < 240; ++x) {
    const uint32_t v = Px(2, x, 20);
    if (v >> 16 == 0xFF01) firstGlyph.push_back(v & 0xFF);
    if (v >> 16 == 0xFF02) secondGlyph.push_back(v & 0xFF);
  }
  EXPECT_EQ(firstGlyph, (std::vector<uint32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(secondGlyph, firstGlyph);
}

TEST_F(EffectNumber, NothingWithoutADrawStateOrAField) {
  int32_t p[18];
  With({{&Field::value, 5}}).To(p);
  const DXGLRect d{0, 0, 8, 10}, s{kCellX, kCellY, kCellX + kCellW, kCellY + kCellH}, clip{0, 0, 240, 40};
  Make(2, 240, 40, 0);
  BltCurChr = nullptr;
  EXPECT_EQ(Draw(kNumberSlot, 2, d, 1, s, &clip, nullptr, 0xFFFFFF, p), 0);
  EXPECT_EQ(DrawField(With({{&Field::value, 5}, {&Field::width, 0}})), 1);
  EXPECT_TRUE(Read(20).empty());
  // Hostile pitches, origins and glyph numbers only draw what lies inside.
  for (int32_t pitch : {INT32_MIN, -1, INT32_MAX})
    for (int32_t glyph : {INT32_MAX, 1000000, -2}) {
      chr_.Set(kChrOriginX, INT32_MIN + 3);
      EXPECT_EQ(DrawField(With({{&Field::value, -987654321}, {&Field::width, 25}, {&Field::fill, glyph},
                                {&Field::pitch, pitch}, {&Field::farLeft, glyph}, {&Field::align, 1}})),
                1);
    }
}

}  // namespace
