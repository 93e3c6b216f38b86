// The input method and the script text fields: the composition split into
// segments by attribute, the text routines over Shift-JIS and UTF-16, the
// committed text going in at the caret within the field's length, the edit
// and finishing keys, a too-long word refused, and what IMMCtrl leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "core/window.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "saves/ime.h"
#include "script/registers.h"
#include "tests/text/escape_fixture.h"

namespace {

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class ImeTest : public EscapeTest {
 protected:
  void SetUp() override {
    EscapeTest::SetUp();
    ImeReset();
    ImeUnicode = 0;
    platform::GetHeadlessTextInput().Reset();
    platform::MessageQueueReset();
    ActionMapReset();
    window.Create("QEX", 800, 600);
    ASSERT_EQ(ImeAttach(&window), 1);
  }
  void TearDown() override {
    ImeDetach();
    ImeReset();
    ImeUnicode = 0;
    platform::GetHeadlessTextInput().Reset();
    platform::MessageQueueReset();
    ActionMapReset();
    EscapeTest::TearDown();
  }
  uint32_t Ctrl(const std::vector<Operand>& ops) { return Run(IMMCtrl, ops); }
  // Field 0 undrawn (character 0), maximum length max, wrap width width,
  // full-width pitch 24 and line pitch 28.
  void Layout(int32_t max, int32_t width, int32_t chr = 0) {
    Ctrl({-1, 0x80, 0, chr, max, width, 0, 1, 30, 24, 28, 0, 0, 0, 0, 0});
  }
  // The field takes the focus and the input method opens, as the frame loop
  // and the first entry pass leave it.
  void Focus(const std::string& text) {
    Ctrl({-1, 0x90, 0, text});
    Ctrl({-1, 0x11, 1});
    Ctrl({-1, 0x91, 0});
    ImeSync();
    Pass(0);
  }
  // Hands every posted message to the input method's filter.
  void Deliver() {
    platform::Msg msg;
    while (platform::PeekMessage(&msg)) {
      if (!platform::GetMessage(&msg)) break;
      platform::Window* w = &window;
      int64_t result = 0;
      ImeWndProc(&w, &msg.message, &msg.wParam, &msg.lParam, &result);
    }
  }
  int32_t Pass(uint32_t finish, uint32_t repeat = 0, uint32_t held = 0) {
    ActionWords.Repeat = repeat;
    ActionWords.Down = held;
    const int32_t key = ImeTextEntryPass(finish, nullptr, nullptr);
    ActionWords = {};
    return key;
  }
  static std::string Text(int f = 0) { return ImeFields[f].text; }
  static int32_t CaretByte(int f = 0) {
    return TextLineCol(ImeFields[f].words[1], ImeFields[f].words[2], ImeFields[f].text, ImeFields[f].caret.column,
                       ImeFields[f].caret.line, nullptr);
  }
  platform::HeadlessWindow window;
};

TEST_F(ImeTest, CompositionSplitsIntoSegmentsByAttribute) {
  // One two-byte character per attribute, and the segment it lands in.
  struct Case {
    std::vector<uint8_t> attrs;
    std::vector<int> segments;
  } cases[] = {
      {{0, 0, 0}, {3, 3, 3}},        // plain input
      {{2, 1, 2}, {0, 2, 4}},        // converted, target, converted
      {{2, 3, 3, 2}, {0, 1, 1, 4}},  // target not yet converted
      {{1, 1, 0, 2}, {2, 2, 3, 5}},  // input after the target, then out of order
      {{2, 2, 1, 3}, {0, 0, 2, 5}},
      {{3, 1}, {1, 5}},
      {{2, 1, 2, 0}, {0, 2, 4, 5}},
      {{5, 0, 4}, {6, 3, 5}},        // fixed conversions and errors anywhere
      {{7, 0}, {5, 3}},              // an unknown attribute is out of order
  };
  const std::string kana = Sjis("あいうえ");
  for (const Case& c : cases) {
    std::memset(&ImeSegments, 0, sizeof ImeSegments);
    std::string comp = kana.substr(0, 2 * c.attrs.size());
    std::vector<uint8_t> perByte;
    for (uint8_t a : c.attrs) perByte.insert(perByte.end(), {a, a});
    ImeSplitSegments(comp.data(), static_cast<int32_t>(comp.size()), perByte.data(), static_cast<int32_t>(perByte.size()));
    std::string expect[kImeSegments];
    uint32_t presence = 0;
    for (size_t i = 0; i < c.segments.size(); ++i) {
      expect[c.segments[i]] += comp.substr(2 * i, 2);
      presence |= 1u << c.segments[i];
    }
    for (int s = 0; s < kImeSegments; ++s) {
      EXPECT_EQ(std::string(ImeSegments.text[s], static_cast<size_t>(ImeSegments.length[s])), expect[s])
          << "segment " << s << " of case starting " << int(c.attrs[0]);
    }
    EXPECT_EQ(ImeSegments.presence, presence);
  }
  // A one-byte character takes the attribute at its own byte; a character
  // beyond the attributes is out of order.
  std::memset(&ImeSegments, 0, sizeof ImeSegments);
  const std::string mixed = "\xB1" + Sjis("あ") + "a";
  const uint8_t attrs[3] = {0, 0, 0};
  ImeSplitSegments(mixed.data(), 4, attrs, 3);
  EXPECT_EQ(std::string(ImeSegments.text[3]), "\xB1" + Sjis("あ"));
  EXPECT_EQ(std::string(ImeSegments.text[5]), "a");
}

TEST_F(ImeTest, CharacterWidthsInBothForms) {
  struct Case {
    std::string text;
    int32_t pos;
    int32_t bytes, columns, prev;
  } sjis[] = {
      {"a" + Sjis("あ") + "b", 0, 1, 1, 0},
      {"a" + Sjis("あ") + "b", 1, 2, 2, 0},
      {"a" + Sjis("あ") + "b", 3, 1, 1, 1},
      {"a" + Sjis("あ") + "b", 4, 0, 0, 3},
      {"\xB1z", 0, 1, 1, 0},  // half-width katakana
      {"a\x82", 1, 1, 1, 0},  // a lead byte cut off by the end is one byte, never a pair
  };
  for (const Case& c : sjis) {
    TextCharInfo ch{};
    EXPECT_EQ(TextCharWidth(c.text.c_str(), c.pos, &ch), c.pos + c.bytes) << c.pos;
    EXPECT_EQ(ch.bytes, c.bytes);
    EXPECT_EQ(ch.columns, c.columns);
    EXPECT_EQ(TextPrevChar(c.text.c_str(), c.pos, nullptr), c.prev) << c.pos;
  }
  ImeUnicode = 1;
  const char16_t wide[] = {u'a', 0x3042, 0xFF71, 0xD83D, 0xDE00, 0};
  const char* w = reinterpret_cast<const char*>(wide);
  struct WideCase {
    int32_t pos, bytes, columns, prev;
  } wides[] = {{0, 2, 1, 0}, {2, 2, 2, 0}, {4, 2, 1, 2}, {6, 4, 2, 4}, {10, 0, 0, 6}};
  for (const WideCase& c : wides) {
    TextCharInfo ch{};
    EXPECT_EQ(TextCharWidth(w, c.pos, &ch), c.pos + c.bytes) << c.pos;
    EXPECT_EQ(ch.columns, c.columns) << c.pos;
    EXPECT_EQ(TextPrevChar(w, c.pos, nullptr), c.prev) << c.pos;
  }
}

TEST_F(ImeTest, WrappingPutsTheCaretWhereTheFieldShowsIt) {
  const std::string kanaTail = "abc" + Sjis("あ");
  struct Case {
    std::string text;
    int32_t limit, width, pos;
    ImeCaret caret;
  } cases[] = {
      {"abcdef", 100, 4, 0, {0, 0, 0}},
      {"abcdef", 100, 4, 3, {3, 0, 0}},
      {"abcdef", 100, 4, 4, {0, 1, 0}},  // an exactly full line puts the caret on the next
      {"abcdef", 100, 4, 6, {2, 1, 1}},
      {kanaTail, 100, 4, 5, {2, 1, 1}},  // a full-width character that would pass breaks before it
      {"abcdef", 4, 4, 4, {4, 0, 0}},    // no breaks at or past the limit
      {"abcdef", 4, 4, 6, {6, 0, 1}},
  };
  for (const Case& c : cases) {
    const ImeCaret got = TextWrapPos(c.limit, c.width, c.text.c_str(), c.pos);
    EXPECT_EQ(got.column, c.caret.column) << c.text << " at " << c.pos;
    EXPECT_EQ(got.line, c.caret.line) << c.text << " at " << c.pos;
    EXPECT_EQ(got.atEnd, c.caret.atEnd) << c.text << " at " << c.pos;
    int32_t atEnd = -1;
    EXPECT_EQ(TextLineCol(c.limit, c.width, c.text.c_str(), got.column, got.line, &atEnd), c.pos);
    EXPECT_EQ(atEnd, c.caret.atEnd);
  }
  // Past the end of a line: the next line's first character; past the text: its end.
  EXPECT_EQ(TextLineCol(100, 4, "abcdef", 9, 0, nullptr), 4);
  int32_t atEnd = 0;
  EXPECT_EQ(TextLineCol(100, 4, "abcdef", 0, 5, &atEnd), 6);
  EXPECT_EQ(atEnd, 1);
}

TEST_F(ImeTest, FilteringAndEscaping) {
  char out[64];
  struct Case {
    std::string in, deleted, inserted;
  } cases[] = {
      {"a\x01" "b\x7F\x80" "c", "abc", "a\x01" "b\x7F\x80" "c"},
      {Sjis("名前"), Sjis("名前"), Sjis("名前")},
      {"a\x82", "a", "a\x82"},                   // a lone lead byte at the end goes
      {"\xB1#\\", "\xB1#\\", "\xB1\\#\\\\"},     // half-width kana kept; '#' and backslash escaped
      {"\x83\x5C", "\x83\x5C", "\x83\x5C"},      // a trail byte 0x5C is no backslash
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextDeleteChar(out, sizeof out, c.in.c_str()), static_cast<int32_t>(c.deleted.size()));
    EXPECT_EQ(std::string(out), c.deleted);
    EXPECT_EQ(TextInsertChar(out, sizeof out, c.in.c_str()), static_cast<int32_t>(c.inserted.size()));
    EXPECT_EQ(std::string(out), c.inserted);
  }
  // Bounded by the destination: an escape and its character go together or not at all.
  EXPECT_EQ(TextInsertChar(out, 4, "a##"), 3);
  EXPECT_EQ(std::string(out), "a\\#");
  EXPECT_EQ(TextDeleteChar(out, 3, Sjis("あい").c_str()), 2);
}

