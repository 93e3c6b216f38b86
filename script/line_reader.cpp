/*
 * Splits script source into lines for the compiler. ScrReadLine first has ScrSkipBlank pass over
 * blanks, line ends and comments, then classifies the line by its first character and copies it,
 * so the caller feeds the returned pointer back in to get the next line. Copying and skipping both
 * step by whole Shift-JIS characters, which keeps a pair together in the buffer.
 */
#include "script/line_reader.h"

#include "script/emitter.h"
#include "script/lexer.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A character of source text: a lead byte takes its trail byte along unless
// the line or the text ends there.
int UnitLen(const char* p) { return (ScrIsPair(p) && !IsLineEnd(p[1])) ? 2 : 1; }

bool KeywordAt(const char* p, const char* word) {
  int i = 0;
  for (; word[i]; ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  // The keyword must be followed by white space: "#define X" matches, while "#defined" and a
  // "#define" at the very end of the text do not and stay plain directives.
  return ScrIsSpace(static_cast<uint8_t>(p[i]));
}

uint32_t DirectiveKind(const char* p) {
  if (platform::IsSjisLeadByte(p[1])) return kLineDirective;
  if (KeywordAt(p + 1, "include")) return kLineInclude;
  if (KeywordAt(p + 1, "incdef")) return kLineIncdef;
  if (KeywordAt(p + 1, "define")) return kLineDefine;
  return kLineDirective;
}

}  // namespace

const char* ScrSkipBlank(const char* p, uint32_t mask) {
  for (;;) {
    const char c = *p;
    if (c == 0) return p;
    if (c == '/' && p[1] == '/') {
      if (!(mask & kSkipComment)) return p;
      while (*p && !IsLineEnd(*p)) p += UnitLen(p);
      while (IsLineEnd(*p)) ++p;
      continue;
    }
    // A character whose mask bit is clear yields 0 here and ends the skip.
    if (IsLineEnd(c) ? (mask & kSkipLineEnd) : c == '\t' ? (mask & kSkipTab)
        : c == ' ' ? (mask & kSkipSpace) : c == ',' ? (mask & kSkipComma) : 0) {
      ++p;
      continue;
    }
    return p;
  }
}

const char* ScrReadLine(const char* source, char* buffer, int size, uint32_t* kind) {
  const char* p = ScrSkipBlank(source, kSkipSpace | kSkipTab | kSkipLineEnd | kSkipComment);
  uint32_t lineKind;
  switch (*p) {
    case 0: lineKind = kLineEnd; break;
    case '#': lineKind = DirectiveKind(p); break;
    case ':': lineKind = kLineLabel; break;
    case '@': lineKind = kLineAt; break;
    case '{': lineKind = kLineBlock; break;
    default: lineKind = kLineOther; break;
  }
  int used = 0;
  bool overflow = false;
  while (*p && !IsLineEnd(*p)) {
    const int unit = UnitLen(p);
    if (used + unit > size) {
      overflow = true;
      break;
    }
    for (int i = 0; i < unit; ++i) buffer[used++] = *p++;
  }
  // A line of exactly `size` bytes passes the loop's test but leaves no room for the NUL, so it
  // counts as overflow too; 8192 bytes hold at most 8191 of text.
  if (!overflow && used >= size) overflow = true;
  if (overflow) {
    // The rest of an over-long line is dropped with it: compiling a cut line
    // would give wrong code.
    ScrCompileMessage("Line Buffer Overflow.\n");
    while (*p && !IsLineEnd(*p)) p += UnitLen(p);
    while (IsLineEnd(*p)) ++p;
    if (size > 0) buffer[0] = 0;
    return p;
  }
  while (IsLineEnd(*p)) ++p;
  buffer[used] = 0;
  *kind = lineKind;
  return p;
}
