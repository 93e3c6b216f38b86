// Whatever the source, the compiler's image is one the loader accepts: edge
// sources that leave labels or blocks at the very end of the code, or open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "compiler_helpers.h"
#include "script/script_image.h"

namespace {

// The image's labels and blocks, for a failure's message.
std::string Records(const uint8_t* image, uint32_t size) {
  if (size < sizeof(ScrImageHeader)) return "no header";
  ScrImageHeader h;
  std::memcpy(&h, image, sizeof h);
  std::string out = "code " + std::to_string(h.codeSize) + " bytes; labels at";
  for (uint32_t i = 0; i < h.labelsSize / 16 && h.labelsOffset + 16 * (i + 1) <= size; ++i) {
    ScrLabelRec l;
    std::memcpy(&l, image + h.labelsOffset + 16 * i, sizeof l);
    out += " " + std::to_string(static_cast<int32_t>(l.codeOffset));
  }
  out += "; blocks at";
  for (uint32_t i = 0; i < h.blocksSize / 8 && h.blocksOffset + 8 * (i + 1) <= size; ++i) {
    ScrBlockRec b;
    std::memcpy(&b, image + h.blocksOffset + 8 * i, sizeof b);
    out += " " + std::to_string(static_cast<int32_t>(b.codeOffset));
  }
  return out;
}

TEST(CompilerImage, EdgeSourcesCompileToImagesTheLoaderAccepts) {
  const std::string sources[] = {
      std::string("{0//\n:\n]", 8),  // found by fuzzing: a label past the end of the code
      "{0//\n:L\n]", "{0\n:\n]", "{0//\n:", "{0//\n:\n", ":", ":\n", ":L", ":L\n:M", "Wait 1\n:",
      "Wait 1\n:End", "{", "{0", "{0\n", "{0\n:", "{0//", "{\n:L", "]", "\n]", ":\n]", ":L\n]",
      "If2 1\n:L", "If2 1\n:L\n", "If2 1\nElse\n:L", "If2 1\nEndIf\n:L", "Switch 1\nCase 1\n:L",
      "Switch 1\n:L\n", "Switch 1\nCase 1\nEndSwitch\n:L", "Loop 2\n:L", "{0\nIf2 1\n:L\n]",
      "// comment\n:", "\"open string\n:", ":L //\n", "{0 // x\n:L // y\n] // z",
  };
  for (const std::string& text : sources) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ScrCompileImage(-1, text.c_str(), static_cast<int32_t>(text.size()), &image, &size), 1) << text;
    EXPECT_EQ(ScrImageCheck(image, size, CmdTableHash(), nullptr), 1) << text << "\n" << Records(image, size);
    std::free(image);
  }
}

// Short sources of lines that open and close text blocks, statements and
// labels, in random order: every image passes the loader's check.
TEST(CompilerImage, RandomBlockAndLabelSourcesCompileToImagesTheLoaderAccepts) {
  const char* pieces[] = {"{", "{0", "{0//", "]", ":", ":L", "//", "\n", " ", "\\n", "\\Col(", "\"", "x",
                          "If2 1\n", "Else\n", "EndIf\n", "Switch 1\n", "Case 1\n", "EndSwitch\n", "Wait 1\n"};
  std::mt19937 rng(2718);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> len(1, 8);
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    for (int i = len(rng); i > 0; --i) text += pieces[pick(rng)];
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ScrCompileImage(-1, text.c_str(), static_cast<int32_t>(text.size()), &image, &size), 1) << text;
    ASSERT_EQ(ScrImageCheck(image, size, CmdTableHash(), nullptr), 1) << text << "\n" << Records(image, size);
    std::free(image);
  }
}

}  // namespace
