// The script machine of the benchmarks: a game folder of scripts under the
// temporary folder, the machine started on its _system.qvs, and a run of the
// main task from a label until it yields.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/app.h"
#include "files/file.h"
#include "script/interpreter.h"
#include "script/script_cache.h"
#include "script/tasks.h"

struct BenchMachine {
  // scripts: paths under Script/ and their text; the first is _system.qvs.
  BenchMachine(const char* tag, std::initializer_list<std::pair<const char*, const char*>> scripts) {
    dir = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(getpid()));
    for (const auto& [path, text] : scripts) {
      const std::filesystem::path file = dir / "Script" / path;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << text;
    }
    FileSetBaseDir(dir.c_str());
    EngineActive = 1;
    VMInit();
    VMstartMain("_system.qvs");
    id = ChrTable[kChrMain]->scriptId;
  }
  ~BenchMachine() {
    VMShutdown();
    TasksReset();
    ScrCacheReset();
    FileSetBaseDir("");
    std::filesystem::remove_all(dir);
  }
  void RunFrom(const char* label) {
    CurTask = kChrMain;
    CurChr = ChrTable[kChrMain];
    CurScriptId = id;
    CurChr->waitMs = 0;
    uint32_t status = 0;
    benchmark::DoNotOptimize(VMrun(LabelFind(id, label, 0), &status));
  }
  std::filesystem::path dir;
  int id = 0;
};
