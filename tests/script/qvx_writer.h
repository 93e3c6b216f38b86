// Writes compiled script files byte by byte from the file format, so that the
// loader is tested against the format and not against our own writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvxtest {

// Builds a script image in memory: cells, labels and strings are appended in program order, then
// Bytes joins them as header, string pool, label records and code. References are kept as offsets
// within their own section, so nothing needs patching afterwards.
struct Cell {
  uint8_t reloc;
  uint8_t args;
  uint16_t opcode;
  uint32_t value;
};

inline Cell Int(int32_t v) { return {0, 0, 0x8000, static_cast<uint32_t>(v)}; }
inline Cell RegRef(int32_t n) { return {0, 0, 0x8010, static_cast<uint32_t>(n)}; }
inline Cell Cmd(uint16_t opcode, uint8_t args) { return {8, args, opcode, 0}; }
inline Cell End() { return {8, 0, 3, 0}; }  // ";"

class QvxWriter {
 public:
  // A string in the pool; returns its offset.
  uint32_t Pool(const std::string& s) {
    // Taken before the insert, so it points at the first character; equal strings are not merged.
    uint32_t at = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), s.begin(), s.end());
    pool_.push_back(0);
    return at;
  }
  Cell Str(const std::string& s) { return {1, 0, 0x8002, Pool(s)}; }
  // A label at the next cell.
  void Label(const std::string& name) {
    // Counts bytes from the start of the code, so a label set after three cells gets 24.
    labels_.push_back({Pool(name), static_cast<uint32_t>(code_.size() * 8)});
  }
  void Add(const Cell& c) { code_.push_back(c); }
  void Add(std::initializer_list<Cell> cells) {
    for (const Cell& c : cells) code_.push_back(c);
  }
  int Cells() const { return static_cast<int>(code_.size()); }

  std::vector<uint8_t> Bytes(uint32_t hash = 0x04AE01A7) const {
    std::vector<uint8_t> f = {'G', 'S', 'X', '1'};
    uint32_t pool = static_cast<uint32_t>(pool_.size());
    uint32_t labels = static_cast<uint32_t>(labels_.size() * 16);
    uint32_t code = static_cast<uint32_t>(code_.size() * 8);
    // The tag and these nine words fill 40 bytes. After the hash come offset and size pairs, with
    // an empty section before the code: 6 pool bytes and one label give offsets 40, 46, 62 and 62.
    for (uint32_t w : {hash, 40u, pool, 40u + pool, labels, 40u + pool + labels, 0u, 40u + pool + labels,
                       code}) {
      Put32(f, w);
    }
    f.insert(f.end(), pool_.begin(), pool_.end());
    for (const auto& l : labels_) {
      Put32(f, 0);
      Put32(f, l.name);
      Put32(f, 0);
      Put32(f, l.offset);
    }
    for (const Cell& c : code_) {
      f.push_back(c.reloc);
      f.push_back(c.args);
      // Low byte first, as in Put32: 0x8002 becomes 02 80.
      f.push_back(static_cast<uint8_t>(c.opcode));
      f.push_back(static_cast<uint8_t>(c.opcode >> 8));
      Put32(f, c.value);
    }
    return f;
  }

 private:
  static void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  struct LabelRec {
    uint32_t name;
    uint32_t offset;
  };
  std::vector<char> pool_;
  std::vector<LabelRec> labels_;
  std::vector<Cell> code_;
};

}  // namespace qvxtest
