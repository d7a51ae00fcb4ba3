#include "machine/ids.h"

namespace quindaro {

std::string controlName(int id) {
  const GroupPlace place = groupOf(id);
  if (place.group == nullptr) return {};
  std::string name(place.group->name);
  if (place.group->array) name += "(" + std::to_string(place.index) + ")";
  return name;
}

}  // namespace quindaro