TEST_F(ImeTest, CommittedTextGoesInAtTheCaretWithinTheMaximumLength) {
  Layout(12, 40);
  Focus(Sjis("あいうえお"));
  ImeFields[0].caret = TextWrapPos(12, 40, ImeFields[0].text, 6);
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("かき"));
  Deliver();
  Pass(0);
  // Both go in; of the old tail only the first character still fits.
  EXPECT_EQ(Text(), Sjis("あいうかきえ"));
  EXPECT_EQ(CaretByte(), 10);
  EXPECT_EQ(ImeFields[0].caret.column, 10);
  // A full field takes nothing more.
  ImeFields[0].caret = TextWrapPos(12, 40, ImeFields[0].text, 12);
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("く"));
  Deliver();
  Pass(0);
  EXPECT_EQ(Text(), Sjis("あいうかきえ"));
}

TEST_F(ImeTest, CharactersWithoutAShiftJisFormAreRefused) {
  Layout(40, 40);
  Focus("");
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("名\xF0\x9F\x98\x80前"));
  Deliver();
  Pass(0);
  EXPECT_EQ(Text(), Sjis("名前"));
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("\xF0\x9F\x98\x80"));
  Deliver();
  Pass(0);
  EXPECT_EQ(Text(), Sjis("名前"));
}

