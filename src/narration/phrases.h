#pragma once

#include <string>
#include <string_view>

#include "narration/language.h"
#include "timers/scheduler.h"

namespace quindaro {

// Every text the narration speaks, in each of its languages: one table. The texts are written
// for the ear, in words the desktop's default voices (espeak-ng) can say: ASCII digits, and for
// Japanese kana where a kanji would be spelled out as "Chinese letter" or skipped. What the
// screen shows keeps its own text; only what is spoken is written here.
enum class Words : unsigned char {
  Reach,        // {symbol}
  EcoNotice,    // follows Reach
  GroupNotice,  // follows Reach
  NormalReach,
  SuperReach,
  GroupSuperReach,
  Restart,
  Missed,          // follows the reels
  Jackpot,         // follows the reels
  KakuhenJackpot,  // follows the reels
  KakuhenEnds,     // follows Jackpot
  NormalJackpot,
  Relottery,
  Promoted,  // {symbol}
  KakuhenBegins,
  PremiumLamp,
  KakuhenGames,  // {count}
  // The machine's state, said on request.
  NormalMode,
  KakuhenMode,  // {the game under way in it}
  EcoPoints,    // {balance}
  GamesPlayed,  // {count}
  LastResult,   // {the last game's result}
  NoHomePage,   // HP pressed where the program has no home page to open
  MachineName,  // what the machine is called to assistive technology
};

// The words in a language; "{}" stands where the phrase's one argument goes.
std::string_view wordsIn(Language language, Words words);

// The words with their argument in place of "{}".
std::string phrase(Language language, Words words, std::string_view argument = {});

// How a phrase's parts are joined: a space in Japanese, ", " in English.
std::string_view joiner(Language language);

// A reel symbol as the caption shows it ("７", "環") read aloud: "7"; "かん" or "kan". An
// unknown caption is given back with its full-width digits made ASCII.
std::string spokenSymbol(Language language, std::string_view caption);

// A whole number ("16", "-11") as it is said: a Japanese voice skips a minus sign, so there
// it is written out (マイナス11). Other text is given back as it is.
std::string spokenNumber(Language language, std::string_view number);

// About how long a screen reader takes to say the text, at espeak-ng's default rate: from the
// kana (a mora each), the digits and the pauses in Japanese, from the syllables and the pauses
// in English, with the full stop a screen reader ends it with. Errs long rather than short.
Millis speakingTime(Language language, std::string_view text);

}  // namespace quindaro
