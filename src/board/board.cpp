/*
 * The captions themselves are the store: no separate counter exists, so the text a label holds is
 * what the next Bump counts from.
 */
#include "board/board.h"

#include "common/decimal.h"

namespace quindaro {

void Bump(Machine& m, int slot, std::int64_t d) {
  const std::int64_t value = BoardValue(m, slot);
  m.form.setCaption(Date1(slot), decimalText(saturatingAdd(value, d)));
}

std::int64_t BoardValue(const Machine& m, int slot) {
  return leadingNumber(m.form.label(Date1(slot)).caption);
}

void ResetCurrentRun(Machine& m) { m.form.setCaption(Date1(slot::kCurrentRun), "0"); }

}  // namespace quindaro
