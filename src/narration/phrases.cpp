#include "narration/phrases.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quindaro {

namespace {

struct Row {
  Words words;
  std::string_view japanese;
  std::string_view english;
};

// Japanese in kana where the screen writes kanji: 大当たり おおあたり, 確変 かくへん,
// 予告 よこく, 群 ぐん, 再始動 さいしどう, 通常 つうじょう, 再抽選 さいちゅうせん,
// 昇格 しょうかく, 突入 とつにゅう, 終了 しゅうりょう, 設定 せってい; the lamp is named without
// 点灯 (lit), which it always is when told.
constexpr std::array<Row, 24> kTable{{
    {Words::Reach, "リーチ {}", "Reach on {}"},
    {Words::EcoNotice, "エコよこく", "Eco notice"},
    {Words::GroupNotice, "ぐんよこく", "group notice"},
    {Words::NormalReach, "ノーマルリーチ", "normal reach"},
    {Words::SuperReach, "スーパーリーチ", "super reach"},
    {Words::GroupSuperReach, "ぐんスーパーリーチ", "group super reach"},
    {Words::Restart, "さいしどう", "restart"},
    {Words::Missed, "はずれ", "missed"},
    {Words::Jackpot, "おおあたり", "jackpot"},
    {Words::KakuhenJackpot, "かくへんおおあたり", "kakuhen jackpot"},
    {Words::KakuhenEnds, "かくへんしゅうりょう", "kakuhen ends"},
    {Words::NormalJackpot, "つうじょうおおあたり", "normal jackpot"},
    {Words::Relottery, "さいちゅうせん", "re-lottery"},
    {Words::Promoted, "かくへんしょうかく {}", "promoted to {}"},
    {Words::KakuhenBegins, "かくへんとつにゅう", "kakuhen begins"},
    {Words::PremiumLamp, "プレミアランプ", "premium lamp"},
    {Words::KakuhenGames, "かくへん {}ゲーム", "kakuhen, {} games"},
    {Words::NormalMode, "つうじょうモード", "normal mode"},
    {Words::KakuhenMode, "かくへんモード {}ゲームめ", "kakuhen mode, game {}"},
    {Words::EcoPoints, "エコポイント {}", "eco points {}"},
    {Words::GamesPlayed, "{}ゲーム", "games played {}"},
    {Words::LastResult, "さいご {}", "last game {}"},
    {Words::NoHomePage, "ホームページが せっていされていません", "HP has no home page to open"},
    {Words::MachineName, "クインダロ", "QUINDARO machine"},
}};

constexpr bool inWordsOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<std::size_t>(kTable[i].words) != i) return false;
  }
  return true;
}
static_assert(inWordsOrder(), "one row per Words, in their order");

// The strip's symbols as the captions write them, and as each language reads them.
struct Symbol {
  std::string_view caption;
  std::string_view japanese;
  std::string_view english;
};
constexpr std::array<Symbol, 14> kSymbols{{
    {"１", "1", "1"},
    {"２", "2", "2"},
    {"３", "3", "3"},
    {"４", "4", "4"},
    {"５", "5", "5"},
    {"６", "6", "6"},
    {"７", "7", "7"},
    {"８", "8", "8"},
    {"９", "9", "9"},
    {"環", "かん", "kan"},
    {"境", "きょう", "kyo"},
    {"が", "が", "ga"},
    {"大", "だい", "dai"},
    {"切", "せつ", "setsu"},
}};

// The code points of UTF-8 text; a malformed byte counts as one point of its own.
template <typename Each>
void forEachPoint(std::string_view text, Each each) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xe  ? 3
                    : (c >> 3) == 0x1e ? 4
                                       : 1;
    if (i + n > text.size()) n = 1;
    char32_t point = n == 1 ? c : c & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    each(point);
    i += n;
  }
}

bool smallKana(char32_t c) {
  switch (c) {
    case U'ぁ':
    case U'ぃ':
    case U'ぅ':
    case U'ぇ':
    case U'ぉ':
    case U'ゃ':
    case U'ゅ':
    case U'ょ':
    case U'ゎ':
    case U'ァ':
    case U'ィ':
    case U'ゥ':
    case U'ェ':
    case U'ォ':
    case U'ャ':
    case U'ュ':
    case U'ョ':
    case U'ヮ':
      return true;
    default:
      return false;
  }
}

bool kana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ'); }

bool vowel(char c) {
  switch (c | 0x20) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
      return true;
    default:
      return false;
  }
}

