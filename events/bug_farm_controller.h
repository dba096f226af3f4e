// Stand-in for the bug farm's controller: whether the farm can take one more bug. Feeding and
// production come with the bug work.
#pragma once

#include "engine/core/component.h"

namespace korvel {

class BugFarmController : public engine::Component {
 public:
  static constexpr int kBugSlots = 4;
  // False without a model or a record; true while the record holds fewer than 4 bugs.
  bool HasFreeSlot() const;
};

}  // namespace korvel
