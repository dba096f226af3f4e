#include "engine/world/renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/world/camera.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

std::vector<Renderer*>& Renderers() {
  static std::vector<Renderer*>* list = new std::vector<Renderer*>;
  return *list;
}

// The renderers of Renderers() that can be heard, in the same order, as of the last pass that
// looked at all of them.
std::vector<Renderer*>& Hearable() {
  static std::vector<Renderer*>* list = new std::vector<Renderer*>;
  return *list;
}

// The enabled cameras as the visibility test reads them, in order; `serial` changes whenever any
// of that changes, so a renderer tested under the same serial would be answered the same.
struct CameraStates {
  struct State {
    bool active = false;
    Camera::View view;
  };
  std::vector<State> states;
  uint64_t serial = 1;

  void Refresh() {
    const std::vector<Camera*>& cameras = Camera::allCameras();
    bool same = cameras.size() == states.size();
    if (!same) states.resize(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
      State now;
      now.active = cameras[i]->isActiveAndEnabled();
      if (now.active) now.view = cameras[i]->view();
      State& seen = states[i];
      if (seen.active != now.active || std::memcmp(&seen.view, &now.view, sizeof now.view) != 0) {
        seen = now;
        same = false;
      }
    }
    if (!same) ++serial;
  }
};

CameraStates& Cameras() {
  static CameraStates* states = new CameraStates;
  return *states;
}

template <class M, class V>
void Put(M& map, std::string_view key, V value) {
  auto it = map.find(key);
  if (it == map.end())
    map.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

}  // namespace

void Material::SetFloat(std::string_view p, float v) { Put(floats_, p, v); }
float Material::GetFloat(std::string_view p) const {
  auto it = floats_.find(p);
  return it == floats_.end() ? 0.0f : it->second;
}
bool Material::HasFloat(std::string_view p) const { return floats_.find(p) != floats_.end(); }
void Material::SetColor(std::string_view p, const Color& c) { Put(colors_, p, c); }
Color Material::GetColor(std::string_view p) const {
  auto it = colors_.find(p);
  return it == colors_.end() ? Color::White() : it->second;
}
void Material::SetTexture(std::string_view p, std::shared_ptr<Texture2D> t) { Put(textures_, p, std::move(t)); }
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view p) const {
  auto it = textures_.find(p);
  return it == textures_.end() ? nullptr : it->second;
}
void Material::SetTextureOffset(std::string_view p, glm::vec2 o) { Put(offsets_, p, o); }
glm::vec2 Material::GetTextureOffset(std::string_view p) const {
  auto it = offsets_.find(p);
  return it == offsets_.end() ? glm::vec2(0.0f) : it->second;
}
void Material::SetTextureScale(std::string_view p, glm::vec2 s) { Put(scales_, p, s); }
glm::vec2 Material::GetTextureScale(std::string_view p) const {
  auto it = scales_.find(p);
  return it == scales_.end() ? glm::vec2(1.0f) : it->second;
}

IVisibilityHandler::IVisibilityHandler() { Renderer::lookAtAll_ = true; }

Renderer::~Renderer() { Unlist(); }

void Renderer::Unlist() {
  if (listed_) {
    auto& v = Renderers();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    listed_ = false;
  }
  if (hearable_) {
    auto& h = Hearable();
    h.erase(std::remove(h.begin(), h.end(), this), h.end());
    hearable_ = false;
  }
}

void Renderer::describe(Fields& f) {
  f("boundsCenter", boundsCenter_)("boundsSize", boundsSize_)("material", materialName_);
  if (f.reading()) {
    localBounds_ = Bounds(boundsCenter_, boundsSize_);
    ++boundsSerial_;
    if (!materialName_.empty()) material_ = std::make_shared<Material>(materialName_);
  }
}

Bounds Renderer::bounds() const { return localBounds_.Transformed(transform()->localToWorldMatrix()); }

const std::shared_ptr<Material>& Renderer::sharedMaterial() {
  if (!material_) material_ = std::make_shared<Material>(materialName_);
  return material_;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  ownMaterial_ = false;
}

const std::shared_ptr<Material>& Renderer::material() {
  if (!ownMaterial_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>(materialName_);
    ownMaterial_ = true;
  }
  return material_;
}

void Renderer::OnEnable() {
  if (!listed_) {
    Renderers().push_back(this);
    listed_ = true;
    lookAtAll_ = true;
  }
  tested_ = false;
  // It starts unseen, as every renderer does, so a first pass that finds it seen tells so (only a
  // renderer left out of a pass while enabled catches up without telling).
  heardInPass_ = true;
}

