#include "common/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quindaro {
namespace {

TEST(ShortText, HoldsEqualTextsAsEqualWhateverTheyWereBefore) {
  ShortText a("３Ｒ");
  ShortText b("バイオマス");
  EXPECT_NE(a, b);
  b = ShortText("３Ｒ");  // a longer text before: no trace of it may remain
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, "３Ｒ");
  EXPECT_EQ(a, std::string("３Ｒ"));
  EXPECT_EQ(a.size(), 6u);
  EXPECT_TRUE(ShortText().empty());
  EXPECT_EQ(ShortText(""), ShortText());
  EXPECT_NE(ShortText("1"), ShortText("10"));
}

// The machine's longest texts fit; a longer one keeps whole characters only.
TEST(ShortText, KeepsWholeCharactersOfATextTooLong) {
  const std::string longest = "大当たり確率 1/55.4＆1/7.41";
  EXPECT_EQ(ShortText(longest).view(), longest);
  EXPECT_EQ(ShortText("-9223372036854775808").view(), "-9223372036854775808");

  std::string kana;
  for (int i = 0; i < 20; ++i) kana += "ア";  // 60 bytes, 3 to a character
  const ShortText cut(kana);
  EXPECT_EQ(cut.size(), 45u);
  EXPECT_EQ(cut.view(), kana.substr(0, 45));
  const std::string ascii(60, 'x');
  EXPECT_EQ(ShortText(ascii).size(), ShortText::kCapacity);
}

}  // namespace
}  // namespace quindaro
