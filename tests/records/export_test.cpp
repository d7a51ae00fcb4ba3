// The session's games and jackpots as CSV files.

#include "records/export.h"

#include <gtest/gtest.h>

namespace quindaro::records {
namespace {

// Compares the CSV text of small hand-made lists byte for byte, which fixes the column order, the
// CRLF line ends and the lower-case words for each enum value used.
TEST(Export, GameLogAndJackpotHistoryAreCsvWithAHeaderRow) {
  const std::vector<GameEntry> games{
      {1, "環 ５ ６", Reach::None, std::nullopt, Mode::Normal, -11},
      {2, "７ ７ ７", Reach::Super, JackpotKind::Promotion, Mode::Normal, 328},
      {3, "a,\"b\" c", Reach::Group, std::nullopt, Mode::Kakuhen, 328},
  };
  // A field with a comma or quotes is quoted and its inner quotes doubled; a game without a
  // jackpot kind reads miss.
  EXPECT_EQ(gameLogCsv(games),
            "game,reels,reach,result,mode,balance\r\n"
            "1,環 ５ ６,none,miss,normal,-11\r\n"
            "2,７ ７ ７,super,promotion,normal,328\r\n"
            "3,\"a,\"\"b\"\" c\",group,miss,kakuhen,328\r\n");
  // No games still give the header row.
  EXPECT_EQ(gameLogCsv({}), "game,reels,reach,result,mode,balance\r\n");

  const std::vector<JackpotEntry> jackpots{{1, 2, 2, JackpotKind::Kakuhen, 1, 1, 350},
                                           {2, 9, 7, JackpotKind::Normal, 1, 2, 350}};
  EXPECT_EQ(jackpotHistoryCsv(jackpots),
            "jackpot,game,since_previous,kind,streak,place,paid\r\n"
            "1,2,2,kakuhen,1,1,350\r\n"
            "2,9,7,normal,1,2,350\r\n");
}

}  // namespace
}  // namespace quindaro::records
