/*
 * Turns a session's games and jackpots into CSV text, and enum values into the words used there.
 * Each writer starts a fresh string with a header row and appends one row per entry in the order
 * given, so an empty list yields the header alone. Cells pass through one escaping step on the
 * way.
 */
#include "records/export.h"

#include <array>

namespace quindaro::records {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a comma, a quote
// or a line break.
std::string field(std::string_view text) {
  // Text without special characters goes out unquoted; otherwise a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Callers spell out N because a braced list gives nothing to deduce it from. Too many values fail
// to compile, but too few leave empty cells at the end.
template <std::size_t N>
void row(std::string& out, const std::array<std::string, N>& fields) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ',';
    out += field(fields[i]);
  }
  out += kLineEnd;
}

}  // namespace

std::string_view reachWord(Reach reach) {
  // Indexed by the enumerator's value, so the order must match Reach: Super is 2 and gives
  // "super".
  constexpr std::array<std::string_view, 4> kWords{"none", "normal", "super", "group"};
  return kWords[static_cast<std::size_t>(reach)];
}

std::string_view kindWord(JackpotKind kind) {
  constexpr std::array<std::string_view, 3> kWords{"kakuhen", "normal", "promotion"};
  return kWords[static_cast<std::size_t>(kind)];
}

std::string_view modeWord(Mode mode) { return mode == Mode::Kakuhen ? "kakuhen" : "normal"; }

std::string_view resultWord(const GameEntry& game) {
  return game.jackpot ? kindWord(*game.jackpot) : "miss";
}

std::string gameLogCsv(const std::vector<GameEntry>& games) {
  std::string out;
  row<6>(out, {"game", "reels", "reach", "result", "mode", "balance"});
  for (const GameEntry& g : games) {
    row<6>(out,
           {std::to_string(g.game), g.reels, std::string(reachWord(g.reach)),
            std::string(resultWord(g)), std::string(modeWord(g.mode)), std::to_string(g.balance)});
  }
  return out;
}

std::string jackpotHistoryCsv(const std::vector<JackpotEntry>& jackpots) {
  std::string out;
  row<7>(out, {"jackpot", "game", "since_previous", "kind", "streak", "place", "paid"});
  for (const JackpotEntry& j : jackpots) {
    row<7>(out, {std::to_string(j.number), std::to_string(j.game), std::to_string(j.sincePrevious),
                 std::string(kindWord(j.kind)), std::to_string(j.streak), std::to_string(j.place),
                 std::to_string(j.paid)});
  }
  return out;
}

}  // namespace quindaro::records
