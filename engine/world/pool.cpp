/*
 * Keeps template instances in a vector of slots, with a map from object address to slot and, per
 * template, a heap of waiting slot numbers. A spawn pops the lowest waiting slot or instantiates
 * into a new one, and a despawn pushes the slot back. Slots of destroyed objects stay until a
 * later spawn compacts the vector, which renumbers slots, so map and heaps are rebuilt with it.
 * Handlers run in the middle of both operations and may reenter the pool, so entries are looked up
 * again after them. Named pools are found through one process-wide list.
 */
#include "engine/world/pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

std::vector<SpawnPool*>& Registry() {
  // Never deleted, so a pool destroyed during program exit can still unregister.
  static std::vector<SpawnPool*>* pools = new std::vector<SpawnPool*>;
  return *pools;
}

template <class F>
void Notify(GameObject* go, F call) {
  // Checked before each call: once a handler destroys or despawns the object, this handle fails
  // and the remaining components are not told.
  Ref<GameObject> ref(go);
  for (IPoolable* p : go->GetComponentsInChildren<IPoolable>(false)) {
    if (!ref.alive()) return;
    call(*p);
  }
}

}  // namespace

SpawnPool::~SpawnPool() {
  if (registered_) Pools::Unregister(this);
}

void SpawnPool::SetPoolName(std::string name) {
  // Leaves the list before the name changes; an empty new name keeps the pool unlisted, though it
  // still works through a direct pointer.
  if (registered_) Pools::Unregister(this);
  registered_ = false;
  poolName_ = std::move(name);
  if (!poolName_.empty()) {
    Pools::Register(this);
    registered_ = true;
  }
}

void SpawnPool::describe(Fields& f) { f("poolName", poolName_); }

void SpawnPool::Awake() {
  // A name read by describe() does not register the pool, so this is where such a pool becomes
  // findable. One named through SetPoolName is already listed and must not be added twice.
  if (!registered_ && !poolName_.empty()) {
    Pools::Register(this);
    registered_ = true;
  }
}

void SpawnPool::OnDestroy() {
  if (registered_) Pools::Unregister(this);
  registered_ = false;
}

Transform* SpawnPool::Holder() {
  // Made on first use, and again if the earlier holder was destroyed.
  if (GameObject* h = holder_.get()) return h->transform();
  GameObject* h = GameObject::Create("Despawned", transform());
  h->SetActive(false);
  holder_ = h;
  return h->transform();
}

std::size_t SpawnPool::IndexOf(const GameObject* object) const {
  if (object == nullptr) return kNone;
  auto it = index_.find(object);
  if (it == index_.end()) return kNone;
  const Entry& e = entries_[it->second];
  // A freed object's address may come back as an object this pool never saw.
  if (e.dropped || !e.ref.alive()) return kNone;
  return it->second;
}

// The pointer leads into entries_, so it must not be kept across anything that may spawn: growth
// or compaction moves the entries.
SpawnPool::Entry* SpawnPool::Find(const GameObject* object) {
  const std::size_t i = IndexOf(object);
  return i == kNone ? nullptr : &entries_[i];
}

const SpawnPool::Entry* SpawnPool::Find(const GameObject* object) const {
  const std::size_t i = IndexOf(object);
  return i == kNone ? nullptr : &entries_[i];
}

// An object merely marked for destruction counts as gone too, so it is neither reused nor carried
// through a compaction.
bool SpawnPool::Gone(const Entry& e) const { return e.dropped || !e.ref.alive() || e.object->destroyPending(); }

void SpawnPool::Drop(std::size_t index) {
  Entry& e = entries_[index];
  if (e.dropped) return;
  e.dropped = true;
  ++dropped_;
  auto it = index_.find(e.object);
  // The address may already belong to a newer entry. If slot 3 died and a new object at the same
  // address took slot 7, the map says 7, and dropping slot 3 must leave that alone.
  if (it != index_.end() && it->second == index) index_.erase(it);
}