TEST_F(ImeTest, CommitsArrivingBeforeTheNextPassAreAllKept) {
  Layout(40, 40);
  Focus("");
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("な"));
  Deliver();
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("まえ"));
  Deliver();
  Pass(0);
  EXPECT_EQ(Text(), Sjis("なまえ"));
}

TEST_F(ImeTest, EditKeys) {
  const std::string text = Sjis("あい") + "b";  // bytes: あ 0-1, い 2-3, b 4
  struct Case {
    int32_t caret;
    uint32_t repeat;
    std::string text;
    int32_t after;
  } cases[] = {
      {0, 1u << 25, text, 0},                    // Backspace at the start
      {5, 1u << 24, text, 5},                    // Delete at the end
      {2, 1u << 24, Sjis("あ") + "b", 2},        // Delete the character at the caret
      {4, 1u << 25, Sjis("あ") + "b", 2},        // Backspace the one before
      {4, 1u << 0, text, 2},                     // one character back
      {0, 1u << 1, text, 2},                     // one forward
      {0, 1u << 0, text, 0},
      {5, 1u << 1, text, 5},
  };
  for (const Case& c : cases) {
    ImeReset();
    ASSERT_EQ(ImeAttach(&window), 1);
    Layout(40, 40);
    Focus(text);
    ImeFields[0].caret = TextWrapPos(40, 40, ImeFields[0].text, c.caret);
    Pass(0, c.repeat);
    EXPECT_EQ(Text(), c.text) << "caret " << c.caret << " keys " << c.repeat;
    EXPECT_EQ(CaretByte(), c.after) << "caret " << c.caret << " keys " << c.repeat;
  }
}

