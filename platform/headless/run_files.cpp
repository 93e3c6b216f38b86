/*
 * Reads the script that drives a headless run and writes the files the run produces.
 * ParseInputScript splits text into lines and words, checks each event with the small parsing
 * helpers and appends it to the caller's list. The writers are independent of each other:
 * registers and sound go out through the little-endian helpers, pages through libpng. All of them
 * report failure by returning false.
 */
#include "platform/headless/run_files.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

bool ParseNumber(const std::string& word, int64_t* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: 0x1C is 28, and 010 is octal 8. The check below
  // rejects trailing characters, so 12a is no number. Values too large for the type saturate, and
  // the callers' range checks on codes, positions, turns and cursors then refuse them.
  long long v = std::strtoll(word.c_str(), &end, 0);
  if (!end || *end != 0) return false;
  *out = v;
  return true;
}

// Well-formed UTF-8 of code points U+0001-U+10FFFF.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The leading byte gives the sequence length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || b == 0 || i + n > text.size()) return false;
    // The mask strips the length bits. For E3 81 82 it leaves 3, and the two continuation bytes
    // add 1 and 2 as six-bit groups, which makes U+3042.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point for each length, which rejects overlong forms: C0 AF decodes to 0x2F,
    // below the 0x80 that two bytes need. Surrogates are refused as well.
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The text of a line after its first `skip` words, spaces at both ends trimmed.
std::string RestOfLine(const std::string& line, int skip) {
  // Works on the raw line rather than the split words so that inner spacing survives: skipping two
  // words of "12 text a  b" leaves "a  b" with both spaces. A skip of 0 only trims.
  size_t i = 0;
  for (int w = 0; w < skip; ++w) {
    i = line.find_first_not_of(" \t\r", i);
    i = line.find_first_of(" \t\r", i == std::string::npos ? line.size() : i);
    if (i == std::string::npos) return "";
  }
  const size_t first = line.find_first_not_of(" \t\r", i);
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

int32_t Utf8Chars(const std::string& text) {
  int32_t n = 0;
  // Counts the bytes that are not continuation bytes, which equals the number of code points only
  // in well-formed text, so callers run IsUtf8 first.
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

bool ParseUpDown(const std::string& word, bool* down) {
  if (word == "down") *down = true;
  else if (word == "up") *down = false;
  else return false;
  return true;
}

void PutLe32(FILE* f, uint32_t v) {
  // Splitting by shifts gives the same file on any host byte order.
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

void PutLe16(FILE* f, uint16_t v) {
  unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

// Only plain values live across the setjmp.
bool WritePngRows(FILE* f, png_bytep* rows, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a nonzero result, so this branch cleans up both for a
  // missing info struct and for any failure in the calls below.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Stops at the first bad line, but events from earlier lines are already in the list by then.
// Frames need not ascend; events keep the order of the script.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int line_no = 0;
  while (std::getline(lines, line)) {
    ++line_no;
    size_t hash = line.find('#');
    // Cut before anything else is looked at, so a text or compose event cannot contain '#'.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const char* why) {
      // Lines count from 1 and include blank and comment lines, so the number matches what an
      // editor shows. A null error is allowed.
      if (error) *error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    InputEvent ev;
    int64_t v = 0, v2 = 0;
    if (!ParseNumber(w[0], &ev.frame) || ev.frame < 0) return fail("expected a frame number");
    if (w.size() < 2) return fail("expected an event");
    const std::string& kind = w[1];
    if (kind == "key") {
      if (w.size() != 4 || !ParseNumber(w[2], &v) || v < 0 || v > 0xFF) return fail("expected: key <scan code 0-0xFF> down|up");
      ev.kind = InputEvent::kKey;
      ev.code = static_cast<int32_t>(v);
      if (!ParseUpDown(w[3], &ev.down)) return fail("expected down or up");
    } else if (kind == "mouse") {
      if (w.size() != 4 || !ParseNumber(w[2], &v) || !ParseNumber(w[3], &v2) || v < -100000 || v > 100000 ||
          v2 < -100000 || v2 > 100000)
        return fail("expected: mouse <x> <y>");
      ev.kind = InputEvent::kMouse;
      ev.x = static_cast<int32_t>(v);
      ev.y = static_cast<int32_t>(v2);
    } else if (kind == "button") {
      if (w.size() != 4) return fail("expected: button left|right|middle down|up");
      ev.kind = InputEvent::kButton;
      if (w[2] == "left") ev.code = 0;
      else if (w[2] == "right") ev.code = 1;
      else if (w[2] == "middle") ev.code = 2;
      else return fail("expected left, right or middle");
      if (!ParseUpDown(w[3], &ev.down)) return fail("expected down or up");
    } else if (kind == "wheel") {
      if (w.size() != 3 || !ParseNumber(w[2], &v) || v < -273 || v > 273) return fail("expected: wheel <n>");
      ev.kind = InputEvent::kWheel;
      ev.x = static_cast<int32_t>(v);
    } else if (kind == "text") {
      ev.kind = InputEvent::kText;
      ev.text = RestOfLine(line, 2);
      if (ev.text.empty()) return fail("expected: text <UTF-8 text>");
      if (!IsUtf8(ev.text)) return fail("the text is not UTF-8");
    } else if (kind == "compose") {
      if (w.size() < 3 || !ParseNumber(w.back(), &v)) return fail("expected: compose <UTF-8 text> <cursor>");
      ev.kind = InputEvent::kCompose;
      // The cursor is the last word and the text may hold spaces: "5 compose ab cd 2" first yields
      // "ab cd 2", then loses the final word and the space before it. With just three words the
      // text stays empty, so 0 is the only cursor accepted.
      if (w.size() > 3) {
        ev.text = RestOfLine(line, 2);
        ev.text.resize(ev.text.size() - w.back().size());
        ev.text = RestOfLine(ev.text, 0);
      }
      if (!IsUtf8(ev.text)) return fail("the text is not UTF-8");
      // The cursor counts code points, not bytes, and may stand right after the last one.
      if (v < 0 || v > Utf8Chars(ev.text)) return fail("the cursor lies outside the text");
      ev.x = static_cast<int32_t>(v);
    } else if (kind == "close") {
      if (w.size() != 2) return fail("expected: close");
      ev.kind = InputEvent::kClose;
    } else {
      return fail("unknown event");
    }
    events->push_back(ev);
  }
  return true;
}

bool WriteRegisterFile(const std::string& path, const int32_t* regs, int32_t count) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  for (int32_t i = 0; i < count; ++i) PutLe32(f, static_cast<uint32_t>(regs[i]));
  return std::fclose(f) == 0;
}

bool WritePagePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Rows are converted before libpng starts: its errors arrive by longjmp,
  // which must not cross anything with a destructor.
  std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    // Null pixels give a black page of the requested size.
    uint32_t p = pixels ? pixels[i] : 0;
    // Red sits in bits 16 to 23, so 0x00112233 is stored as 11 22 33; the alpha byte is dropped.
    rgb[i * 3 + 0] = static_cast<png_byte>(p >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(p >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(p);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * width * 3;
  bool ok = WritePngRows(f, rows.data(), width, height);
  // fclose comes first in the expression so that the file is closed even when libpng has failed.
  return std::fclose(f) == 0 && ok;
}

bool WriteWav(const std::string& path, const int16_t* samples, size_t frames, int32_t rate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // A frame is two channels of two bytes each, hence 4 bytes.
  uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: the header takes 44, so 36 remain besides the
  // samples.
  PutLe32(f, 36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLe32(f, 16);
  PutLe16(f, 1);  // PCM
  PutLe16(f, 2);
  PutLe32(f, static_cast<uint32_t>(rate));
  // Bytes per second, rate times the frame size: 44100 gives 176400.
  PutLe32(f, static_cast<uint32_t>(rate) * 4);
  PutLe16(f, 4);
  PutLe16(f, 16);
  std::fwrite("data", 1, 4, f);
  PutLe32(f, data_bytes);
  if (samples) {
    for (size_t i = 0; i < frames * 2; ++i) PutLe16(f, static_cast<uint16_t>(samples[i]));
  } else {
    // Null samples write silence of the same length in blocks of up to 4096 bytes; 10000 bytes go
    // out as 4096, 4096 and 1808.
    std::vector<unsigned char> zeros(4096, 0);
    size_t left = data_bytes;
    while (left > 0) {
      size_t n = left < zeros.size() ? left : zeros.size();
      std::fwrite(zeros.data(), 1, n, f);
      left -= n;
    }
  }
  return std::fclose(f) == 0;
}

}  // namespace platform
