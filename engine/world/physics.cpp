#include "engine/world/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/data/fields.h"

namespace engine {

// Colliders bucketed on the ground plane for ray casts, kept between casts: a collider is placed
// again only when its transform (or an ancestor) moved or its shape changed, so a cast costs the
// cells the ray crosses instead of every collider. Cells have no height: a ray walks the cells its
// shadow on the plane crosses, nearest first. Colliders too big for a few cells, or with no finite
// place, sit in a short list tested by every cast.
// The grid's cells: a dense window of cells over where colliders sit (read with no hashing), and
// a map for the few far outside it, so a collider placed far away does not make the window huge.
// A cell's slots in the order they were added: up to five in place (most cells hold a few), more
// on the heap, so reading a cell is one load of the window and no pointer to follow.
class SlotList {
 public:
  SlotList() = default;
  SlotList(const SlotList&) = delete;
  SlotList& operator=(const SlotList&) = delete;
  SlotList(SlotList&& o) noexcept { Take(o); }
  SlotList& operator=(SlotList&& o) noexcept {
    if (this != &o) {
      Free();
      Take(o);
    }
    return *this;
  }
  ~SlotList() { Free(); }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const uint32_t* begin() const { return size_ <= kInPlace ? local_ : Heap(); }
  const uint32_t* end() const { return begin() + size_; }

  void push_back(uint32_t slot) {
    if (size_ < kInPlace) {
      local_[size_++] = slot;
      return;
    }
    if (size_ == kInPlace) {
      auto* heap = new uint32_t[2 * kInPlace];
      std::copy(local_, local_ + kInPlace, heap);
      SetHeap(heap, 2 * kInPlace);
    } else if (size_ == Capacity()) {
      const uint32_t capacity = 2 * Capacity();
      auto* heap = new uint32_t[capacity];
      std::copy(Heap(), Heap() + size_, heap);
      delete[] Heap();
      SetHeap(heap, capacity);
    }
    Heap()[size_++] = slot;
  }

  // Takes the slot out keeping the others' order; false when it is not listed.
  bool Erase(uint32_t slot) {
    uint32_t* first = size_ <= kInPlace ? local_ : Heap();
    uint32_t* last = first + size_;
    uint32_t* at = std::find(first, last, slot);
    if (at == last) return false;
    std::copy(at + 1, last, at);
    --size_;
    if (size_ == kInPlace) {
      uint32_t* heap = Heap();
      std::copy(heap, heap + kInPlace, local_);
      delete[] heap;
    }
    return true;
  }

 private:
  static constexpr uint32_t kInPlace = 5;
  // Past kInPlace entries the first word of local_ holds the capacity and the next two the heap
  // block's address.
  uint32_t* Heap() const {
    uint32_t* heap;
    std::memcpy(&heap, &local_[1], sizeof heap);
    return heap;
  }
  uint32_t Capacity() const { return local_[0]; }
  void SetHeap(uint32_t* heap, uint32_t capacity) {
    local_[0] = capacity;
    std::memcpy(&local_[1], &heap, sizeof heap);
  }
  void Free() {
    if (size_ > kInPlace) delete[] Heap();
    size_ = 0;
  }
  void Take(SlotList& o) {
    size_ = o.size_;
    std::copy(o.local_, o.local_ + kInPlace, local_);
    o.size_ = 0;
  }

  uint32_t size_ = 0;
  uint32_t local_[kInPlace] = {};
};

class CellMap {
 public:
  using List = SlotList;

  bool empty() const { return count_ == 0; }

  const List* Find(int64_t x, int64_t z) const {
    if (InWindow(x, z)) {
      const List& l = window_[Index(x, z)];
      return l.empty() ? nullptr : &l;
    }
    auto it = far_.find(Key(x, z));
    return it == far_.end() ? nullptr : &it->second;
  }

  void Add(int64_t x, int64_t z, uint32_t slot) {
    if (!InWindow(x, z)) Widen(x, z);
    List& l = InWindow(x, z) ? window_[Index(x, z)] : far_[Key(x, z)];
    if (l.empty()) ++count_;
    l.push_back(slot);
  }

  void Remove(int64_t x, int64_t z, uint32_t slot) {
    if (InWindow(x, z)) {
      List& l = window_[Index(x, z)];
      if (Erase(l, slot) && l.empty()) --count_;
      return;
    }
    auto it = far_.find(Key(x, z));
    if (it == far_.end()) return;
    if (Erase(it->second, slot) && it->second.empty()) {
      far_.erase(it);
      --count_;
    }
  }

  void Clear() {
    window_.clear();
    far_.clear();
    x0_ = z0_ = 0;
    width_ = depth_ = 0;
    count_ = 0;
  }

  // Cells the window may hold before cells outside it go to the map instead.
  void SetBudget(std::size_t cells) { budget_ = std::max<std::size_t>(cells, 1024); }

