// qex-pack end to end: what create and fbx write, extract reads back exactly
// as the engine reads it; bad input ends with a message, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives each test its own scratch folder, in which the tool runs, so the tests can use bare file
// names.
class PackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/qex-pack-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs qex-pack in the scratch folder; the exit status, or -1 when it died of a signal.
  int Pack(const std::string& args) {
    // The line goes through the shell, so names with a backslash need single quotes in args. The
    // stderr redirection comes last, which leaves args free to send stdout to a file. Each run
    // overwrites stderr.txt, so it holds the messages of the latest one only.
    std::string command = "cd '" + dir_ + "' && '" QEX_BINARY_DIR "/tools/qex-pack' " + args + " 2>stderr.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Put(const std::string& name, const std::string& data) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next Pack reads it.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << data;
  }
  std::string Get(const std::string& name) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

TEST_F(PackTool, CreateAndExtractRoundTrip) {
  // The fixed seed gives the same bytes in each run. Noise stands for data that hardly compresses,
  // the repeating lines below for data that compresses well.
  std::mt19937 random(3);
  std::string noise(20000, 0);
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i % 13) + "\n";
  Put("plain.txt", text);
  Put("noise.bin", noise);
  Put("secret.dat", text + "!");
  ASSERT_EQ(Pack("fbx noise.bin pic.fbx --type PNG"), 0);
  ASSERT_EQ(Pack("fbx plain.txt text.fbx"), 0);
  // The text is 3614 bytes, so its container must stay under 903.
  EXPECT_LT(Get("text.fbx").size(), text.size() / 4);
  Put("deep.txt", "deep");
  ASSERT_EQ(Pack("create deeper.fpk deep.txt"), 0);
  // Archives are nested three deep: deep.txt in deeper.fpk, that in inner.fpk, that in out.fpk.
  // Prefixes add up on the way, and deeper.fpk has none, so the file is reached as
  // Graph\Sub\deep.txt.
  ASSERT_EQ(Pack("create inner.fpk --prefix 'Sub\\' noise.bin deeper.fpk"), 0);
  // --scramble takes one name, secret.dat, which must also stand in the list of files to pack.
  ASSERT_EQ(Pack("create out.fpk --prefix 'Graph\\' --scramble secret.dat plain.txt pic.fbx text.fbx secret.dat "
                 "inner.fpk"),
            0)
      << Get("stderr.txt");
  // Lookup ignores case, and an .fbx entry comes back as the data it was made from, not as the
  // container.
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"Graph\\plain.txt", text},     {"graph\\PLAIN.TXT", text},         {"Graph\\pic.fbx", noise},
      {"Graph\\text.fbx", text},      {"Graph\\secret.dat", text + "!"}, {"Graph\\Sub\\noise.bin", noise},
      {"Graph\\Sub\\deep.txt", "deep"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Pack(std::string("extract out.fpk '") + c.name + "' got"), 0) << c.name << Get("stderr.txt");
    EXPECT_EQ(Get("got"), c.expected) << c.name;
  }
  // The short names list shows do as well, inner archives' ones too.
  for (const char* short_name : {"plain.txt", "SECRET.DAT", "noise.bin", "deep.txt"}) {
    ASSERT_EQ(Pack(std::string("extract out.fpk ") + short_name + " got"), 0) << short_name << Get("stderr.txt");
    EXPECT_FALSE(Get("got").empty()) << short_name;
  }
  ASSERT_EQ(Pack("list out.fpk > listing.txt"), 0);
  std::string listing = Get("listing.txt");
  EXPECT_NE(listing.find("prefix 'Graph\\Sub\\'"), std::string::npos) << listing;
  // Flags 1 marks the entry that was scrambled.
  EXPECT_NE(listing.find("secret.dat   flags 1"), std::string::npos) << listing;
}

// ア and ヂ are 0x83 0x41 and 0x83 0x61 in Shift-JIS: two names, though the
// trail bytes differ only as a letter's case would.
TEST_F(PackTool, NamesDifferingInADoubleByteCharacterAreTwoEntries) {
  Put("\u30A2.png", "a");
  Put("\u30C2.png", "di");
  // Status 0 already shows two names, since create refuses a name given twice; the different
  // contents then show that each name finds its own entry.
  ASSERT_EQ(Pack("create k.fpk '\u30A2.png' '\u30C2.png'"), 0) << Get("stderr.txt");
  for (const char* name : {"\u30A2.png", "\u30C2.png"}) {
    ASSERT_EQ(Pack(std::string("extract k.fpk '") + name + "' got"), 0) << name << Get("stderr.txt");
    EXPECT_EQ(Get("got"), Get(name)) << name;
  }
}

