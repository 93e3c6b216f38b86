// qex-docs: writes the reference page of the script language from the
// command table and the notes that say what each command does.
//
//   qex-docs NOTES > docs/commands.md
//
// The notes file holds the page's opening, a line "%%", then one line a
// command: name, tab, operands, tab, what it does ('#' lines are comments; a
// name the table holds twice is written name@opcode). A note for a name the
// table does not hold ends the program with status 1, so the page and the
// table cannot drift apart.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "script/command_table.h"

namespace {

struct Note {
  std::string operands, text;
};

bool NameShared(int opcode) {
  for (int i = 0; i < kCmdCount; ++i)
    if (i != opcode && std::strcmp(CmdTable[i].name, CmdTable[opcode].name) == 0) return true;
  return false;
}

std::string Key(int opcode) {
  std::string key = CmdTable[opcode].name;
  if (NameShared(opcode)) key += "@" + std::to_string(opcode);
  return key;
}

// The operand counts of the table, where no note names the operands.
std::string Counts(const CmdRec& r) {
  const int low = r.leftOperands + r.minRight;
  if (r.maxRight == kCmdAnyCount) return std::to_string(low) + " or more";
  const int high = r.leftOperands + r.maxRight;
  if (high == 0) return "";
  return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
}

// Table cells hold '|' and '`' escaped for Markdown.
std::string Cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else out += c;
  }
  return out;
}

std::string Code(const std::string& name) {
  // A name with a backquote would end the code span: none has one, but the
  // double span keeps "`" safe all the same.
  return name.find('`') == std::string::npos ? "`" + Cell(name) + "`" : "`` " + Cell(name) + " ``";
}

struct Section {
  const char* title;
  int first, end;
};

const Section kSections[] = {
    {"Punctuation and operators", 0, kOpFirstFunction},
    {"Functions (`%` names, used in expressions)", kOpFirstFunction, kOpFirstEscape},
    {"Text escapes (inside `{` ... `}`)", kOpFirstEscape, kOpFirstCommand},
    {"Commands", kOpFirstCommand, kCmdCount},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs("usage: qex-docs NOTES > commands.md\n", argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qex-docs: cannot read %s\n", argv[1]);
    return 1;
  }
  CmdBindAll();
  std::map<std::string, int> opcodes;
  for (int i = 0; i < kCmdCount; ++i) opcodes[Key(i)] = i;

  std::string opening, line;
  bool in_notes = false;
  int line_number = 0;
  std::map<int, Note> notes;
  while (std::getline(in, line)) {
    ++line_number;
    if (!in_notes) {
      if (line == "%%") in_notes = true;
      else opening += line + "\n";
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    Note note;
    std::getline(fields, name, '\t');
    std::getline(fields, note.operands, '\t');
    std::getline(fields, note.text);
    auto it = opcodes.find(name);
    if (it == opcodes.end()) {
      std::fprintf(stderr, "%s:%d: no command %s in the command table\n", argv[1], line_number, name.c_str());
      return 1;
    }
    if (notes.count(it->second)) {
      std::fprintf(stderr, "%s:%d: %s has a note already\n", argv[1], line_number, name.c_str());
      return 1;
    }
    notes[it->second] = note;
  }
  if (!in_notes) {
    std::fprintf(stderr, "qex-docs: %s has no line %%%%\n", argv[1]);
    return 1;
  }

  std::printf("%s", opening.c_str());
  std::printf("<!-- Made by qex-docs from the command table and docs/command_notes.txt: edit those. -->\n");
  for (const Section& section : kSections) {
    std::printf("\n## %s\n\n| name | operands | what it does |\n|---|---|---|\n", section.title);
    for (int i = section.first; i < section.end; ++i) {
      const CmdRec& r = CmdTable[i];
      // The block ends do nothing when they run: the compiler placed them.
      const bool built = (r.run && r.run != CmdEmptyRun) || i == kOpEndIf || i == kOpEndSwitch;
      // Records that never run are the compiler's own punctuation.
      const bool runs = r.run != nullptr;
      auto note = notes.find(i);
      std::string operands = note != notes.end() ? note->second.operands : Counts(r);
      std::string text = note != notes.end() ? note->second.text : "";
      if (runs && !built && text.empty()) text = "not built yet";
      else if (runs && !built && text.find("nothing") != 0) text += " (not built yet)";
      if (!runs && text.empty()) text = "punctuation of the compiler";
      std::printf("| %s | %s | %s |\n", Code(r.name).c_str(), Cell(operands).c_str(), Cell(text).c_str());
    }
  }
  return 0;
}
