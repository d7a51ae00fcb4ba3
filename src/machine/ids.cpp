#include "machine/ids.h"

namespace quindaro {

std::string controlName(int id) {
  const GroupPlace place = groupOf(id);
  if (place.group == nullptr) return {};
  std::string name(place.group->name);
  if (place.group->array) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of "(" + a temporary.
    name += '(';
    name += std::to_string(place.index);
    name += ')';
  }
  return name;
}

}  // namespace quindaro