// Removes dropped and destroyed entries, keeping the order of the rest, and rebuilds the index
// and the ready heaps over the new positions.
void SpawnPool::Compact() {
  std::vector<Entry> kept;
  // An upper bound, since destroyed objects nobody has dropped yet are also left out below.
  kept.reserve(entries_.size() - dropped_);
  for (auto& e : entries_) {
    if (!Gone(e)) kept.push_back(std::move(e));
  }
  entries_ = std::move(kept);
  dropped_ = 0;
  index_.clear();
  // The heaps hold old positions: with slots 1 and 3 of five gone, slots 0, 2, 4 become 0, 1, 2.
  for (auto& info : templates_) info.ready.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    index_[e.object] = i;
    if (e.spawned) continue;
    for (auto& info : templates_) {
      if (info.key == e.templateKey) info.ready.push_back(i);
    }
  }
  for (auto& info : templates_) std::make_heap(info.ready.begin(), info.ready.end(), std::greater<>());
}

GameObject* SpawnPool::Spawn(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent) {
  if (!t.valid()) {
    Log::Error("Pool " + poolName_ + ": spawn of an invalid template");
    return nullptr;
  }
  // Also sweeps instances that other code destroyed while they were out.
  if (entries_.size() >= compactAt_ || (dropped_ > 32 && dropped_ * 2 > entries_.size())) {
    Compact();
    // The limit doubles with the survivors, so sweeps stay rare as the pool grows: 64 survivors
    // give 128, while 20 give the minimum of 64. Dropped slots trigger one earlier when they are
    // over half, such as 33 of 65.
    compactAt_ = std::max<std::size_t>(64, entries_.size() * 2);
  }
  // Instances are matched by the address of the template data, so templates sharing that data
  // share instances.
  const void* key = t.data().get();
  auto info = std::find_if(templates_.begin(), templates_.end(), [&](const TemplateInfo& i) { return i.key == key; });
  GameObject* go = nullptr;
  if (info != templates_.end()) {
    // The oldest waiting instance that nobody destroyed meanwhile.
    while (go == nullptr && !info->ready.empty()) {
      // With std::greater the smallest index moves to the back: from 5, 2 and 9 waiting, 2 is
      // taken.
      std::pop_heap(info->ready.begin(), info->ready.end(), std::greater<>());
      const std::size_t i = info->ready.back();
      info->ready.pop_back();
      if (Gone(entries_[i])) {
        Drop(i);
      } else if (!entries_[i].spawned) {
        go = entries_[i].object;
      }
    }
  }
  if (go == nullptr) {
    // Built under the sleeping holder, so nothing wakes before the pose is set.
    go = Instantiate(t, Holder());
    if (go == nullptr) {
      Log::Error("Pool " + poolName_ + ": could not instantiate " + t.name());
      return nullptr;
    }
    if (info == templates_.end()) {
      // The scale is recorded from the first instance before any user can change it, and later
      // spawns restore it.
      templates_.push_back({key, t.data(), go->transform()->localScale(), {}});
      info = templates_.end() - 1;
    }
    go->SetActive(false);
    index_[go] = entries_.size();
    entries_.push_back({go, Ref<GameObject>(go), key, false, false});
  }
  glm::vec3 scale = info != templates_.end() ? info->scale : go->transform()->localScale();
  Transform* tf = go->transform();
  tf->SetParent(parent ? parent : transform(), true);
  tf->SetPositionAndRotation(position, rotation);
  // Written after the reparenting, so it replaces whatever the move or the previous use left in
  // the local scale.
  tf->SetLocalScale(scale);
  if (Entry* e = Find(go)) e->spawned = true;  // before waking, so OnEnable already sees it spawned
  go->SetActive(true);
  Notify(go, [](IPoolable& p) { p.OnSpawned(); });
  return go;
}

