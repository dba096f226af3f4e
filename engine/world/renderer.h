#pragma once
// Materials with named properties, and renderers that know whether a camera sees them.
//
// Visibility is worked out once per frame, at the end of the frame (WorldSystems' Render hook):
// a renderer is visible while it is enabled, active and its world bounds meet the frustum of an
// enabled camera. Changes are told to components of the object implementing IVisibilityHandler
// and through the renderer's events, so the next frame's Update reads what was last drawn.
// While nothing draws the frames (a headless run), the pass tests only the renderers someone
// hears about; the others work their answer out when isVisible() is asked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/world/color.h"
#include "engine/world/math.h"

namespace engine {

class Texture2D;

class Material {
 public:
  explicit Material(std::string name = {}) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  void SetFloat(std::string_view property, float value);
  // 0 for a property never set.
  float GetFloat(std::string_view property) const;
  bool HasFloat(std::string_view property) const;
  void SetColor(std::string_view property, const Color& c);
  Color GetColor(std::string_view property) const;  // white when never set
  void SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture);
  std::shared_ptr<Texture2D> GetTexture(std::string_view property) const;
  void SetTextureOffset(std::string_view property, glm::vec2 offset);
  glm::vec2 GetTextureOffset(std::string_view property) const;  // (0, 0) by default
  void SetTextureScale(std::string_view property, glm::vec2 scale);
  glm::vec2 GetTextureScale(std::string_view property) const;  // (1, 1) by default

  // The main texture is "_MainTex", the main colour "_Color".
  glm::vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(glm::vec2 o) { SetTextureOffset("_MainTex", o); }
  glm::vec2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(glm::vec2 s) { SetTextureScale("_MainTex", s); }
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }

 private:
  std::string name_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
  std::map<std::string, glm::vec2, std::less<>> offsets_;
  std::map<std::string, glm::vec2, std::less<>> scales_;
};

class IVisibilityHandler {
 public:
  // A new handler may make a renderer beside it heard (see Renderer::SetFramesDrawn).
  IVisibilityHandler();
  IVisibilityHandler(const IVisibilityHandler&) = delete;
  IVisibilityHandler& operator=(const IVisibilityHandler&) = delete;
  virtual ~IVisibilityHandler() = default;
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}
};

class Renderer final : public Component {
 public:
  ~Renderer() override;

  // Local bounds of what is drawn (a unit cube around the origin unless set).
  Bounds localBounds() const { return localBounds_; }
  void SetLocalBounds(const Bounds& b) {
    localBounds_ = b;
    ++boundsSerial_;
  }
  Bounds bounds() const;

  bool isVisible() const { return framesDrawn_ ? visible_ : AnswerWhenAsked(); }
  Event<>& becameVisible() {
    NoteEventsAsked();
    return becameVisible_;
  }
  Event<>& becameInvisible() {
    NoteEventsAsked();
    return becameInvisible_;
  }

  // The material shared with every renderer it was given to (created empty on first use).
  const std::shared_ptr<Material>& sharedMaterial();
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy, made from the shared one on first use.
  const std::shared_ptr<Material>& material();
  bool hasOwnMaterial() const { return ownMaterial_; }
  // The material's name without creating one ("Buildings/Storage"; the views pick looks by it).
  std::string materialName() const { return material_ ? material_->name() : materialName_; }

  // Recomputes every renderer's visibility against the enabled cameras. A renderer is tested
  // again only when its transform moved, its bounds changed or the cameras changed since its last
  // test; otherwise the test would answer what it answered then.
  static void UpdateVisibility();

  // Whether anything draws the frames (true unless set otherwise). When nothing does, the pass
  // leaves out renderers with no became-visible or -invisible subscriber and no IVisibilityHandler
  // beside them: nobody would hear of their changes, so their answer waits for isVisible(),
  // worked out then against the cameras as the last pass saw them. Such a pass goes only over the
  // renderers that can be heard (their events were asked for, or a handler sat beside them when
  // all were last looked at); all are looked at again after a renderer is enabled or has its
  // events asked for the first time, or a handler is made anywhere.
  static void SetFramesDrawn(bool drawn);
  static bool FramesDrawn() { return framesDrawn_; }

  void describe(Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetVisible(bool v);
  // The answer for the cameras as last refreshed, tested again only when something it read changed.
  bool Answer() const;
  bool AnswerWhenAsked() const;
  // Whether a change of visibility would be heard by anyone.
  bool Heard() const;
  void NoteEventsAsked() {
    if (eventsAsked_) return;
    eventsAsked_ = true;
    lookAtAll_ = true;
  }
  void Unlist();
  friend class IVisibilityHandler;
  // The pass looks at every renderer, not only the ones that can be heard.
  static inline bool lookAtAll_ = true;

  static inline bool framesDrawn_ = true;

  Bounds localBounds_{glm::vec3(0.0f), glm::vec3(1.0f)};
  glm::vec3 boundsCenter_{0.0f};
  glm::vec3 boundsSize_{1.0f};
  std::string materialName_;
  std::shared_ptr<Material> material_;
  bool ownMaterial_ = false;
  // Mutable: an answer worked out when asked is kept like one the pass found.
  mutable bool visible_ = false;
  bool listed_ = false;
  // Whether the last pass tested it as heard (one that was not catches up without telling).
  bool heardInPass_ = false;
  // What the last visibility test read: the transform's version, the bounds' serial and which
  // state of the cameras (valid while tested_).
  mutable bool tested_ = false;
  uint64_t boundsSerial_ = 0;
  mutable uint64_t testedVersion_ = 0;
  mutable uint64_t testedBounds_ = 0;
  mutable uint64_t testedCameras_ = 0;
  // Whether an IVisibilityHandler sits beside it, as of the object's components stamp.
  mutable bool hasHandlers_ = false;
  mutable uint64_t handlersStamp_ = 0;
  // Whether becameVisible() or becameInvisible() was ever asked for (nobody can subscribe before).
  bool eventsAsked_ = false;
  // Listed among those that can be heard (Hearable() in renderer.cpp).
  bool hearable_ = false;
  Event<> becameVisible_;
  Event<> becameInvisible_;
};

}  // namespace engine