bool letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The model's terms, in ms, fitted to espeak-ng's own recordings of the narration's phrases
// at its default rate (its error within a quarter of a second either way), plus kMargin so
// that it errs long: a phrase let out early waits behind the last in the screen reader's
// queue, one let out late only leaves a pause.
constexpr Millis kMargin = 150;
// A screen reader ends each phrase with a full stop of its own, which a Japanese voice says
// aloud ("ピリオド") and an English one pauses at.
constexpr Millis kJapaneseStop = 450;
constexpr Millis kEnglishStop = 100;
struct Model {
  Millis base;
  Millis pause;                  // at a comma
  std::array<Millis, 10> digit;  // each digit's name, by digit
  Millis space;                  // Japanese: between words
  Millis mora;       // Japanese: each kana but the small ones, which join the one before
  Millis longVowel;  // Japanese: ー
  Millis syllable;   // English: a group of vowels
  Millis word;       // English
};
constexpr Model kJapanese{
    376, 226, {{290, 306, 242, 278, 215, 162, 290, 393, 396, 322}}, 44, 132, 44, 0, 0};
constexpr Model kEnglish{542, 137, {{73, 186, 175, 173, 197, 269, 267, 297, 141, 228}}, 0, 0, 0,
                         159, 40};

Millis japaneseTime(std::string_view text) {
  const Model& k = kJapanese;
  Millis t = k.base + kMargin + kJapaneseStop;
  forEachPoint(text, [&](char32_t c) {
    if (c >= U'0' && c <= U'9') {
      t += k.digit[c - U'0'];
    } else if (c == U'ー') {
      t += k.longVowel;
    } else if (kana(c)) {
      if (!smallKana(c)) t += k.mora;
    } else if (c == U'、' || c == U',') {
      t += k.pause;
    } else if (c == U' ') {
      t += k.space;
    } else if (c > U' ') {
      t += k.mora;  // nothing the narration writes; counted as a mora
    }
  });
  return t;
}

Millis englishTime(std::string_view text) {
  const Model& k = kEnglish;
  Millis t = k.base + kMargin + kEnglishStop;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      t += k.digit[static_cast<std::size_t>(c - '0')];
      ++i;
    } else if (letter(c)) {
      int syllables = 0;
      bool inVowels = false;
      for (; i < text.size() && (letter(text[i]) || text[i] == '-'); ++i) {
        const bool v = vowel(text[i]);
        if (v && !inVowels) ++syllables;
        inVowels = v;
      }
      t += k.word + std::max(syllables, 1) * k.syllable;
    } else {
      if (c == ',') t += k.pause;
      ++i;
    }
  }
  return t;
}

}  // namespace

std::string_view wordsIn(Language language, Words words) {
  const Row& row = kTable[static_cast<std::size_t>(words)];
  return language == Language::Japanese ? row.japanese : row.english;
}

std::string phrase(Language language, Words words, std::string_view argument) {
  const std::string_view text = wordsIn(language, words);
  const std::size_t at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += argument;
  out += text.substr(at + 2);
  return out;
}

std::string_view joiner(Language language) {
  // Not "、": a Japanese voice given the screen reader's usual punctuation level says it
  // aloud ("テン"), where a space is a short pause.
  return language == Language::Japanese ? " " : ", ";
}

std::string spokenSymbol(Language language, std::string_view caption) {
  for (const Symbol& s : kSymbols) {
    if (s.caption == caption) {
      return std::string(language == Language::Japanese ? s.japanese : s.english);
    }
  }
  // Full-width digits are U+FF10 to U+FF19: EF BC 90 to EF BC 99 in UTF-8.
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (i + 2 < caption.size() && caption[i] == '\xef' && caption[i + 1] == '\xbc' &&
        caption[i + 2] >= '\x90' && caption[i + 2] <= '\x99') {
      out += static_cast<char>('0' + (caption[i + 2] - '\x90'));
      i += 2;
    } else {
      out += caption[i];
    }
  }
  return out;
}

std::string spokenNumber(Language language, std::string_view number) {
  const bool negative =
      number.size() > 1 && number[0] == '-' &&
      std::all_of(number.begin() + 1, number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (language != Language::Japanese || !negative) return std::string(number);
  return "マイナス" + std::string(number.substr(1));
}

Millis speakingTime(Language language, std::string_view text) {
  return language == Language::Japanese ? japaneseTime(text) : englishTime(text);
}

}  // namespace quindaro
