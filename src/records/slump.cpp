#include "records/slump.h"

namespace quindaro::records {

sim::SlumpPlotData slumpOf(const std::vector<GameEntry>& games) {
  sim::SlumpPlotData s;
  s.sessions = 1;
  s.gamesPerSession = games.size();
  const std::size_t step = (games.size() + kMostSlumpPoints - 1) / kMostSlumpPoints;
  for (std::size_t i = 0; i < games.size(); ++i) {
    if ((i + 1) % step != 0 && i + 1 != games.size()) continue;
    const auto b = static_cast<double>(games[i].balance);
    // One session: every quantile of its balance is the balance itself.
    s.bands.push_back({games[i].game, b, b, b, b, b});
  }
  return s;
}

}  // namespace quindaro::records
