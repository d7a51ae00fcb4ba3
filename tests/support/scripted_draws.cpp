/*
 * Replays draws in the order a test scripted them, failing the test when one is asked over another
 * range.
 */
#include "support/scripted_draws.h"

#include <gtest/gtest.h>

namespace quindaro::testing {

ScriptedDraws& ScriptedDraws::expect(int n, int outcome) {
  script_.emplace_back(n, outcome);
  return *this;
}

int ScriptedDraws::Draw(int n) {
  if (script_.empty()) {
    ADD_FAILURE() << "unscripted draw over " << n;
    return 0;
  }
  const auto [expected, outcome] = script_.front();
  script_.pop_front();
  // A mismatch does not stop the draw: the scripted outcome is still returned, even if it is n or
  // more.
  EXPECT_EQ(n, expected) << "draw over the wrong number of outcomes";
  return outcome;
}

}  // namespace quindaro::testing