 private:
  static int64_t Key(int64_t x, int64_t z) {
    return static_cast<int64_t>((static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(z));
  }
  static bool Erase(List& l, uint32_t slot) { return l.Erase(slot); }
  bool InWindow(int64_t x, int64_t z) const { return x >= x0_ && x < x0_ + width_ && z >= z0_ && z < z0_ + depth_; }
  std::size_t Index(int64_t x, int64_t z) const {
    return static_cast<std::size_t>(x - x0_) * static_cast<std::size_t>(depth_) + static_cast<std::size_t>(z - z0_);
  }
  // Grows the window (by half again on each side it grows) to take in (x, z) while it stays
  // within the budget; cells of the map that fall inside it move in.
  void Widen(int64_t x, int64_t z) {
    int64_t nx0 = x, nz0 = z, nx1 = x + 1, nz1 = z + 1;
    if (width_ > 0) {
      nx0 = std::min(x0_, x);
      nz0 = std::min(z0_, z);
      nx1 = std::max(x0_ + width_, x + 1);
      nz1 = std::max(z0_ + depth_, z + 1);
    }
    auto areaOf = [](int64_t ax0, int64_t az0, int64_t ax1, int64_t az1) {
      return static_cast<double>(ax1 - ax0) * static_cast<double>(az1 - az0);
    };
    if (!(areaOf(nx0, nz0, nx1, nz1) <= static_cast<double>(budget_))) return;
    if (width_ > 0) {
      const int64_t growX = (nx1 - nx0) / 2, growZ = (nz1 - nz0) / 2;
      const int64_t gx0 = nx0 < x0_ ? nx0 - growX : nx0, gx1 = nx1 > x0_ + width_ ? nx1 + growX : nx1;
      const int64_t gz0 = nz0 < z0_ ? nz0 - growZ : nz0, gz1 = nz1 > z0_ + depth_ ? nz1 + growZ : nz1;
      if (areaOf(gx0, gz0, gx1, gz1) <= static_cast<double>(budget_)) {
        nx0 = gx0;
        nx1 = gx1;
        nz0 = gz0;
        nz1 = gz1;
      }
    }
    const double area = areaOf(nx0, nz0, nx1, nz1);
    std::vector<List> grown(static_cast<std::size_t>(area));
    const int64_t ox0 = x0_, oz0 = z0_, ow = width_, od = depth_;
    std::vector<List> old;
    old.swap(window_);
    x0_ = nx0;
    z0_ = nz0;
    width_ = nx1 - nx0;
    depth_ = nz1 - nz0;
    window_.swap(grown);
    for (int64_t i = 0; i < ow; ++i)
      for (int64_t j = 0; j < od; ++j)
        window_[Index(ox0 + i, oz0 + j)] = std::move(old[static_cast<std::size_t>(i * od + j)]);
    for (auto it = far_.begin(); it != far_.end();) {
      const int64_t fx = static_cast<int32_t>(static_cast<uint64_t>(it->first) >> 32);
      const int64_t fz = static_cast<int32_t>(static_cast<uint32_t>(it->first));
      if (InWindow(fx, fz) && Key(fx, fz) == it->first) {
        window_[Index(fx, fz)] = std::move(it->second);
        it = far_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<List> window_;
  int64_t x0_ = 0, z0_ = 0, width_ = 0, depth_ = 0;
  std::unordered_map<int64_t, List> far_;
  std::size_t count_ = 0;  // cells holding anything
  std::size_t budget_ = 1024;
};

class RayGrid {
 public:
  struct Hit {
    RaycastHit hit;
    uint64_t order = 0;
  };

  void Add(Collider* c) {
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
      packed_.emplace_back();
    }
    slots_[slot] = Slot{};
    slots_[slot].collider = c;
    packed_[slot].order = c->order_;
    c->slot_ = static_cast<int>(slot);
    ++live_;
    pending_.push_back(slot);
  }

  void Remove(Collider* c) {
    if (c->slot_ < 0) return;
    const auto slot = static_cast<uint32_t>(c->slot_);
    Unplace(slot);
    slots_[slot].collider = nullptr;
    c->slot_ = -1;
    free_.push_back(slot);
    --live_;
  }

  void ShapeChanged(const Collider* c) {
    if (c->slot_ >= 0) pending_.push_back(static_cast<uint32_t>(c->slot_));
  }

  // Calls test(collider) for every collider the ray may hit within maxDistance, cell by cell in
  // order along the ray; test returns the distance beyond which later colliders cannot matter.
  template <typename Test>
  void Walk(const Ray& ray, float maxDistance, Test&& test) {
    Refresh();
    ++stamp_;
    float stopAt = Physics::kInfinity;
    for (uint32_t slot : huge_) stopAt = std::min(stopAt, Visit(slot, test));
    if (cells_.empty()) return;
    // The part of the ray above the grid's cells.
    const float gx0 = static_cast<float>(minX_) * cell_, gx1 = static_cast<float>(maxX_ + 1) * cell_;
    const float gz0 = static_cast<float>(minZ_) * cell_, gz1 = static_cast<float>(maxZ_ + 1) * cell_;
    float t0 = 0.0f, t1 = maxDistance;
    if (!Clip(ray.origin.x, ray.direction.x, gx0, gx1, t0, t1) ||
        !Clip(ray.origin.z, ray.direction.z, gz0, gz1, t0, t1))
      return;
    const glm::vec3 start = ray.origin + ray.direction * t0;
    int64_t cx = std::clamp(CellOf(start.x), minX_, maxX_);
    int64_t cz = std::clamp(CellOf(start.z), minZ_, maxZ_);
    const float dx = ray.direction.x, dz = ray.direction.z;
    const int64_t stepX = dx > 0.0f ? 1 : -1, stepZ = dz > 0.0f ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float deltaX = dx != 0.0f ? cell_ / std::fabs(dx) : inf;
    const float deltaZ = dz != 0.0f ? cell_ / std::fabs(dz) : inf;
    auto nextEdge = [&](int64_t c, int64_t step, float o, float d) {
      if (d == 0.0f) return inf;
      const float edge = static_cast<float>(step > 0 ? c + 1 : c) * cell_;
      return std::max((edge - o) / d, 0.0f);
    };
    float tx = nextEdge(cx, stepX, ray.origin.x, dx);
    float tz = nextEdge(cz, stepZ, ray.origin.z, dz);
    // Slack for rounding in the cell edges' distances.
    const float slack = 1e-4f * (cell_ + std::fabs(t1) + std::fabs(ray.origin.x) + std::fabs(ray.origin.z));
    for (;;) {
      if (const CellMap::List* found = cells_.Find(cx, cz))
        for (uint32_t slot : *found) stopAt = std::min(stopAt, Visit(slot, test));
      const float exit = std::min(tx, tz);
      if (exit > t1 + slack || stopAt + slack < exit) return;
      if (tx <= tz) {
        cx += stepX;
        tx += deltaX;
        if (cx < minX_ || cx > maxX_) return;
      } else {
        cz += stepZ;
        tz += deltaZ;
        if (cz < minZ_ || cz > maxZ_) return;
      }
    }
  }

  // The colliders whose bounds meet those of the collider in `slot`, in joining order, among those
  // listed in the cells its bounds meet and those in the short list, leaving out itself and those
  // that joined after `lastJoined`. Only this grid's packed arrays are read until a collider passes,
  // so colliders far from it are never touched. False, with `out` empty, when its bounds have no
  // finite place or span more than maxSpan cells a side: the caller then looks at every collider.
  bool Near(uint32_t slot, int64_t maxSpan, uint64_t lastJoined, std::vector<Collider*>& out) {
    Refresh();
    out.clear();
    const Bounds b = packed_[slot].bounds;
    const glm::vec3 lo = b.min(), hi = b.max();
    if (!std::isfinite(lo.x) || !std::isfinite(lo.z) || !std::isfinite(hi.x) || !std::isfinite(hi.z)) return false;
    if (std::fabs(lo.x) >= 1e9f * cell_ || std::fabs(hi.x) >= 1e9f * cell_ || std::fabs(lo.z) >= 1e9f * cell_ ||
        std::fabs(hi.z) >= 1e9f * cell_)
      return false;
    // No margin here: two bounds that meet share a point, and the cell of that point lies among
    // the cells of both (colliders are listed with a margin on top), so these cells hold them all.
    const int64_t x0 = CellOf(lo.x), x1 = CellOf(hi.x);
    const int64_t z0 = CellOf(lo.z), z1 = CellOf(hi.z);
    if (x1 - x0 > maxSpan || z1 - z0 > maxSpan) return false;
    ++stamp_;
    packed_[slot].mark = stamp_;
    near_.clear();
    auto mark = [&](uint32_t other) {
      Packed& p = packed_[other];
      if (p.mark == stamp_) return;
      p.mark = stamp_;
      if (p.order <= lastJoined && Meet(p.bounds, b)) near_.push_back(other);
    };
    for (uint32_t other : huge_) mark(other);
    for (int64_t x = std::max(x0, minX_); x <= std::min(x1, maxX_); ++x)
      for (int64_t z = std::max(z0, minZ_); z <= std::min(z1, maxZ_); ++z) {
        const CellMap::List* found = cells_.Find(x, z);
        if (found == nullptr) continue;
        for (uint32_t other : *found) mark(other);
      }
    std::sort(near_.begin(), near_.end(),
              [this](uint32_t a, uint32_t c) { return packed_[a].order < packed_[c].order; });
    for (uint32_t other : near_) out.push_back(slots_[other].collider);
    return true;
  }

 private:
  struct Slot {
    Collider* collider = nullptr;
    uint64_t transformVersion = 0;
    bool placed = false;
    bool huge = false;
    int64_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  };

  static constexpr int64_t kMaxSpan = 8;  // cells per side before a collider joins the short list

  static bool Clip(float o, float d, float lo, float hi, float& t0, float& t1) {
    if (d == 0.0f) return o >= lo && o <= hi && t0 <= t1;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  }

  int64_t CellOf(float v) const { return static_cast<int64_t>(std::floor(v / cell_)); }

  // Bounds::Intersects, inline.
  static bool Meet(const Bounds& a, const Bounds& b) {
    const glm::vec3 a0 = a.min(), a1 = a.max(), b0 = b.min(), b1 = b.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }

  template <typename Test>
  float Visit(uint32_t slot, Test& test) {
    if (packed_[slot].mark == stamp_) return Physics::kInfinity;
    packed_[slot].mark = stamp_;
    return test(slots_[slot].collider);
  }

  void Refresh() {
    // Cells sized from the colliders when first needed, and again when their number has grown a lot.
    if (!sized_ || live_ > 2 * sizedFor_ + 64) Resize();
    if (seenChanges_ != Transform::changes()) {
      seenChanges_ = Transform::changes();
      for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        const Slot& s = slots_[slot];
        if (s.collider != nullptr && s.collider->transform()->version() != s.transformVersion) Place(slot);
      }
    }
    for (uint32_t slot : pending_)
      if (slots_[slot].collider != nullptr) Place(slot);
    pending_.clear();
  }

  void Resize() {
    std::vector<float> widths;
    for (const Slot& s : slots_) {
      if (s.collider == nullptr) continue;
      const Bounds b = s.collider->bounds();
      const float w = std::max(b.size().x, b.size().z);
      if (std::isfinite(w)) widths.push_back(w);
    }
    float cell = 1.0f;
    if (!widths.empty()) {
      auto mid = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
      std::nth_element(widths.begin(), mid, widths.end());
      cell = std::max(*mid * 2.0f, 1e-2f);
    }
    cell_ = cell;
    sized_ = true;
    sizedFor_ = live_;
    cells_.Clear();
    cells_.SetBudget(4 * live_);
    huge_.clear();
    minX_ = minZ_ = std::numeric_limits<int64_t>::max();
    maxX_ = maxZ_ = std::numeric_limits<int64_t>::min();
    pending_.clear();
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
      slots_[slot].placed = false;
      if (slots_[slot].collider != nullptr) Place(slot);
    }
    seenChanges_ = Transform::changes();
  }

  void Unplace(uint32_t slot) {
    Slot& s = slots_[slot];
    if (!s.placed) return;
    s.placed = false;
    if (s.huge) {
      huge_.erase(std::remove(huge_.begin(), huge_.end(), slot), huge_.end());
      return;
    }
    for (int64_t x = s.x0; x <= s.x1; ++x)
      for (int64_t z = s.z0; z <= s.z1; ++z) {
        cells_.Remove(x, z, slot);
      }
  }

  void Place(uint32_t slot) {
    Slot& s = slots_[slot];
    const Collider* c = s.collider;
    const Bounds b = c->bounds();  // computes the world pose, so the version read next is current
    s.transformVersion = c->transform()->version();
    packed_[slot].bounds = b;
    glm::vec3 lo = b.min(), hi = b.max();
    // Margin for rounding between the bounds and the shapes' own hit points.
    const float margin = 1e-4f * (std::fabs(lo.x) + std::fabs(lo.z) + std::fabs(hi.x) + std::fabs(hi.z) + 1.0f);
    const bool finite = std::isfinite(lo.x) && std::isfinite(lo.z) && std::isfinite(hi.x) && std::isfinite(hi.z) &&
                        std::fabs(lo.x) < 1e9f * cell_ && std::fabs(hi.x) < 1e9f * cell_ &&
                        std::fabs(lo.z) < 1e9f * cell_ && std::fabs(hi.z) < 1e9f * cell_;
    int64_t x0 = s.x0, x1 = s.x1, z0 = s.z0, z1 = s.z1;
    if (finite) {
      x0 = CellOf(lo.x - margin);
      x1 = CellOf(hi.x + margin);
      z0 = CellOf(lo.z - margin);
      z1 = CellOf(hi.z + margin);
    }
    const bool huge = !finite || x1 - x0 >= kMaxSpan || z1 - z0 >= kMaxSpan;
    // A collider that moved within its cells (a walking bug, mostly) stays where it is listed.
    if (s.placed && !s.huge && !huge && x0 == s.x0 && x1 == s.x1 && z0 == s.z0 && z1 == s.z1) return;
    Unplace(slot);
    s.placed = true;
    s.x0 = x0;
    s.x1 = x1;
    s.z0 = z0;
    s.z1 = z1;
    s.huge = huge;
    if (s.huge) {
      huge_.push_back(slot);
      return;
    }
    for (int64_t x = s.x0; x <= s.x1; ++x)
      for (int64_t z = s.z0; z <= s.z1; ++z) cells_.Add(x, z, slot);
    minX_ = std::min(minX_, s.x0);
    maxX_ = std::max(maxX_, s.x1);
    minZ_ = std::min(minZ_, s.z0);
    maxZ_ = std::max(maxZ_, s.z1);
  }

  std::vector<Slot> slots_;
  // What a look near a trigger reads of each slot, side by side so a candidate costs one line:
  // its world bounds when last placed (current after Refresh), its joining order (candidates are
  // sorted and filtered without reading the colliders) and the stamp of the last look that met it.
  struct Packed {
    Bounds bounds;
    uint64_t order = 0;
    uint64_t mark = 0;
  };
  std::vector<Packed> packed_;
  std::vector<uint32_t> near_;  // scratch for Near
  std::vector<uint32_t> free_;
  std::vector<uint32_t> pending_;
  std::vector<uint32_t> huge_;
  CellMap cells_;
  int64_t minX_ = 0, maxX_ = -1, minZ_ = 0, maxZ_ = -1;
  uint64_t stamp_ = 0;
  uint64_t seenChanges_ = 0;
  std::size_t live_ = 0;
  std::size_t sizedFor_ = 0;
  bool sized_ = false;
  float cell_ = 1.0f;
};

namespace {

std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

// A trigger whose bounds span more grid cells a side than this looks at every collider.
constexpr int64_t kMaxTriggerSpan = 64;

// A registered trigger. The entry holds the collider's life block, so that a step can tell from a
// plain pointer whether a trigger that left while handlers ran is still there.
struct TriggerEntry {
  Collider* collider = nullptr;
  std::shared_ptr<detail::Life> life;
  uint32_t generation = 0;
  uint32_t slot = 0;  // its place in the ray-cast grid, fixed while it is registered
  uint64_t order = 0;
};

struct PhysicsState {
  // In joining order. One that leaves leaves a null slot, found through its list index, so leaving
  // costs the same however many there are; the list closes up when next read or once half empty.
  std::vector<Collider*> colliders;
  std::size_t colliderHoles = 0;
  std::vector<Rigidbody*> bodies;
  // The registered triggers in joining order, and what each trigger held at its last step.
  std::vector<TriggerEntry> triggers;
  std::size_t triggerHoles = 0;  // entries of triggers that left (collider null, order kept)
  std::unordered_map<const Collider*, std::vector<Ref<Collider>>> inside;
  uint64_t joined = 0;  // colliders registered so far, for their order
  // Moves on every join, leave and trigger change: a step that sees it unchanged knows each trigger
  // it began with is still registered and still a trigger, without reading them.
  uint64_t membership = 0;
  // Life blocks of triggers that left during a step, kept until it ends (see TriggerEntry).
  int runningTriggers = 0;
  std::vector<std::shared_ptr<detail::Life>> leftDuringStep;
  RayGrid grid;
  double accumulator = 0.0;
  float fixedDeltaTime = 0.02f;
  Event<float> onStep;
};

// Never destroyed: colliders may outlive static destruction order at exit.
PhysicsState& State() {
  static PhysicsState* s = new PhysicsState;
  return *s;
}

}  // namespace

// The registered colliders' list and their places in it.
struct ColliderList {
  static void CloseUp(std::vector<Collider*>& list, std::size_t& holes) {
    std::size_t w = 0;
    for (Collider* c : list) {
      if (c == nullptr) continue;
      c->listIndex_ = static_cast<int>(w);
      list[w++] = c;
    }
    list.resize(w);
    holes = 0;
  }

