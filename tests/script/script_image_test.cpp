/*
 * Checks that a compiled script image is accepted, read and rebuilt exactly as its byte layout
 * demands, and that a spoiled one is turned away. HandFile writes one small valid image field by
 * field, without help from the code under test, and the cases take it as their starting point. One
 * reads it through a ScrImageView, one builds it again and compares the bytes, and two damage or
 * shorten it. The damage table repeats HandFile's offsets as plain numbers, so a change to the
 * layout has to be made in both.
 */
#include "script/script_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/command_table.h"

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// A cell is 8 bytes: flag, argument count, two opcode bytes, four value bytes. The damage table
// reaches a field of cell n as 89 + 8 * n plus 0, 1, 2 or 4.
void PutCell(std::vector<uint8_t>& b, uint8_t reloc, uint8_t args, uint16_t op, uint32_t value) {
  b.push_back(reloc);
  b.push_back(args);
  Put16(b, op);
  Put32(b, value);
}

// A file written byte by byte from the format: pool "start\0Hi\0", two labels,
// one block record, and the code  Reg 5 = 7 ; MsgOut "Hi" ;
std::vector<uint8_t> HandFile(uint32_t hash = 0x04AE01A7) {
  const char pool[] = "start\0Hi";  // 9 bytes with the final NUL
  std::vector<uint8_t> f = {'G', 'S', 'X', '1'};
  Put32(f, hash);
  // Four pairs of offset and size follow, for pool, labels, blocks and code. Each section starts
  // where the one before it ends: 40 + 9 = 49, 49 + 32 = 81, 81 + 8 = 89, and 89 + 48 = 137 is the
  // file size.
  Put32(f, 40);
  Put32(f, 9);
  Put32(f, 49);
  Put32(f, 32);
  Put32(f, 81);
  Put32(f, 8);
  Put32(f, 89);
  Put32(f, 48);
  f.insert(f.end(), pool, pool + 9);
  Put32(f, 0); Put32(f, 0); Put32(f, 0); Put32(f, 0);            // "start" at cell 0
  // The second word is the name offset and the fourth the code offset in bytes, so 24 means 3
  // cells of 8 bytes.
  Put32(f, 0); Put32(f, kScrNone); Put32(f, 0); Put32(f, 24);    // unnamed, cell 3
  Put16(f, 0); Put16(f, kBlockIf2); Put32(f, 16);
  PutCell(f, 0, 0, kOperandReg, 5);
  PutCell(f, 0, 0, kOperandInt, 7);
  PutCell(f, 0, 1, kOpAssign, 0);
  // 6 is the pool offset of "Hi", just past "start" and its NUL. Flag 1 has to accompany it: a
  // string cell without the flag is refused.
  PutCell(f, 1, 0, kOperandString, 6);
  PutCell(f, 8, 1, kOpMsgOut, 123);
  PutCell(f, 8, 0, kOpStatementEnd, kScrNone);
  return f;
}

TEST(ScriptImage, HandWrittenFileLoadsIntoCellsAndLabels) {
  std::vector<uint8_t> f = HandFile();
  ASSERT_EQ(f.size(), 137u);
  ScrImageView v;
  ASSERT_EQ(ScrImageCheck(f.data(), static_cast<uint32_t>(f.size()), CmdTableHash(), &v), 1);
  EXPECT_EQ(v.poolSize, 9u);
  ASSERT_EQ(v.labelCount, 2);
  ASSERT_EQ(v.blockCount, 1);
  ASSERT_EQ(v.codeCount, 6);
  EXPECT_STREQ(ScrImagePoolString(v, ScrImageLabel(v, 0).nameOffset), "start");
  EXPECT_EQ(ScrImagePoolString(v, ScrImageLabel(v, 1).nameOffset), nullptr);
  // Byte offset 24 is cell 3 counted from 0, while positions count from 1, which gives 4.
  EXPECT_EQ(VMPosFromOffset(ScrImageLabel(v, 1).codeOffset), 4);
  EXPECT_EQ(ScrImageBlock(v, 0).kind, kBlockIf2);
  VMInsn c = ScrImageCell(v, 2);
  EXPECT_EQ(c.opcode, kOpAssign);
  EXPECT_EQ(c.argCount, 1);
  c = ScrImageCell(v, 3);
  EXPECT_EQ(c.opcode, kOperandString);
  EXPECT_STREQ(ScrImagePoolString(v, c.value), "Hi");
  EXPECT_EQ(ScrImageCell(v, 4).value, 123u);  // source offsets stay offsets
}

