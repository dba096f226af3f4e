// Templates ("prefabs"): object trees described in scene files, instantiated on demand.
//
// A scene file lists them under "templates" by name. A component field of type Template
// is written "@Name" (a template of the same file) or "@File#Name" (a template of another file
// under the scenes folder, e.g. "@Prefabs/Items#Gem").
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/json_core.h"

namespace engine {

class GameObject;
class Transform;

namespace detail {
struct TemplateData;
}

class Template {
 public:
  Template() = default;
  explicit Template(std::shared_ptr<const detail::TemplateData> data) : data_(std::move(data)) {}

  // "File#Name" under the scenes folder; invalid (and one log line) when missing.
  static Template Load(std::string_view fileAndName);
  // A template from an object node (same format as in a scene file) with no file behind it.
  static Template FromJson(const Json& node, std::string name = {});

  bool valid() const { return static_cast<bool>(data_); }
  explicit operator bool() const { return valid(); }
  const std::string& name() const;
  // The scene file the template belongs to ("" for FromJson).
  const std::string& file() const;
  const std::shared_ptr<const detail::TemplateData>& data() const { return data_; }

  bool operator==(const Template& o) const { return data_ == o.data_; }

 private:
  std::shared_ptr<const detail::TemplateData> data_;
};

// Builds the template's objects. Under a parent the template's transform is taken as local
// values; without one the object becomes a root of the active scene. The new objects wake
// (Awake, OnEnable) before the call returns when they are active in the hierarchy.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);

}  // namespace engine
