/*
 * Builds an item's text from the form's labels as they stand at the call.
 */
#include "machine/reading.h"

namespace quindaro::reading {

bool shown(const Label& label) { return label.visible && !label.caption.empty(); }

std::string text(const Form& form, const Item& item) {
  std::string out(item.prefix);
  // Tracked apart from `out`, which may already hold the prefix.
  bool first = true;
  for (const ControlId id : item.labels()) {
    const Label& label = form.label(id);
    if (!shown(label)) continue;
    if (!first) out += item.separator;
    out += label.caption.view();
    first = false;
  }
  return out;
}

}  // namespace quindaro::reading
