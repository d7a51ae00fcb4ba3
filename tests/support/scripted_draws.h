#pragma once

#include <deque>
#include <utility>

#include "common/draw.h"

namespace quindaro::testing {

// Draws a test scripts in advance: each expect(n, outcome) is the next draw, which must be
// over n outcomes. A draw with another n, or one more draw than scripted, fails the test,
// so a handler that draws in the wrong order or with the wrong n is caught.
class ScriptedDraws final : public Drawer {
 public:
  ScriptedDraws& expect(int n, int outcome);
  int Draw(int n) override;

  bool exhausted() const { return script_.empty(); }
  std::size_t remaining() const { return script_.size(); }

 private:
  std::deque<std::pair<int, int>> script_;
};

}  // namespace quindaro::testing