GameObject* SpawnPool::Spawn(const Template& t, Transform* parent) {
  Transform* at = parent ? parent : transform();
  // The original parent is passed on, null included, so the other overload picks the pool's own
  // transform again.
  return Spawn(t, at->position(), at->rotation(), parent);
}

bool SpawnPool::Despawn(GameObject* object) {
  Entry* e = Find(object);
  if (e == nullptr || !e->spawned) {
    Log::Error("Pool " + poolName_ +
               ": despawn of an object that is not out of it: " + (object ? object->name() : std::string("null")));
    return false;
  }
  Notify(object, [](IPoolable& p) { p.OnDespawned(); });
  e = Find(object);  // handlers may have despawned or destroyed it meanwhile
  // A handler that already put it back or destroyed it did the work, so this still counts as
  // success.
  if (e == nullptr || !e->spawned) return true;
  // Cleared before deactivation, so code run by SetActive already sees the object as not out.
  e->spawned = false;
  object->SetActive(false);
  object->transform()->SetParent(Holder(), true);
  // This also makes the entry's own ref fail, so Find would miss the object until the ref is
  // renewed. The lookup below therefore goes to index_ directly.
  object->BumpSpawnGeneration();
  // The pool's own handle is taken again under the new generation.
  auto found = index_.find(object);
  if (found == index_.end() || entries_[found->second].dropped) return true;
  const std::size_t i = found->second;
  entries_[i].ref = Ref<GameObject>(object);
  for (auto& info : templates_) {
    if (info.key == entries_[i].templateKey) {
      info.ready.push_back(i);
      std::push_heap(info.ready.begin(), info.ready.end(), std::greater<>());
    }
  }
  return true;
}

bool SpawnPool::IsSpawned(const GameObject* object) const {
  const Entry* e = Find(object);
  return e != nullptr && e->spawned;
}

int SpawnPool::spawnedCount() const {
  int n = 0;
  for (const auto& e : entries_)
    if (!e.dropped && e.ref.alive() && e.spawned) ++n;
  return n;
}

int SpawnPool::readyCount() const {
  int n = 0;
  for (const auto& e : entries_)
    if (!e.dropped && e.ref.alive() && !e.spawned) ++n;
  return n;
}

void SpawnPool::DespawnAll() {
  // Handles are collected first because handlers may change entries_ during the loop. An object
  // that a handler despawned meanwhile has a failed handle and is skipped without an error.
  std::vector<Ref<GameObject>> out;
  for (const auto& e : entries_)
    if (!e.dropped && e.spawned && e.ref.alive()) out.push_back(e.ref);
  for (auto& r : out)
    if (GameObject* go = r.get()) Despawn(go);
}

SpawnPool* Pools::Find(std::string_view name) {
  // With duplicate names the pool registered earliest wins.
  for (SpawnPool* p : Registry())
    if (p->poolName() == name) return p;
  return nullptr;
}

SpawnPool* Pools::Get(std::string_view name) {
  if (SpawnPool* p = Find(name)) return p;
  GameObject* go = GameObject::Create("Pool " + std::string(name));
  SceneManager::DontDestroyOnLoad(go);
  SpawnPool* p = go->AddComponent<SpawnPool>();
  // Named only after AddComponent, so registration happens here and the next Get finds this pool.
  p->SetPoolName(std::string(name));
  return p;
}

bool Pools::IsSpawned(std::string_view pool, const GameObject* object) {
  SpawnPool* p = Find(pool);
  return p != nullptr && p->IsSpawned(object);
}

bool Pools::Despawn(std::string_view pool, GameObject* object) {
  SpawnPool* p = Find(pool);
  if (p == nullptr) {
    Log::Error("No pool named " + std::string(pool));
    return false;
  }
  return p->Despawn(object);
}

void Pools::Register(SpawnPool* pool) { Registry().push_back(pool); }

void Pools::Unregister(SpawnPool* pool) {
  auto& v = Registry();
  v.erase(std::remove(v.begin(), v.end(), pool), v.end());
}

}  // namespace engine