TEST_F(ImeTest, UpAndDownMoveBetweenLines) {
  Layout(40, 4);
  Focus("abcdefghij");  // lines abcd / efgh / ij
  ImeFields[0].caret = TextWrapPos(40, 4, ImeFields[0].text, 6);  // g: column 2 of line 1
  Pass(0, 1u << 2);
  EXPECT_EQ(CaretByte(), 2);
  Pass(0, 1u << 3);
  EXPECT_EQ(CaretByte(), 6);
  Pass(0, 1u << 3);  // line 2 ends at column 2
  EXPECT_EQ(CaretByte(), 10);
  Pass(0, 1u << 2);
  EXPECT_EQ(CaretByte(), 6);
}

TEST_F(ImeTest, CaretKeysWaitWhileAWordIsComposed) {
  Layout(40, 40);
  Focus("ab");
  ASSERT_TRUE(platform::GetHeadlessTextInput().Compose("か", 1));
  Deliver();
  EXPECT_EQ(std::string(ImeSegments.text[3]), Sjis("か"));
  Pass(0, (1u << 0) | (1u << 25));
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(CaretByte(), 2);
  // The caret is shown after the word being composed.
  EXPECT_EQ(ImeFields[0].shown.column, 4);
}

TEST_F(ImeTest, ClosingTheFieldDropsTheWordBeingComposed) {
  Layout(40, 40);
  Focus("ab");
  ASSERT_TRUE(platform::GetHeadlessTextInput().Compose("か", 1));
  Deliver();
  ASSERT_EQ(ImeSegments.presence, 1u << 3);
  Ctrl({-1, 0x93});
  ImeSync();
  Deliver();
  EXPECT_EQ(ImeSegments.presence, 0u);
  EXPECT_EQ(ImeSegments.length[3], 0);
  EXPECT_EQ(Text(), "ab");
}

