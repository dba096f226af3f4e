// Scene: a value handle to a loaded (or loading) scene. Handles stay safe after the scene is
// gone: they then report isLoaded() false and no roots.
#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}

  int handle() const { return handle_; }
  bool IsValid() const;
  // The file's stem ("Planet_01") and its path under the scenes folder without extension
  // ("PlanetScenes/Planet_01"); both are accepted wherever a scene is named.
  const std::string& name() const;
  const std::string& path() const;
  bool isLoaded() const;
  // Root objects in their authored order, then roots added later.
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const;

  bool operator==(const Scene&) const = default;

 private:
  int handle_ = 0;
};

}  // namespace engine
