#pragma once
// Object pools: named sets ("Resources", "UI") of template instances that are reused instead of
// created and destroyed.
//
// Spawn takes a free instance of the template (or instantiates one), puts it under the parent
// (the pool's own object when none) at the given world pose with the template's own local scale,
// activates it and then tells every component of it that implements IPoolable (OnSpawned).
// Despawn tells them first (OnDespawned), deactivates the object, moves it back under the pool
// and bumps its spawn generation, so every Ref taken while it was out fails from then on.
// Instances destroyed by other code simply drop out of their pool.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/world/math.h"

namespace engine {

class GameObject;

class IPoolable {
 public:
  virtual ~IPoolable() = default;
  virtual void OnSpawned() {}
  virtual void OnDespawned() {}
};

class SpawnPool final : public Component {
 public:
  ~SpawnPool() override;

  const std::string& poolName() const { return poolName_; }
  // Registers the pool under this name (replacing the object's earlier name).
  void SetPoolName(std::string name);

  GameObject* Spawn(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
  // At the parent's world pose (or the pool's).
  GameObject* Spawn(const Template& t, Transform* parent = nullptr);
  // False (and one log line) when the object is not out of this pool.
  bool Despawn(GameObject* object);
  bool IsSpawned(const GameObject* object) const;
  // Instances out of the pool / kept ready, over every template.
  int spawnedCount() const;
  int readyCount() const;
  // Despawns everything that is out.
  void DespawnAll();

  void describe(Fields& f) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  struct Entry {
    GameObject* object = nullptr;  // valid while ref is alive
    Ref<GameObject> ref;
    const void* templateKey = nullptr;
    bool spawned = false;
    bool dropped = false;  // destroyed by other code; the slot goes at the next compaction
  };
  struct TemplateInfo {
    const void* key = nullptr;
    // Held so the key's address cannot be taken by another template while instances of this one
    // wait in the pool.
    std::shared_ptr<const detail::TemplateData> data;
    glm::vec3 scale{1.0f};
    // Entries of this template waiting in the pool, a min-heap on entry index, so a spawn reuses
    // the oldest instance without a scan.
    std::vector<std::size_t> ready;
  };

  Transform* Holder();
  // Entry index of an object out of or waiting in this pool; npos when there is none.
  std::size_t IndexOf(const GameObject* object) const;
  Entry* Find(const GameObject* object);
  const Entry* Find(const GameObject* object) const;
  bool Gone(const Entry& e) const;
  void Drop(std::size_t index);
  void Compact();
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string poolName_;
  bool registered_ = false;
  Ref<GameObject> holder_;  // inactive child keeping unused instances asleep
  std::vector<Entry> entries_;
  std::unordered_map<const GameObject*, std::size_t> index_;
  std::size_t dropped_ = 0;
  std::size_t compactAt_ = 64;
  std::vector<TemplateInfo> templates_;
};

// Pools by name.
class Pools {
 public:
  // The pool registered under name; null when there is none.
  static SpawnPool* Find(std::string_view name);
  // The pool, created (on a new object kept across scene loads) when missing.
  static SpawnPool* Get(std::string_view name);
  // Whether `object` is out of the named pool.
  static bool IsSpawned(std::string_view pool, const GameObject* object);
  static bool Despawn(std::string_view pool, GameObject* object);

 private:
  friend class SpawnPool;
  static void Register(SpawnPool* pool);
  static void Unregister(SpawnPool* pool);
};

}  // namespace engine