TEST_F(ImeTest, FinishingKeys) {
  const uint32_t tab = 1u << 26, enter = 1u << 27, esc = 1u << 28;
  struct Case {
    uint32_t held, finish;
    int32_t key;
  } cases[] = {
      {enter, 0x10, 0x10},
      {enter, 0, 0},  // Enter never ends an entry that does not ask for it
      {tab, 0x1, 1},
      {tab, 0x10, 0},
      {esc, 0x10000000, 0x10000000},
      {tab | enter, 0x11, 0x10},  // the later one wins
      {enter | esc, 0x10000010, 0x10000000},
  };
  Layout(40, 40);
  Focus("ab");
  for (const Case& c : cases) {
    // Every pass while the key is held.
    EXPECT_EQ(Pass(c.finish, 0, c.held), c.key) << c.held << " " << c.finish;
    EXPECT_EQ(Pass(c.finish, 0, c.held), c.key) << c.held << " " << c.finish;
  }
  // A pass that closes the entry reads no keys.
  EXPECT_EQ(Pass(0x80000000u | 0x10, 0, enter), 0);
}

TEST_F(ImeTest, TooLongAWordIsRefusedAndTheOneBeforeKept) {
  Layout(200, 40);
  Focus("");
  platform::HeadlessTextInput& input = platform::GetHeadlessTextInput();
  ASSERT_TRUE(input.Compose("あいう", 3));
  Deliver();
  ASSERT_EQ(std::string(ImeSegments.text[3]), Sjis("あいう"));
  // 40 bytes against the default of 32.
  ASSERT_TRUE(input.Compose("あいうえおかきくけこさしすせそたちつてと", 20));
  Deliver();
  EXPECT_EQ(input.cancels(), 1);
  EXPECT_EQ(input.Composition().text, "あいう");
  EXPECT_EQ(std::string(ImeSegments.text[3]), Sjis("あいう"));
  // A limit lowered under the word kept cuts it to whole characters.
  Ctrl({-1, 0x61, 5});
  ASSERT_TRUE(input.Compose("あいうえ", 4));
  Deliver();
  EXPECT_EQ(input.Composition().text, "あい");
  EXPECT_EQ(std::string(ImeSegments.text[3]), Sjis("あい"));
}

TEST_F(ImeTest, TextInputIsOnOnlyWhileAFieldHasTheFocus) {
  platform::HeadlessTextInput& input = platform::GetHeadlessTextInput();
  Layout(40, 40);
  Ctrl({-1, 0});
  ImeSync();
  EXPECT_FALSE(input.Active());
  EXPECT_FALSE(input.Commit("a"));
  Ctrl({-1, 0x11, 1});
  Ctrl({-1, 0x91, 0});
  EXPECT_EQ(ImeTextEntry, 1);
  ImeSync();
  EXPECT_TRUE(input.Active());
  EXPECT_EQ(ImeGetOpenA(), 1);
  Ctrl({-1, 0x93});
  ImeSync();
  EXPECT_FALSE(input.Active());
  EXPECT_EQ(ImeGetOpenA(), 0);
}

