#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncodingTest, ExactFormsFailOnBadBytesAndHandleLongText) {
  std::string out;
  EXPECT_FALSE(platform::SjisToUtf8("a\x81", &out));  // cut-off pair
  EXPECT_FALSE(platform::Utf8ToSjis("\xff", &out));
  // Half-width katakana grow to three bytes each: far more than one buffer's worth.
  std::string kana(2000, '\xB1');
  ASSERT_TRUE(platform::SjisToUtf8(kana, &out));
  ASSERT_EQ(out.size(), 6000u);
  EXPECT_EQ(out.substr(5997), "\xEF\xBD\xB1");
  std::string back;
  ASSERT_TRUE(platform::Utf8ToSjis(out, &back));
  EXPECT_EQ(back, kana);
}

TEST(TextEncodingTest, PlaceholdersKeepTheRestInTheTargetEncoding) {
  std::string out;
  ASSERT_TRUE(platform::ConvertWithPlaceholders("\x82\xA0z\x81", "UTF-8", "CP932", &out));  // cut off at the end
  EXPECT_EQ(out, "\xE3\x81\x82z?");
  // A UTF-16 placeholder is a whole unit, so what follows stays aligned.
  ASSERT_TRUE(platform::ConvertWithPlaceholders("a\xFF" "b", "UTF-16LE", "UTF-8", &out));
  EXPECT_EQ(out, std::string("a\0?\0b\0", 6));
  EXPECT_FALSE(platform::ConvertWithPlaceholders("a", "NO-SUCH-CODE", "UTF-8", &out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