  static void Add(std::vector<Collider*>& list, Collider* c) {
    c->listIndex_ = static_cast<int>(list.size());
    list.push_back(c);
  }

  static void Remove(std::vector<Collider*>& list, std::size_t& holes, Collider* c) {
    const int i = c->listIndex_;
    c->listIndex_ = -1;
    if (i < 0 || static_cast<std::size_t>(i) >= list.size() || list[static_cast<std::size_t>(i)] != c) return;
    if (static_cast<std::size_t>(i) + 1 == list.size()) {
      list.pop_back();
    } else {
      list[static_cast<std::size_t>(i)] = nullptr;
      ++holes;
    }
    if (holes * 2 > list.size()) CloseUp(list, holes);
  }
};

namespace {

// The registered colliders in joining order, without holes.
const std::vector<Collider*>& Listed() {
  PhysicsState& s = State();
  if (s.colliderHoles > 0) ColliderList::CloseUp(s.colliders, s.colliderHoles);
  return s.colliders;
}

// `order` is the collider's joining order: the list is in that order, so the entry is found by halving.
void Unlist(PhysicsState& s, const Collider* c, uint64_t order) {
  auto it = std::lower_bound(s.triggers.begin(), s.triggers.end(), order,
                             [](const TriggerEntry& e, uint64_t order) { return e.order < order; });
  if (it == s.triggers.end() || it->collider != c) return;
  if (s.runningTriggers > 0) s.leftDuringStep.push_back(std::move(it->life));
  // A trigger that leaves leaves a hole that keeps its order, so leaving costs the same however
  // many triggers there are; the list closes up once half of it is holes.
  if (it + 1 == s.triggers.end()) {
    s.triggers.pop_back();
  } else {
    it->collider = nullptr;
    it->life.reset();
    ++s.triggerHoles;
  }
  if (s.triggerHoles * 2 > s.triggers.size()) {
    std::erase_if(s.triggers, [](const TriggerEntry& e) { return e.collider == nullptr; });
    s.triggerHoles = 0;
  }
}

TriggerEntry EntryFor(Collider* c, uint32_t slot, uint64_t order) {
  return TriggerEntry{c, c->life(), c->life()->Generation(), slot, order};
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Usable(const Collider* c, LayerMask mask, QueryTriggers triggers) {
  if (c == nullptr || !c->participating()) return false;
  if (c->isTrigger() && triggers == QueryTriggers::Ignore) return false;
  return mask.Contains(c->layerName());
}

glm::vec3 ClosestOnBox(const OrientedBox& b, const glm::vec3& p) {
  glm::vec3 d = p - b.center;
  glm::vec3 q = b.center;
  for (int i = 0; i < 3; ++i) {
    float dist = std::clamp(glm::dot(d, b.axes[i]), -b.halfExtents[i], b.halfExtents[i]);
    q += b.axes[i] * dist;
  }
  return q;
}

// Separating-axis test of two oriented boxes.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
  constexpr float eps = 1e-6f;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::fabs(r[i][j]) + eps;
    }
  glm::vec3 tw = b.center - a.center;
  float t[3] = {glm::dot(tw, a.axes[0]), glm::dot(tw, a.axes[1]), glm::dot(tw, a.axes[2])};
  const glm::vec3& ea = a.halfExtents;
  const glm::vec3& eb = b.halfExtents;
  for (int i = 0; i < 3; ++i) {
    float ra = ea[i], rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j], rb = eb[j];
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

// Calls the trigger handlers on a collider's object.
struct TriggerDispatch {
  static const std::vector<Collider::Listener>& ListenersOf(const Collider& c, const GameObject& go) {
    if (c.listenersStamp_ != go.componentsStamp() || go.componentsStamp() == 0) {
      c.listeners_.clear();
      for (Component* component : go.components())
        if (auto* h = component->As<ITriggerHandler>()) c.listeners_.push_back({component, h});
      c.listenersStamp_ = go.componentsStamp();
    }
    return c.listeners_;
  }

