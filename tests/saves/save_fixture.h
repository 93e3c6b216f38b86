// A scratch program folder for the save tests: the global arrays, name sets,
// snapshot and registers start empty, and the scrambler has a key.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "saves/global_save.h"
#include "saves/save_slots.h"
#include "saves/skip.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/files/file_test_support.h"
#include "tests/script/operand_cells.h"

class SaveTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    IGblReset();
    SaveSlotsReset();
    RegReset();
    VMInterpreterReset();
    std::memset(SaveSnapshot, 0, sizeof SaveSnapshot);
    SkipWord = 0;
  }
  void TearDown() override {
    IGblReset();
    SaveSlotsReset();
    GameFolderTest::TearDown();
  }
  bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::path(root_) / path); }
  static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
  static void SetWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  }
  // Puts text into string register n, for the string operands of a handler.
  static VMInsn Text(int n, const char* text) {
    std::strcpy(reinterpret_cast<char*>(RegBytes() + 4 * n), text);
    return IntCell(n);
  }
};