// A system dialog takes the input method from a script field for as long as
// it is open: the field keeps what was committed for it, loses the word it
// was composing, and gets nothing typed into the dialog.
TEST_F(ImeTest, ASystemDialogAndAFieldNeverHoldTheInputMethodTogether) {
  platform::HeadlessTextInput& input = platform::GetHeadlessTextInput();
  Layout(40, 40);
  Focus("ab");
  ASSERT_TRUE(input.Compose("か", 1));
  Deliver();
  ASSERT_EQ(ImeSegments.length[3], 2);
  ASSERT_TRUE(input.Commit("の"));  // its messages still wait in the queue
  ASSERT_TRUE(input.Compose("き", 1));

  platform::Dialog dialog;
  dialog.width = 200;
  dialog.height = 80;
  dialog.Add(10, platform::kDlgEdit, 10, 10, 120, 20);
  dialog.Add(platform::DLG_IDOK, platform::kDlgButton, 10, 40, 60, 20, "OK");
  dialog.proc = [](platform::Dialog& d, const platform::DlgEvent& e) -> int32_t {
    if (e.message == platform::DLG_COMMAND && e.id == platform::DLG_IDOK) d.End(0);
    return 0;
  };
  platform::ScriptedDialogHost host;
  host.OnDialog([&](platform::Dialog& d) {
    ImeSync();  // the scripts' open mode waits while the dialog holds the input method
    EXPECT_FALSE(input.Open());
    d.Focus(10);
    EXPECT_TRUE(input.Commit("名"));
  });
  host.OnDialog([&](platform::Dialog& d) { d.Click(platform::DLG_IDOK); });
  platform::SetDialogHost(&host);
  ImeDialogBegin();
  EXPECT_EQ(ImeSegments.length[3], 0) << "the field's word is dropped";
  EXPECT_EQ(platform::DialogRun(dialog), 0);
  ImeDialogEnd();
  platform::SetDialogHost(nullptr);
  EXPECT_EQ(dialog.Find(10)->text, Sjis("名"));

  ImeSync();
  Deliver();
  EXPECT_TRUE(input.Active()) << "the field has the input method again";
  Pass(0);
  EXPECT_EQ(Text(), "ab" + Sjis("の"));
  EXPECT_EQ(ImeSegments.presence & 0x7Fu, 0u);
}

TEST_F(ImeTest, MessagesAreSwallowedUnlessTheSystemDrawsTheWord) {
  platform::Window* w = &window;
  uint32_t message = platform::WM_IME_STARTCOMPOSITION;
  uint64_t wParam = 0;
  int64_t lParam = 0x7FFFFFFF, result = 0;
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 1);
  message = platform::WM_IME_SETCONTEXT;
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 0);
  EXPECT_EQ(lParam, 0x3FFFFFF0);
  message = platform::WM_IME_NOTIFY;
  wParam = 3;
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 1);
  EXPECT_EQ(ImeTextEntry, 1);
  // With the entry mode on, the system's own handling goes on.
  Ctrl({-1, 0x31, 1});
  ImeSync();
  message = platform::WM_IME_STARTCOMPOSITION;
  lParam = 0x7FFFFFFF;
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 0);
  message = platform::WM_IME_SETCONTEXT;
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 0);
  EXPECT_EQ(lParam, 0x7FFFFFFF);
  // Without a context nothing is handled.
  ImeDetach();
  EXPECT_EQ(ImeWndProc(&w, &message, &wParam, &lParam, &result), 0);
  EXPECT_EQ(ImeGetComposition(platform::GCS_COMPSTR, nullptr, 0), -1);
}

TEST_F(ImeTest, ConversionRequestsLastBitWins) {
  struct Case {
    int32_t conversionMask, sentenceMask, conversion, sentence;
  } cases[] = {
      {0x4000, 0, 25, 0}, {0x4000 | 0x1, 0, 0, 0}, {0x2000 | 0x400, 0x10, 9, 8}, {0x20, 0x8 | 0x2, 19, 4},
  };
  for (const Case& c : cases) {
    platform::GetTextInput().SetConversion(0, 0);
    Ctrl({-1, 0x41, c.conversionMask});
    Ctrl({-1, 0x51, c.sentenceMask});
    ImeSync();
    int32_t conversion = -1, sentence = -1;
    ImeGetConversion(&conversion, &sentence);
    EXPECT_EQ(conversion, c.conversion);
    EXPECT_EQ(sentence, c.sentence);
  }
}