  static void Dispatch(Collider& self, Collider& other, int kind) {
    GameObject* go = self.gameObject();
    if (go == nullptr) return;
    const std::vector<Collider::Listener>& kept = ListenersOf(self, *go);
    if (kept.empty()) return;
    // Handlers may add, enable or destroy components: the call goes to those listed as it began.
    constexpr std::size_t kFew = 8;
    std::array<Collider::Listener, kFew> few;
    std::vector<Collider::Listener> many;
    const Collider::Listener* first = few.data();
    if (kept.size() <= kFew) {
      std::copy(kept.begin(), kept.end(), few.begin());
    } else {
      many = kept;
      first = many.data();
    }
    const std::size_t count = kept.size();
    Ref<Collider> selfRef(&self), otherRef(&other);
    for (std::size_t i = 0; i < count; ++i) {
      if (!selfRef.alive() || !otherRef.alive() || !self.participating() || !other.participating()) return;
      const Collider::Listener& l = first[i];
      if (!l.component->isActiveAndEnabled()) continue;
      if (kind == 0)
        l.handler->OnTriggerEnter(other);
      else if (kind == 1)
        l.handler->OnTriggerStay(other);
      else
        l.handler->OnTriggerExit(other);
    }
  }
};

namespace {

void Notify(const Ref<Collider>& trigger, const Ref<Collider>& other, int kind) {
  if (!trigger.alive() || !other.alive()) return;
  TriggerDispatch::Dispatch(*trigger.get(), *other.get(), kind);
  if (!trigger.alive() || !other.alive()) return;
  TriggerDispatch::Dispatch(*other.get(), *trigger.get(), kind);
}

bool Contains(const std::vector<Ref<Collider>>& list, const Collider* c) {
  for (const auto& r : list)
    if (r.alive() && r.get() == c) return true;
  return false;
}

}  // namespace

// --- layers ------------------------------------------------------------------

int Layers::FindLayer(std::string_view name) {
  auto& names = LayerNames();
  for (int i = 0; i < 32; ++i)
    if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  int found = FindLayer(name);
  if (found >= 0) return found;
  auto& names = LayerNames();
  for (int i = 6; i < 32 + 6; ++i) {
    int slot = i % 32;  // game layers from 6 on, then the unused low slots
    if (names[static_cast<size_t>(slot)].empty()) {
      names[static_cast<size_t>(slot)] = std::string(name);
      return slot;
    }
  }
  return -1;
}

std::string Layers::LayerToName(int index) {
  if (index < 0 || index >= 32) return {};
  return LayerNames()[static_cast<size_t>(index)];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m{0u};
  for (auto n : names) {
    int l = Layers::NameToLayer(n);
    if (l >= 0) m.value |= 1u << l;
  }
  return m;
}

LayerMask LayerMask::GetMask(const std::vector<std::string>& names) {
  LayerMask m{0u};
  for (const auto& n : names) {
    int l = Layers::NameToLayer(n);
    if (l >= 0) m.value |= 1u << l;
  }
  return m;
}

bool LayerMask::Contains(std::string_view layerName) const {
  if (value == 0xFFFFFFFFu) return true;
  return Contains(Layers::NameToLayer(layerName));
}

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

// --- colliders ---------------------------------------------------------------

Collider::~Collider() {
  if (registered_) Physics::Unregister(this);
}

const std::string& Collider::layerName() const {
  static const std::string kDefault = "Default";
  return gameObject() ? gameObject()->layer() : kDefault;
}

void Collider::OnEnable() {
  if (!registered_) {
    registered_ = true;
    Physics::Register(this);
  }
}

void Collider::OnDisable() {
  if (registered_) {
    registered_ = false;
    Physics::Unregister(this);
  }
}

void Collider::describe(Fields& f) {
  const bool was = isTrigger_;
  f("isTrigger", isTrigger_);
  if (isTrigger_ == was) return;
  const bool now = isTrigger_;
  isTrigger_ = was;
  SetTrigger(now);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (!registered_) return;
  PhysicsState& s = State();
  ++s.membership;
  if (!trigger) {
    Unlist(s, this, order_);
    return;
  }
  // In joining order, as the colliders are.
  auto at = std::lower_bound(s.triggers.begin(), s.triggers.end(), order_,
                             [](const TriggerEntry& e, uint64_t order) { return e.order < order; });
  if (at != s.triggers.end() && at->order == order_ && at->collider == nullptr) {
    *at = EntryFor(this, static_cast<uint32_t>(slot_), order_);  // its own hole from before
    --s.triggerHoles;
  } else {
    s.triggers.insert(at, EntryFor(this, static_cast<uint32_t>(slot_), order_));
  }
}

void Collider::ShapeChanged() {
  ++shapeSerial_;
  if (registered_) State().grid.ShapeChanged(this);
}

void BoxCollider::describe(Fields& f) {
  Collider::describe(f);
  f("center", center_)("size", size_);
  ShapeChanged();
}

void SphereCollider::describe(Fields& f) {
  Collider::describe(f);
  f("center", center_)("radius", radius_);
  ShapeChanged();
}

void Rigidbody::describe(Fields& f) { f("isKinematic", isKinematic_)("useGravity", useGravity_); }

void BoxCollider::UpdateWorldShape() const {
  OrientedBox& b = worldBox_;
  const Transform* t = transform();
  glm::quat rot = t->rotation();
  glm::vec3 scale = t->lossyScale();
  b.center = t->TransformPoint(center_);
  b.axes[0] = rot * kVecRight;
  b.axes[1] = rot * kVecUp;
  b.axes[2] = rot * kVecForward;
  b.halfExtents = glm::abs(size_ * scale) * 0.5f;
  glm::vec3 e(0.0f);
  for (int i = 0; i < 3; ++i) e += glm::abs(b.axes[i]) * b.halfExtents[i];
  worldBounds_.center = b.center;
  worldBounds_.extents = e;
  MarkWorldShapeCurrent();
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const OrientedBox& b = worldBox();
  if (!Finite(b.center) || !Finite(b.halfExtents)) return false;
  // Slab test in the box's own axes; distances stay world distances since the axes are unit.
  glm::vec3 o = ray.origin - b.center;
  float tmin = -Physics::kInfinity, tmax = Physics::kInfinity;
  int enterAxis = -1;
  float enterSign = 0.0f;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    float oi = glm::dot(o, b.axes[i]);
    float di = glm::dot(ray.direction, b.axes[i]);
    float e = b.halfExtents[i];
    if (oi < -e || oi > e) inside = false;
    if (std::fabs(di) < 1e-12f) {
      if (oi < -e || oi > e) return false;
      continue;
    }
    float t1 = (-e - oi) / di, t2 = (e - oi) / di;
    float sign = -1.0f;  // entering through the -e face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    if (t1 > tmin) {
      tmin = t1;
      enterAxis = i;
      enterSign = sign;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (inside || enterAxis < 0 || tmin < 0.0f || tmin > maxDistance) return false;
  hit.collider = const_cast<BoxCollider*>(this);
  hit.distance = tmin;
  hit.point = ray.GetPoint(tmin);
  hit.normal = b.axes[enterAxis] * enterSign;
  return true;
}

glm::vec3 BoxCollider::ClosestPoint(const glm::vec3& p) const { return ClosestOnBox(worldBox(), p); }

void SphereCollider::UpdateWorldShape() const {
  const Transform* t = transform();
  worldCenter_ = t->TransformPoint(center_);
  glm::vec3 s = glm::abs(t->lossyScale());
  worldRadius_ = std::fabs(radius_) * std::max(s.x, std::max(s.y, s.z));
  worldBounds_ = Bounds(worldCenter_, glm::vec3(worldRadius_ * 2.0f));
  MarkWorldShapeCurrent();
}

bool SphereCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  glm::vec3 c = worldCenter();
  float r = worldRadius();
  glm::vec3 oc = ray.origin - c;
  float b = glm::dot(oc, ray.direction);
  float cc = glm::dot(oc, oc) - r * r;
  if (cc <= 0.0f) return false;  // origin inside
  float disc = b * b - cc;
  if (disc < 0.0f) return false;
  float t = -b - std::sqrt(disc);
  if (t < 0.0f || t > maxDistance) return false;
  hit.collider = const_cast<SphereCollider*>(this);
  hit.distance = t;
  hit.point = ray.GetPoint(t);
  hit.normal = SafeNormalize(hit.point - c);
  return true;
}

glm::vec3 SphereCollider::ClosestPoint(const glm::vec3& p) const {
  glm::vec3 c = worldCenter();
  float r = worldRadius();
  glm::vec3 d = p - c;
  float len = glm::length(d);
  if (len <= r) return p;
  return c + d / len * r;
}

// --- rigid bodies ------------------------------------------------------------

Rigidbody::~Rigidbody() {
  if (registered_) Physics::Unregister(this);
}

glm::vec3 Rigidbody::position() const { return transform()->position(); }
glm::quat Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::MovePosition(glm::vec3 p) {
  targetPosition_ = p;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(glm::quat q) {
  targetRotation_ = q;
  hasMoveRotation_ = true;
}

void Rigidbody::OnEnable() {
  if (!registered_) {
    registered_ = true;
    Physics::Register(this);
  }
}

void Rigidbody::OnDisable() {
  if (registered_) {
    registered_ = false;
    Physics::Unregister(this);
  }
  hasMovePosition_ = hasMoveRotation_ = false;
  velocity_ = glm::vec3(0.0f);
}

void Rigidbody::ApplyStep(float dt) {
  velocity_ = glm::vec3(0.0f);
  if (hasMovePosition_) {
    glm::vec3 before = transform()->position();
    transform()->SetPosition(targetPosition_);
    if (dt > 0.0f) velocity_ = (targetPosition_ - before) / dt;
    hasMovePosition_ = false;
  }
  if (hasMoveRotation_) {
    transform()->SetRotation(targetRotation_);
    hasMoveRotation_ = false;
  }
}

// --- queries -----------------------------------------------------------------

LayerMask Physics::DefaultRaycastLayers() { return LayerMask{~(1u << 2)}; }

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  bool found = false;
  RaycastHit best;
  best.distance = Physics::kInfinity;
  if (!(maxDistance >= 0.0f)) return false;
  if (!Finite(ray.origin) || !Finite(ray.direction)) {
    for (Collider* c : Listed()) {
      if (!Usable(c, mask, triggers)) continue;
      RaycastHit h;
      if (c->Raycast(ray, maxDistance, h) && h.distance < best.distance) {
        best = h;
        found = true;
      }
    }
  } else {
    // Equal distances go to the collider that joined first, as a scan in joining order would.
    uint64_t bestOrder = 0;
    State().grid.Walk(ray, maxDistance, [&](Collider* c) {
      RaycastHit h;
      if (Usable(c, mask, triggers) && c->Raycast(ray, maxDistance, h) &&
          (h.distance < best.distance || (found && h.distance == best.distance && c->order_ < bestOrder))) {
        best = h;
        bestOrder = c->order_;
        found = true;
      }
      return found ? best.distance : Physics::kInfinity;
    });
  }
  if (found) hit = best;
  return found;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggers triggers) {
  if (SafeNormalize(direction) == glm::vec3(0.0f)) return false;
  return Raycast(Ray(origin, direction), hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  if (!(maxDistance >= 0.0f)) return out;
  if (!Finite(ray.origin) || !Finite(ray.direction)) {
    for (Collider* c : Listed()) {
      if (!Usable(c, mask, triggers)) continue;
      RaycastHit h;
      if (c->Raycast(ray, maxDistance, h)) out.push_back(h);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
  }
  State().grid.Walk(ray, maxDistance, [&](Collider* c) {
    RaycastHit h;
    if (Usable(c, mask, triggers) && c->Raycast(ray, maxDistance, h)) out.push_back(h);
    return Physics::kInfinity;
  });
  // Nearest first; equal distances in joining order.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->order_ < b.collider->order_;
  });
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
  std::vector<Collider*> out;
  for (Collider* c : Listed()) {
    if (!Usable(c, mask, triggers)) continue;
    glm::vec3 q = c->ClosestPoint(center);
    if (glm::dot(q - center, q - center) <= radius * radius) out.push_back(c);
  }
  return out;
}

bool Physics::Overlaps(const Collider& a, const Collider& b) {
  auto* ba = a.shape() == Collider::Shape::Box ? static_cast<const BoxCollider*>(&a) : nullptr;
  auto* bb = b.shape() == Collider::Shape::Box ? static_cast<const BoxCollider*>(&b) : nullptr;
  auto* sa = a.shape() == Collider::Shape::Sphere ? static_cast<const SphereCollider*>(&a) : nullptr;
  auto* sb = b.shape() == Collider::Shape::Sphere ? static_cast<const SphereCollider*>(&b) : nullptr;
  if (!a.bounds().Intersects(b.bounds())) return false;
  if (ba && bb) return BoxesOverlap(ba->worldBox(), bb->worldBox());
  if (sa && sb) {
    float r = sa->worldRadius() + sb->worldRadius();
    glm::vec3 d = sa->worldCenter() - sb->worldCenter();
    return glm::dot(d, d) <= r * r;
  }
  const SphereCollider* s = sa ? sa : sb;
  const BoxCollider* box = ba ? ba : bb;
  if (s && box) {
    glm::vec3 c = s->worldCenter();
    glm::vec3 q = ClosestOnBox(box->worldBox(), c);
    float r = s->worldRadius();
    return glm::dot(q - c, q - c) <= r * r;
  }
  return true;  // other shapes: their bounds already overlap
}

const std::vector<Collider*>& Physics::colliders() { return Listed(); }

// --- stepping ----------------------------------------------------------------

float Physics::fixedDeltaTime() { return State().fixedDeltaTime; }

void Physics::SetFixedDeltaTime(float seconds) {
  if (seconds > 0.0f && std::isfinite(seconds)) State().fixedDeltaTime = seconds;
}

void Physics::ResetClock() { State().accumulator = 0.0; }

Event<float>& Physics::OnStep() { return State().onStep; }

void Physics::Advance(float gameDelta) {
  PhysicsState& s = State();
  if (!(gameDelta > 0.0f) || !std::isfinite(gameDelta)) return;
  s.accumulator += gameDelta;
  const double step = s.fixedDeltaTime;
  int steps = 0;
  // A little slack so that 0.02 + 0.02 + ... does not miss a step to rounding.
  while (s.accumulator + 1e-9 >= step && steps < maxStepsPerFrame) {
    s.accumulator -= step;
    Step(s.fixedDeltaTime);
    ++steps;
  }
  if (s.accumulator >= step) s.accumulator = std::fmod(s.accumulator, step);
  if (s.accumulator < 0.0) s.accumulator = 0.0;
}

void Physics::Step(float dt) {
  std::vector<Ref<Rigidbody>> bodies;
  for (Rigidbody* b : State().bodies) bodies.emplace_back(b);
  for (auto& b : bodies)
    if (b.alive() && b->registered_) b->ApplyStep(dt);
  State().onStep.Raise(dt);
  RunTriggers();
}

void Physics::RunTriggers() {
  PhysicsState& s = State();
  // The triggers as the step begins, and the last collider they may meet: colliders that join (or
  // turn into triggers) while handlers run are looked at from the next step on.
  if (s.triggers.empty()) return;
  struct Taken {
    Collider* collider;
    const detail::Life* life;  // kept readable through the step by its entry or leftDuringStep
    uint32_t generation;
    uint32_t slot;
  };
  std::vector<Taken> triggers;
  triggers.reserve(s.triggers.size());
  for (const TriggerEntry& e : s.triggers)
    if (e.collider != nullptr) triggers.push_back({e.collider, e.life.get(), e.generation, e.slot});
  const uint64_t lastJoined = s.joined;
  const uint64_t membership = s.membership;
  ++s.runningTriggers;
  std::vector<Collider*> near;

  for (const Taken& taken : triggers) {
    Collider* trigger = taken.collider;
    uint32_t slot = taken.slot;
    // While no collider joined or left and none changed its trigger flag, every trigger taken is
    // as it was; otherwise it is looked at as a handle would: gone, despawned, left or no trigger.
    if (s.membership != membership) {
      if (taken.life->object == nullptr || taken.life->Generation() != taken.generation) continue;
      if (!trigger->participating() || !trigger->isTrigger()) continue;
      slot = static_cast<uint32_t>(trigger->slot_);
    }

    // Candidates from the ray-cast grid (kept between steps, colliders re-placed only when they
    // moved out of their cells), in joining order: the order handlers hear about them.
    if (!s.grid.Near(slot, kMaxTriggerSpan, lastJoined, near)) near = Listed();
    std::vector<Ref<Collider>> current;
    for (Collider* other : near) {
      if (other->order_ > lastJoined || other == trigger || !other->participating() || other->isTrigger()) continue;
      if (other->gameObject() == trigger->gameObject()) continue;
      if (Overlaps(*trigger, *other)) current.emplace_back(other);
    }
    // What it held at its last step; a trigger holding nothing keeps no entry.
    std::vector<Ref<Collider>> previous;
    if (auto found = s.inside.find(trigger); found != s.inside.end()) {
      previous = std::move(found->second);
      if (current.empty())
        s.inside.erase(found);
      else
        found->second = current;
    } else if (current.empty()) {
      continue;
    } else {
      s.inside.emplace(trigger, current);
    }

    std::vector<Ref<Collider>> exited;
    for (const auto& p : previous)
      if (p.alive() && p->participating() && !Contains(current, p.get())) exited.push_back(p);

    const Ref<Collider> triggerRef(trigger);
    for (const auto& c : current)
      if (!Contains(previous, c.get())) Notify(triggerRef, c, 0);
    for (const auto& c : current) Notify(triggerRef, c, 1);
    for (const auto& c : exited) Notify(triggerRef, c, 2);
  }
  if (--s.runningTriggers == 0) s.leftDuringStep.clear();
}

void Physics::Register(Collider* c) {
  PhysicsState& s = State();
  c->order_ = ++s.joined;
  ++s.membership;
  ColliderList::Add(s.colliders, c);
  s.grid.Add(c);
  // Joined last, so last in order.
  if (c->isTrigger()) s.triggers.push_back(EntryFor(c, static_cast<uint32_t>(c->slot_), c->order_));
}

void Physics::Unregister(Collider* c) {
  PhysicsState& s = State();
  ++s.membership;
  s.grid.Remove(c);
  ColliderList::Remove(s.colliders, s.colliderHoles, c);
  Unlist(s, c, c->order_);
  s.inside.erase(c);
  for (auto& [trigger, held] : s.inside)
    held.erase(std::remove_if(held.begin(), held.end(), [&](const Ref<Collider>& r) { return r.rawPointer() == c; }),
               held.end());
}

void Physics::Register(Rigidbody* b) { State().bodies.push_back(b); }

void Physics::Unregister(Rigidbody* b) {
  auto& v = State().bodies;
  v.erase(std::remove(v.begin(), v.end(), b), v.end());
}

}  // namespace engine
