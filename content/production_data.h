// A resource kind as a record of its own, as the content names it.
#pragma once

#include "content/enums.h"
#include "engine/data/fields.h"

namespace korvel {

struct ProductionData {
  ResourceType Type = ResourceType::None;

  void describe(engine::Fields& f) { f("Type", Type); }
};

}  // namespace korvel
