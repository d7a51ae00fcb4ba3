#include "common/draw_log.h"

#include <algorithm>

namespace quindaro {

char drawLetter(int outcome) { return static_cast<char>('a' + outcome); }

int drawOutcome(char letter) {
  return letter >= 'a' && letter < 'a' + kMostOutcomes ? letter - 'a' : -1;
}

bool isDrawLog(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return drawOutcome(c) >= 0; });
}

int LoggedDrawer::Draw(int n) {
  if (next_ < replayEnd_) {
    const int outcome = drawOutcome(log_[next_]);
    if (outcome >= 0 && outcome < n) {
      ++next_;
      return outcome;
    }
    // The rest of the record is of other play: it is dropped, and drawing goes on fresh.
    mismatched_ = true;
    log_.resize(next_);
    replayEnd_ = next_;
  }
  const int outcome = fresh_.Draw(n);
  log_ += drawLetter(outcome);
  ++next_;
  return outcome;
}

}  // namespace quindaro
