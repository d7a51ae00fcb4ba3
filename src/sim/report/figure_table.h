#pragma once

// The table of figures: every figure of the report defined once, with how it is measured from
// the counts, its exact value and the evidence its judgement rests on.

#include <string>
#include <vector>

#include "sim/engine/tally.h"
#include "sim/model/exact_model.h"
#include "sim/report/report.h"
#include "sim/report/stats.h"

namespace quindaro::sim {

// Games in either mode.
inline const Combination kGames = Combination::sumOf({Var::GamesNormal, Var::GamesKakuhen});

// Every figure evaluated from the counts, in its topic, the topics in the order shown.
std::vector<Topic> evaluateFigures(const Tally& t, const ExactFigures& e);

// How the intervals are made and when a figure is judged, as the report says it.
std::string intervalsNote();

}  // namespace quindaro::sim
