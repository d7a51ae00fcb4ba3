#include "narration/spoken.h"

#include <algorithm>

#include "narration/phrases.h"

namespace quindaro {

namespace {

struct Reading {
  std::string_view caption;
  std::string_view japanese;
  std::string_view english;
};

// Every fixed caption the machine shows, read aloud: Japanese in kana where the screen writes
// kanji, Ｒ (reach) or ASCII words; "、" and brackets are left out (a Japanese voice reads
// them by name), "/" read as a fraction, "." as てん.
constexpr Reading kReadings[] = {
    // The feature captions.
    {"大当たり確率 1/55.4＆1/7.41", "おおあたりかくりつ 55てん4ぶんの1 と 7てん41ぶんの1",
     "jackpot odds 1 in 55.4 and 1 in 7.41"},
    {"確率変動割合 48.6/100", "かくへんわりあい 100ぶんの48てん6", "kakuhen share 48.6 in 100"},
    {"出エコポイント約350", "でエコポイント やく350", "eco points paid out about 350"},
    {"再抽選,再始動機能", "さいちゅうせん さいしどうきのう", "re-lottery and restart"},
    {"プレミアランプ登場", "プレミアランプとうじょう", "with the premium lamp"},
    {"Eco予告,環境群予告搭載", "エコよこく かんきょうぐんよこく とうさい",
     "with eco notice and environment group notice"},
    {"確率変動中", "かくへんちゅう", "kakuhen on"},
    // The title, the notices over the reels.
    {"QUINDARO", "クインダロ", "QUINDARO"},
    {"Eco", "エコ", "Eco"},
    {"節水", "せっすい", "save water"},
    {"３Ｒ", "スリーアール", "3 R"},
    {"節電", "せつでん", "save power"},
    {"バイオマス", "バイオマス", "biomass"},
    {"クールビズ", "クールビズ", "cool biz"},
    {"緑化", "りょっか", "greening"},
    // The board's captions.
    {"エコポイント", "エコポイント", "eco points"},
    {"総回転数", "そうかいてんすう", "games played"},
    {"現在はまり数", "げんざいはまりすう", "games since the last jackpot"},
    {"確変当たり", "かくへんあたり", "kakuhen jackpots"},
    {"(再抽選)", "さいちゅうせん", "re-lottery"},
    {"通常当たり", "つうじょうあたり", "normal jackpots"},
    {"ノーマルＲ当たり", "ノーマルリーチあたり", "normal reach won"},
    {"ノーマルＲはずれ", "ノーマルリーチはずれ", "normal reach missed"},
    {"スーパーＲ当たり", "スーパーリーチあたり", "super reach won"},
    {"スーパーＲはずれ", "スーパーリーチはずれ", "super reach missed"},
    {"群スーパーＲ当たり", "ぐんスーパーリーチあたり", "group super reach won"},
    {"群スーパーＲはずれ", "ぐんスーパーリーチはずれ", "group super reach missed"},
    // The legend's modes (its symbols read as symbols).
    {"通常", "つうじょう", "normal"},
    {"確変", "かくへん", "kakuhen"},
    // The buttons.
    {"Start", "スタート", "Start"},
    {"End", "エンド", "End"},
    {"HP", "エイチピー", "HP"},
};

std::string_view in(Language language, const Reading& r) {
  return language == Language::Japanese ? r.japanese : r.english;
}

}  // namespace

std::string spokenCaption(Language language, std::string_view caption) {
  for (const Reading& r : kReadings) {
    if (r.caption == caption) return std::string(in(language, r));
  }
  // Word by word: a symbol by its reading, a number in ASCII digits (and its sign in words).
  std::string out;
  std::size_t at = 0;
  while (at <= caption.size()) {
    const std::size_t end = std::min(caption.find(' ', at), caption.size());
    if (at > 0) out += ' ';
    out += spokenNumber(language, spokenSymbol(language, caption.substr(at, end - at)));
    at = end + 1;
  }
  return out;
}

std::string_view spokenReelsPrefix(Language language) {
  return language == Language::Japanese ? "リール " : reading::kReelsPrefix;
}

std::string spokenItem(Language language, const Form& form, const reading::Item& item) {
  std::string out(item.prefix == reading::kReelsPrefix ? spokenReelsPrefix(language) : item.prefix);
  if (item.separator.empty()) {
    // Letters that make one word: the word is read.
    std::string word;
    for (const ControlId id : item.labels()) {
      if (reading::shown(form.label(id))) word += form.label(id).caption.view();
    }
    return out + (word.empty() ? word : spokenCaption(language, word));
  }
  bool first = true;
  for (const ControlId id : item.labels()) {
    const Label& label = form.label(id);
    if (!reading::shown(label)) continue;
    if (!first) out += item.separator;
    out += spokenCaption(language, label.caption.view());
    first = false;
  }
  return out;
}

}  // namespace quindaro
