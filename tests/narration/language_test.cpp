// The narration's language: as the user's environment, the browser or an explicit choice names
// it, and the symbols in words each language's voice can say.

#include "narration/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "narration/phrases.h"

namespace quindaro {
namespace {

struct Environment {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  Language expected;
};

TEST(NarrationLanguage, FromTheEnvironmentAsGettextReadsIt) {
  const Language ja = Language::Japanese;
  const Language en = Language::English;
  const std::vector<Environment> cases{
      {nullptr, nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, nullptr, nullptr, "jam_JM.UTF-8", en},  // Jamaican, not Japanese
      {nullptr, nullptr, nullptr, "ja", ja},
      {"", "", "", "ja_JP.UTF-8", ja},  // empty counts as unset
      {nullptr, nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", ja},
      {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", en},  // LC_ALL first
      {"ja:en", nullptr, nullptr, "en_US.UTF-8", ja},              // LANGUAGE before the locale
      {"en:ja", nullptr, nullptr, "ja_JP.UTF-8", en},
      {"ja", nullptr, nullptr, "C.UTF-8", en},  // ignored in the C locale
      {"ja", "POSIX", nullptr, nullptr, en},
      {"ja", nullptr, nullptr, nullptr, en},
  };
  for (const Environment& e : cases) {
    EXPECT_EQ(languageFromEnvironment(e.language, e.lcAll, e.lcMessages, e.lang), e.expected)
        << (e.language ? e.language : "-") << ' ' << (e.lcAll ? e.lcAll : "-") << ' '
        << (e.lcMessages ? e.lcMessages : "-") << ' ' << (e.lang ? e.lang : "-");
  }
}

TEST(NarrationLanguage, FromTheBrowsersFirstLanguageOrByName) {
  EXPECT_EQ(languageFromTags({"ja-JP", "en-US"}), Language::Japanese);
  EXPECT_EQ(languageFromTags({"ja"}), Language::Japanese);
  EXPECT_EQ(languageFromTags({"en-GB", "ja"}), Language::English);
  EXPECT_EQ(languageFromTags({"", "ja"}), Language::Japanese);
  EXPECT_EQ(languageFromTags({}), Language::English);
  EXPECT_EQ(languageNamed("ja"), Language::Japanese);
  EXPECT_EQ(languageNamed("en"), Language::English);
  EXPECT_EQ(languageNamed("fr"), std::nullopt);
  EXPECT_EQ(languageNamed("JA"), std::nullopt);
  EXPECT_EQ(languageCode(Language::Japanese), "ja");
  EXPECT_EQ(languageCode(Language::English), "en");
}

// Every symbol of the strip read aloud without a kanji or a full-width digit; a caption the
// table does not know keeps its text, its full-width digits made ASCII.
TEST(NarrationLanguage, SymbolsAreReadInWordsTheVoiceCanSay) {
  const std::string strip[] = {"１", "２", "３", "４", "５", "６", "７",
                               "８", "９", "環", "境", "が", "大", "切"};
  for (const std::string& symbol : strip) {
    const std::string ja = spokenSymbol(Language::Japanese, symbol);
    const std::string en = spokenSymbol(Language::English, symbol);
    EXPECT_FALSE(ja.empty() || en.empty()) << symbol;
    for (char c : en) EXPECT_TRUE(c > ' ' && c < 0x7f) << symbol << " reads " << en;
    // A kanji's UTF-8 lead byte lies in E4..E9; kana lead with E3.
    for (char c : ja) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_FALSE(b >= 0xe4 && b <= 0xe9) << symbol << " reads " << ja;
    }
  }
  EXPECT_EQ(spokenSymbol(Language::Japanese, "７"), "7");
  EXPECT_EQ(spokenSymbol(Language::Japanese, "環"), "かん");
  EXPECT_EQ(spokenSymbol(Language::English, "切"), "setsu");
  EXPECT_EQ(spokenSymbol(Language::English, "１２x"), "12x");
  EXPECT_EQ(spokenSymbol(Language::English, ""), "");
}

// A Japanese voice skips a minus sign (-11 sounds as 11): there it is said in words.
TEST(NarrationLanguage, NegativeNumbersAreSaidWithTheirSign) {
  const struct {
    Language language;
    const char* number;
    const char* said;
  } cases[] = {{Language::Japanese, "-11", "マイナス11"},
               {Language::Japanese, "16", "16"},
               {Language::Japanese, "-", "-"},
               {Language::Japanese, "-1x", "-1x"},
               {Language::English, "-11", "-11"}};
  for (const auto& c : cases) EXPECT_EQ(spokenNumber(c.language, c.number), c.said) << c.number;
}

// The estimate of a phrase's length grows with what there is to say, in both languages.
TEST(NarrationLanguage, SpeakingTimeGrowsWithTheWords) {
  for (const Language l : {Language::Japanese, Language::English}) {
    const Millis reach = speakingTime(l, phrase(l, Words::Reach, "7"));
    const Millis withNotice = speakingTime(
        l, phrase(l, Words::Reach, "7") + std::string(joiner(l)) + phrase(l, Words::EcoNotice));
    EXPECT_GT(reach, 500);
    EXPECT_GT(withNotice, reach + 300);
    EXPECT_LT(withNotice, 4000);
  }
}

}  // namespace
}  // namespace quindaro
