/*
 * Reads and writes the figures held in the form's Date1 labels; Bump stops at the 64-bit limits
 * instead of wrapping.
 */
#include "board/board.h"

#include "common/decimal.h"

namespace quindaro {

void Bump(Machine& m, int slot, std::int64_t d) {
  m.form.setNumber(Date1(slot), saturatingAdd(BoardValue(m, slot), d));
}

std::int64_t BoardValue(const Machine& m, int slot) { return m.form.number(Date1(slot)); }

void ResetCurrentRun(Machine& m) { m.form.setNumber(Date1(slot::kCurrentRun), 0); }

}  // namespace quindaro
