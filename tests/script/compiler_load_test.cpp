// The source route of the script cache: a script without an acceptable
// compiled file is compiled from its source, its compiled file written, and
// that file loads again to the same cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/archive.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "tests/script/vm_fixture.h"
#include "tools/pack/fpk_writer.h"

namespace {

namespace fs = std::filesystem;

class CompilerLoad : public VMFixture {
 protected:
  void WriteSource(const std::string& name, const std::string& text) {
    fs::create_directories(dir_ + "/Script");
    std::ofstream(dir_ + "/Script/" + name, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::vector<uint8_t> ReadFile(const std::string& relative) {
    std::ifstream in(dir_ + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::vector<uint8_t> ImageBytes(const ScrSlot* s) { return std::vector<uint8_t>(s->image, s->image + s->imageSize); }
};

const char kStory[] =
    ":Main\r\n"
    "@5 = @6 + 2 * 3\r\n"
    "If2 @5 == 6\r\n"
    "{1\r\n\x82\xA0\x82\xA2\\n\r\n\x82\xA9}\r\n"
    "Else\r\n"
    "RegSetStr 100, 4, \"a\\\"b\"\r\n"
    "EndIf\r\n"
    ":End\r\n";

TEST_F(CompilerLoad, CompileWriteReloadIdentical) {
  WriteSource("story.qvs", kStory);
  const int id = ScrLoad("story.qvs");
  ASSERT_LT(id, 0);
  const ScrSlot* s = ScrSlotLoaded(id);
  ASSERT_NE(s, nullptr);
  const std::vector<uint8_t> compiled = ImageBytes(s);

  // The file written is the image, and the image is what the compiler makes.
  EXPECT_EQ(ReadFile("ScrBin/story.qvx"), compiled);
  uint8_t* image = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(ScrCompileImage(-1, kStory, static_cast<int32_t>(sizeof kStory - 1), &image, &size), 1);
  EXPECT_EQ(std::vector<uint8_t>(image, image + size), compiled);
  std::free(image);
  EXPECT_EQ(LabelFind(id, "main", 0), 1);
  EXPECT_EQ(LabelFind(id, "END", 0), VMPosFromCell(s->view.codeCount));

  // Without the source, the compiled file loads to the same bytes.
  ScrSlotFree(id);
  fs::remove(dir_ + "/Script/story.qvs");
  const int again = ScrLoad("STORY");
  ASSERT_LT(again, 0);
  EXPECT_EQ(ImageBytes(ScrSlotLoaded(again)), compiled);
}

TEST_F(CompilerLoad, FileOfAnotherTableIsCompiledAgain) {
  WriteSource("old.qvs", kStory);
  // A compiled file whose hash word names another command table.
  qvxtest::QvxWriter w;
  w.Add(qvxtest::End());
  WriteQvx("old", w.Bytes(0x04AE01A8));
  const int id = ScrLoad("old");
  ASSERT_LT(id, 0);
  const std::vector<uint8_t> rewritten = ReadFile("ScrBin/old.qvx");
  ASSERT_GE(rewritten.size(), 8u);
  uint32_t hash = 0;
  std::memcpy(&hash, rewritten.data() + 4, 4);
  EXPECT_EQ(hash, CmdTableHash());
  EXPECT_EQ(rewritten, ImageBytes(ScrSlotLoaded(id)));
}

TEST_F(CompilerLoad, SourcesUnderEveryScriptExtension) {
  WriteSource("Part.QVH", ":Main\r\n@1 = 1\r\n");
  WriteSource("more.qvi", ":Main\r\n@1 = 2\r\n");
  for (const char* name : {"part.qvs", "MORE"}) {
    const int id = ScrLoad(name);
    ASSERT_LT(id, 0) << name;
    EXPECT_EQ(ScrSlotLoaded(id)->view.codeCount, 4) << name;
  }
  EXPECT_TRUE(fs::exists(dir_ + "/ScrBin/part.qvx"));
  EXPECT_TRUE(fs::exists(dir_ + "/ScrBin/MORE.qvx"));
}

TEST_F(CompilerLoad, SourceWithErrorsStillLoads) {
  WriteSource("bad.qvs", "Frobnicate 1\r\n:Main\r\n@1 = 2\r\n");
  const int id = ScrLoad("bad");
  ASSERT_LT(id, 0);
  EXPECT_EQ(LabelFind(id, "Main", 0), 1);
  EXPECT_EQ(ScrSlotLoaded(id)->view.codeCount, 4);
  // Not kept compiled: the next run compiles it again and reports again.
  EXPECT_FALSE(fs::exists(dir_ + "/ScrBin/bad.qvx"));
}

// The value the first statement of a loaded script stores: "@1 = <n>".
int32_t StoredValue(int id) {
  const ScrSlot* s = ScrSlotLoaded(id);
  for (int32_t i = 0; s && i < s->view.codeCount; ++i) {
    const VMInsn cell = ScrCell(s, VMPosFromCell(i));
    if (cell.opcode == kOperandInt) return static_cast<int32_t>(cell.value);
  }
  return -1;
}

// Loads the script afresh, as a new run would.
int32_t LoadedValue(const char* name) {
  if (int id = ScrSlotFind(name)) ScrSlotFree(id);
  const int id = ScrLoad(name);
  return id < 0 ? StoredValue(id) : -1;
}

TEST_F(CompilerLoad, ASourceNewerThanItsCompiledFileIsCompiledAgain) {
  const auto now = fs::file_time_type::clock::now();
  WriteSource("edit.qvs", ":Main\r\n@1 = 11\r\n");
  fs::last_write_time(dir_ + "/Script/edit.qvs", now - std::chrono::hours(2));
  ASSERT_EQ(LoadedValue("edit"), 11);
  ASSERT_TRUE(fs::exists(dir_ + "/ScrBin/edit.qvx"));
  fs::last_write_time(dir_ + "/ScrBin/edit.qvx", now - std::chrono::hours(1));

  // Edited after it was compiled: the new text runs, and is kept compiled.
  WriteSource("edit.qvs", ":Main\r\n@1 = 22\r\n");
  EXPECT_EQ(LoadedValue("edit"), 22);
  // A compiled file newer than its source is used as it stands.
  WriteSource("edit.qvs", ":Main\r\n@1 = 33\r\n");
  fs::last_write_time(dir_ + "/Script/edit.qvs", now - std::chrono::hours(3));
  EXPECT_EQ(LoadedValue("edit"), 22);
  // The same time counts as not newer.
  fs::last_write_time(dir_ + "/Script/edit.qvs", fs::last_write_time(dir_ + "/ScrBin/edit.qvx"));
  EXPECT_EQ(LoadedValue("edit"), 22);

  // A source inside an archive has the archive's time.
  std::vector<FpkWriterEntry> entries(1);
  entries[0].name = "packed.qvs";
  const std::string text = ":Main\r\n@1 = 44\r\n";
  entries[0].data.assign(text.begin(), text.end());
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(FpkBuildImage("Script\\", entries, &image, &error)) << error;
  std::ofstream(dir_ + "/scripts.fpk", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  fs::last_write_time(dir_ + "/scripts.fpk", now - std::chrono::hours(2));
  ASSERT_GT(FpkMount("scripts.fpk", 0, 0), 0);
  EXPECT_EQ(LoadedValue("packed"), 44);
  // A compiled form of other text, newer than the archive: it is used.
  const char kOther[] = ":Main\r\n@1 = 55\r\n";
  uint8_t* other = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(ScrCompileImage(-1, kOther, static_cast<int32_t>(sizeof kOther - 1), &other, &size), 1);
  WriteQvx("packed", std::vector<uint8_t>(other, other + size));
  std::free(other);
  fs::last_write_time(dir_ + "/ScrBin/packed.qvx", now - std::chrono::hours(1));
  EXPECT_EQ(LoadedValue("packed"), 55);
  // The archive packed again after it: the source wins.
  fs::last_write_time(dir_ + "/scripts.fpk", now);
  EXPECT_EQ(LoadedValue("packed"), 44);
  FpkUnmountAll();
}

}  // namespace