TEST_F(ImeTest, FieldsAndRegistersStayInBounds) {
  // Fields outside 0-3 are left alone.
  Ctrl({-1, 0x80, 4, 1, 2, 3});
  Ctrl({-1, 0x90, -1, "x"});
  Ctrl({-1, 0x81, 0, 8, 1, 2, 3, 4, 5});
  for (const ImeField& f : ImeFields) EXPECT_EQ(f.words[0], 0);
  // Text copied to a string register near the end of the file is cut at a
  // character boundary before the end.
  Layout(40, 40);
  Ctrl({-1, 0x90, 0, Sjis("あいう")});
  Ctrl({-1, 0x94, 4999, 0});
  const uint8_t* last = RegBytes() + 4 * 4999;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), 3), Sjis("あ") + std::string(1, '\0'));
  // The whole text, and a segment, into an ordinary register.
  Ctrl({-1, 0x94, 600, 0});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RegBytes() + 4 * 600)), Sjis("あいう"));
  Ctrl({-1, 0x91, 0});
  Ctrl({-1, 0x11, 1});
  ImeSync();
  ASSERT_TRUE(platform::GetHeadlessTextInput().Compose("か", 1));
  Deliver();
  Ctrl({-1, 0x94, 700, 4});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RegBytes() + 4 * 700)), Sjis("か"));
}

TEST_F(ImeTest, TheUtf16FormComposesInUnitsAndReportsShiftJis) {
  ImeUnicode = 1;
  Layout(40, 40);
  Focus(Sjis("名"));
  ASSERT_EQ(std::memcmp(ImeFields[0].text, u"\u540D", 4), 0);
  ASSERT_TRUE(platform::GetHeadlessTextInput().Compose("かな", 2, 1, 1));
  Deliver();
  // The target clause converted, the unit before it converted too.
  EXPECT_EQ(ImeSegments.length[0], 2);
  EXPECT_EQ(ImeSegments.length[2], 2);
  EXPECT_EQ(std::memcmp(ImeSegments.text[2], u"\u306A", 2), 0);
  ASSERT_TRUE(platform::GetHeadlessTextInput().Commit("前"));
  Deliver();
  Pass(0);
  Ctrl({-1, 0x94, 600, 0});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RegBytes() + 4 * 600)), Sjis("名前"));
  EXPECT_EQ(ImeFields[0].caret.column, 4);
}

TEST_F(ImeTest, ClearingAllFieldsKeepsTheirTexts) {
  for (int f = 0; f < kImeFields; ++f) {
    Ctrl({-1, 0x80, f, 5, 40, 40});
    Ctrl({-1, 0x81, f, 7, 1, 2, 3, 4, 5});
    Ctrl({-1, 0x90, f, "abc"});
  }
  Ctrl({-1, 0xFF, 2});
  EXPECT_EQ(ImeFields[2].words[1], 0);
  EXPECT_EQ(ImeFields[1].words[1], 40);
  Ctrl({-1, 0xFF, -1});
  for (const ImeField& f : ImeFields) {
    for (int32_t w : f.words) EXPECT_EQ(w, 0);
    EXPECT_EQ(f.styles[7][0], 0);
    EXPECT_EQ(Text(static_cast<int>(&f - ImeFields)), "abc");
  }
}

TEST_F(ImeTest, EntryPassReportsTheCaretAndTheResult) {
  Layout(40, 40);
  Focus("abcd");
  Run(IMMCtrl, {50, 0x92, 0x10, 51, 52});
  EXPECT_EQ(Reg[50], 0);
  EXPECT_EQ(Reg[51], 24 * 4 / 2);
  EXPECT_EQ(Reg[52], 0);
}

TEST_F(ImeTest, DeletingRedrawsTheField) {
  // Field 0 shown by the window character of the fixture (its page, surface 70).
  Layout(40, 30, kWinChr);
  Ctrl({-1, 0x81, 0, 7, 1, -1, -1, -1, 0});
  Fill(kWhite);
  Focus("abc");
  Pass(0, 1u << 0);
  Pass(0, 1u << 0);  // the caret onto the b
  const int inkBefore = Count(kPage, kKey);
  ASSERT_GT(inkBefore, 0);
  ASSERT_LT(inkBefore, 400 * 200);  // the page was cleared before the text was drawn
  // Delete leaves the caret where it is: the text changed all the same.
  Pass(0, 1u << 24);
  ASSERT_EQ(Text(), "ac");
  const int inkAfter = Count(kPage, kKey);
  EXPECT_GT(inkAfter, 0);
  EXPECT_LT(inkAfter, inkBefore);
}

}  // namespace
