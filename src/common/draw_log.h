#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/draw.h"

namespace quindaro {

// The outcomes of a stream of draws as text, one letter a draw: 'a' for 0 up to 't' for 19
// (no draw of the machine has more than 20 outcomes). A session drawn from the program's own
// source, which no seed can play again, is played again from this record of it.
inline constexpr int kMostOutcomes = 20;
char drawLetter(int outcome);
// The outcome a letter stands for; -1 for anything but a draw's letter.
int drawOutcome(char letter);
// Whether every character of the text is a draw's letter.
bool isDrawLog(std::string_view text);

// Hands out the outcomes of a record first, then those of another drawer, and writes down
// every outcome it hands out, so that what it has given is always a record to play again.
// A recorded outcome that does not fit the draw asked for (the record is of other play)
// stops the replay: the draw is taken from the other drawer from then on, and mismatched()
// says so.
class LoggedDrawer final : public Drawer {
 public:
  explicit LoggedDrawer(Drawer& fresh, std::string record = {})
      : fresh_(fresh), log_(std::move(record)), replayEnd_(log_.size()) {}

  int Draw(int n) override;

  // Every outcome handed out so far, the record's first.
  const std::string& log() const { return log_; }
  std::size_t drawn() const { return next_; }
  // Whether the record is played out (and drawing fresh).
  bool replayed() const { return next_ >= replayEnd_; }
  bool mismatched() const { return mismatched_; }

 private:
  Drawer& fresh_;
  std::string log_;
  std::size_t replayEnd_ = 0;
  std::size_t next_ = 0;
  bool mismatched_ = false;
};

}  // namespace quindaro
