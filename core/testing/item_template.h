// The belt item template tests and benchmarks spawn: one ResourceItem of `type`, riding `yOffset`
// above its belt.
#pragma once

#include <string>

#include "engine/data/json.h"
#include "engine/core/template.h"

namespace korvel::testing {

inline engine::Template ItemTemplate(const std::string& type = "IronOre", float yOffset = 0.5f) {
  engine::Json node = engine::Json::object();
  node["name"] = "Item_" + type;
  engine::Json c = engine::Json::object();
  c["type"] = "ResourceItem";
  c["fields"] = {{"ItemType", type}, {"yOffset", yOffset}};
  node["components"] = engine::Json::array({c});
  return engine::Template::FromJson(node, "Item_" + type);
}

}  // namespace korvel::testing