void Renderer::OnDisable() {
  Unlist();
  tested_ = false;
  SetVisible(false);
}

void Renderer::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Ref<Renderer> self(this);
  if (v)
    becameVisible_.Raise();
  else
    becameInvisible_.Raise();
  if (!self.alive() || gameObject() == nullptr) return;
  for (IVisibilityHandler* h : gameObject()->GetComponents<IVisibilityHandler>()) {
    if (!self.alive()) return;
    if (v)
      h->OnBecameVisible();
    else
      h->OnBecameInvisible();
  }
}

void Renderer::SetFramesDrawn(bool drawn) {
  if (drawn == framesDrawn_) return;
  framesDrawn_ = drawn;
  // Answers kept while nobody drew may be old: every renderer is tested again by the next pass.
  // Those heard so far were followed all along.
  for (Renderer* r : Renderers()) {
    r->tested_ = false;
    r->heardInPass_ = !drawn && r->Heard();
  }
  lookAtAll_ = true;
}

bool Renderer::Heard() const {
  if (becameVisible_.Count() != 0 || becameInvisible_.Count() != 0) return true;
  const GameObject* go = gameObject();
  if (go == nullptr) return false;
  if (handlersStamp_ != go->componentsStamp()) {
    handlersStamp_ = go->componentsStamp();
    hasHandlers_ = false;
    for (Component* c : go->components())
      if (c->As<IVisibilityHandler>() != nullptr) hasHandlers_ = true;
  }
  return hasHandlers_;
}

bool Renderer::Answer() const {
  const CameraStates& cameras = Cameras();
  const Transform* t = transform();
  if (tested_ && testedVersion_ == t->version() && testedBounds_ == boundsSerial_ && testedCameras_ == cameras.serial)
    return visible_;
  Bounds b = bounds();  // computes the world pose, so the version read next is current
  bool seen = false;
  for (const CameraStates::State& c : cameras.states)
    if (c.active && Camera::CanSee(c.view, b)) {
      seen = true;
      break;
    }
  tested_ = true;
  testedVersion_ = t->version();
  testedBounds_ = boundsSerial_;
  testedCameras_ = cameras.serial;
  return seen;
}

bool Renderer::AnswerWhenAsked() const {
  // A renderer someone hears about keeps the pass's answer; a disabled one is never seen.
  if (!listed_ || Heard()) return visible_;
  visible_ = Answer();
  return visible_;
}

void Renderer::UpdateVisibility() {
  // Handlers may destroy renderers, hence the snapshot: each renderer with its handle's life block
  // and generation, checked as a Ref would check them (a destroyed renderer's memory lasts until
  // the frame ends). Its buffer is kept between frames (a nested call finds it taken and uses a
  // fresh one).
  struct Entry {
    Renderer* renderer;
    const detail::Life* life;
    uint32_t generation;
  };
  static std::vector<Entry> spare;
  std::vector<Entry> list;
  list.swap(spare);
  CameraStates& cameras = Cameras();
  cameras.Refresh();
  const bool everyone = framesDrawn_;
  // Those left out cannot be heard: no events asked for, no handler beside them when last looked
  // at and none made since, and their last pass found them unheard (they were listed then).
  const bool all = everyone || lookAtAll_;
  if (all && !everyone) {
    for (Renderer* r : Hearable()) r->hearable_ = false;
    Hearable().clear();
  }
  for (Renderer* r : all ? Renderers() : Hearable()) {
    if (!everyone) {
      const bool heard = r->Heard();
      const bool joined = heard && !r->heardInPass_;
      r->heardInPass_ = heard;
      if (all && (heard || r->eventsAsked_)) {
        Hearable().push_back(r);
        r->hearable_ = true;
      }
      if (!heard) continue;
      // Newly heard: its answer catches up without telling, as if it had been followed all along.
      if (joined) r->visible_ = r->Answer();
    }
    list.push_back({r, r->life().get(), r->life()->Generation()});
  }
  if (!everyone) lookAtAll_ = false;
  for (const Entry& e : list) {
    if (e.life->object == nullptr || e.life->Generation() != e.generation) continue;
    Renderer* r = e.renderer;
    if (!r->listed_) continue;
    const bool seen = r->Answer();
    if (seen == r->visible_) continue;
    r->SetVisible(seen);
    // Its handlers may have moved or switched a camera.
    cameras.Refresh();
  }
  list.clear();
  spare.swap(list);
}

}  // namespace engine