TEST(ScriptImage, BuildWritesTheSameLayout) {
  std::vector<uint8_t> f = HandFile();
  ScrImageView v;
  ASSERT_EQ(ScrImageCheck(f.data(), static_cast<uint32_t>(f.size()), CmdTableHash(), &v), 1);
  uint8_t* image = nullptr;
  uint32_t size = 0;
  // The casts hold only while the record structs have the same size and field order as the records
  // in the file.
  ASSERT_EQ(ScrImageBuild(CmdTableHash(), v.pool, v.poolSize,
                          reinterpret_cast<const ScrLabelRec*>(v.labels), v.labelCount,
                          reinterpret_cast<const ScrBlockRec*>(v.blocks), v.blockCount,
                          reinterpret_cast<const VMInsn*>(v.code), v.codeCount, &image, &size),
            1);
  // Sizes must agree before the comparison, which reads that many bytes from both buffers.
  ASSERT_EQ(size, f.size());
  EXPECT_EQ(std::memcmp(image, f.data(), size), 0);
  std::free(image);
}

struct Damage {
  const char* what;
  size_t at;        // byte to change
  uint32_t value;   // new little-endian word there (or byte when `byte`)
  bool byte;
};

TEST(ScriptImage, DamagedFilesAreRefused) {
  // Header words lie below 40, the pool at 40, labels at 49, the block record at 81 and the code
  // at 89. A case spoils one field, so the refusal can be tied to it. The wrapping size is a
  // multiple of 8 and 81 + 0xFFFFFFF8 comes to 73 in 32 bits, so a check on that sum alone would
  // let it through.
  const Damage cases[] = {
      {"magic", 3, '2', true},
      {"hash word", 4, 0x04AE01A8, false},
      {"pool offset", 8, 41, false},
      {"pool size past the image", 12, 0x7FFFFFF0, false},
      {"labels offset gap", 16, 50, false},
      {"labels size not a record multiple", 20, 31, false},
      {"blocks size wraps", 28, 0xFFFFFFF8, false},
      {"code size past the image", 36, 56, false},
      {"code size not a cell multiple", 36, 44, false},
      {"unterminated pool", 48, 'x', true},
      {"label name outside the pool", 53, 9, false},
      {"label code offset past the code", 61, 56, false},
      {"label code offset inside a cell", 61, 4, false},
      {"block offset past the code", 85, 64, false},
      {"opcode past the table", 89 + 16 + 2, 423, false},
      {"unknown operand kind", 89 + 2, 0x8020, false},
      {"string outside the pool", 89 + 24 + 4, 9, false},
      {"string without its pool flag", 89 + 24, 0, true},
      {"unknown relocation flag", 89, 2, true},
      {"argument count above the maximum", 89 + 16 + 1, 2, true},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> f = HandFile();
    if (d.byte) {
      f[d.at] = static_cast<uint8_t>(d.value);
    } else {
      // Narrow fields (opcodes) take the low half only.
      size_t n = (d.at >= 89 && (d.at - 89) % 8 == 2) ? 2 : 4;
      // Writing four bytes at an opcode would also overwrite half of the cell's value, and the
      // case would no longer test one field.
      for (size_t i = 0; i < n; ++i) f[d.at + i] = static_cast<uint8_t>(d.value >> (8 * i));
    }
    // Each case on a heap copy of exactly its size, so ASan sees any overread.
    auto* copy = static_cast<uint8_t*>(std::malloc(f.size()));
    std::memcpy(copy, f.data(), f.size());
    EXPECT_EQ(ScrImageCheck(copy, static_cast<uint32_t>(f.size()), CmdTableHash(), nullptr), 0);
    std::free(copy);
  }
}

TEST(ScriptImage, TruncatedFilesAreRefused) {
  std::vector<uint8_t> f = HandFile();
  for (size_t n = 0; n < f.size(); ++n) {
    // malloc(0) may return null, so the empty prefix gets one byte and still reaches the check as
    // a real pointer with size 0.
    auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    std::memcpy(copy, f.data(), n);
    EXPECT_EQ(ScrImageCheck(copy, static_cast<uint32_t>(n), CmdTableHash(), nullptr), 0) << n;
    std::free(copy);
  }
  EXPECT_EQ(ScrImageCheck(nullptr, 100, CmdTableHash(), nullptr), 0);
}

}  // namespace
