#pragma once

#include <cstddef>
#include <vector>

#include "records/session.h"
#include "sim/plot/slump_plot_data.h"

namespace quindaro::records {

// The most points the session's graph draws: beyond that many games it shows every k-th.
inline constexpr std::size_t kMostSlumpPoints = 2000;

// The session's eco balance against its games as the slump graph draws it: one session, its
// balance after each game (or after every k-th, and after the last), as the simulator's graph
// draws the median of many sessions.
sim::SlumpPlotData slumpOf(const std::vector<GameEntry>& games);

}  // namespace quindaro::records
