#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/session.h"

namespace quindaro::records {

// Each value's word in the files and in what a front end shows in English.
std::string_view reachWord(Reach reach);      // none, normal, super, group
std::string_view kindWord(JackpotKind kind);  // kakuhen, normal, promotion
std::string_view modeWord(Mode mode);         // normal, kakuhen
// A game's result: miss, or the kind of its jackpot.
std::string_view resultWord(const GameEntry& game);

// The session's games as CSV (RFC 4180, UTF-8, CRLF line ends), one row a game, first to last:
//   game,reels,reach,result,mode,balance
//   1,環 ５ ６,none,miss,normal,-11
// The window's log of a seeded session and `quindaro-sim --sessions 1 --log` are this text.
std::string gameLogCsv(const std::vector<GameEntry>& games);

// The session's jackpots as CSV, first to last:
//   jackpot,game,since_previous,kind,streak,place,paid
std::string jackpotHistoryCsv(const std::vector<JackpotEntry>& jackpots);

}  // namespace quindaro::records