TEST_F(PackTool, ScrambleAndUnscramble) {
  Put("save.dat", "a save file's bytes");
  ASSERT_EQ(Pack("scramble save.dat save.scr"), 0);
  // The trailer is 8 bytes: 20 + 8 = 28.
  EXPECT_EQ(Get("save.scr").size(), 28u) << "19 bytes, padded to 20, and the trailer";
  ASSERT_EQ(Pack("unscramble save.scr back.dat"), 0);
  // All 19 bytes and no more: the padding byte is gone again.
  EXPECT_EQ(Get("back.dat"), "a save file's bytes");
  EXPECT_EQ(Pack("unscramble save.dat x"), 1) << "not an image of this key";
}

// The engine matches names with '\\' only: a prefix typed with '/' gets '\\'.
TEST_F(PackTool, PrefixWithSlashesGetsBackslashes) {
  Put("a.txt", "slash");
  ASSERT_EQ(Pack("create s.fpk --prefix Graph/face/ a.txt"), 0) << Get("stderr.txt");
  ASSERT_EQ(Pack("extract s.fpk 'Graph\\face\\a.txt' got"), 0) << Get("stderr.txt");
  EXPECT_EQ(Get("got"), "slash");
  ASSERT_EQ(Pack("list s.fpk > listing.txt"), 0);
  EXPECT_NE(Get("listing.txt").find("prefix 'Graph\\face\\'"), std::string::npos) << Get("listing.txt");
}

TEST_F(PackTool, HelpIsUsageOnStdout) {
  ASSERT_EQ(Pack("--help > help.txt"), 0);
  EXPECT_NE(Get("help.txt").find("qex-pack create OUT.fpk"), std::string::npos);
  // Help that was asked for is no error, so nothing may go to stderr.
  EXPECT_TRUE(Get("stderr.txt").empty());
}

TEST_F(PackTool, FailuresEndWithAMessage) {
  Put("a.txt", "x");
  ASSERT_EQ(Pack("create ok.fpk a.txt"), 0);
  std::string archive = Get("ok.fpk");
  // 30 bytes end inside the index, while cutdata.fpk below keeps its index and loses the last 5
  // bytes of b.txt.
  Put("cut.fpk", archive.substr(0, 30));
  Put("b.txt", "a longer second file");
  ASSERT_EQ(Pack("create two.fpk a.txt b.txt"), 0);
  const std::string two = Get("two.fpk");
  Put("cutdata.fpk", two.substr(0, two.size() - 5));
  std::string bad_fbx = "FBX\x01PNG\0\0\0\0\0\xff\xff\0\0\x03\x00\x00\x42";
  bad_fbx[7] = 0;
  Put("bad.fbx", bad_fbx);
  // create packs the broken container without complaint, so the failure has to come from extract.
  ASSERT_EQ(Pack("create badfbx.fpk bad.fbx"), 0);
  const char* failing[] = {
      "extract ok.fpk missing.txt out",  // not in the archive
      "extract cut.fpk a.txt out",       // index cut short
      "extract a.txt a.txt out",         // not an archive
      "extract nothing.fpk a.txt out",   // no such file
      "extract badfbx.fpk bad.fbx out",  // broken container
      "list cut.fpk",                    // index cut short
      "list cutdata.fpk",                // the last entry's data cut short
      "extract cutdata.fpk b.txt out",
      "create x.fpk",                    // nothing to pack
      "create x.fpk --scramble b.txt a.txt",
      "create x.fpk a_name_too_long.txt",
      "create x.fpk a.txt a.txt",
      "create x.fpk a.txt A.TXT",        // one name in two cases
      "create x.fpk fake.fpk",
      "create x.fpk .",
      "fbx missing.bin x.fbx",
      "frobnicate",
  };
  // These files must exist before the loop, or the commands that name them would fail for a
  // missing file and not for the reason under test.
  Put("a_name_too_long.txt", "x");
  Put("A.TXT", "y");
  Put("fake.fpk", "not an archive");
  for (const char* args : failing) {
    int rc = Pack(args);
    // Above 0 rules out both success and the -1 of a crash.
    EXPECT_GT(rc, 0) << args;
    const std::string message = Get("stderr.txt");
    EXPECT_FALSE(message.empty()) << args;
    EXPECT_EQ(message.find("code"), std::string::npos) << "no bare internal codes: " << message;
  }
}

TEST_F(PackTool, DamageNamesTheEntry) {
  Put("a.txt", "first");
  Put("b.txt", "a longer second file");
  ASSERT_EQ(Pack("create two.fpk a.txt b.txt"), 0);
  const std::string two = Get("two.fpk");
  // The 5 missing bytes belong to b.txt, the last entry. The data of a.txt is whole, yet
  // extracting it must fail as well.
  Put("cut.fpk", two.substr(0, two.size() - 5));
  EXPECT_EQ(Pack("list cut.fpk"), 1);
  EXPECT_NE(Get("stderr.txt").find("cut.fpk: truncated or damaged: entry b.txt"), std::string::npos)
      << Get("stderr.txt");
  EXPECT_EQ(Pack("extract cut.fpk a.txt out"), 1) << "a damaged archive is refused whole";
}

}  // namespace
