// Small decorations that scene objects carry; none of them changes game state.
//
// AnimatedTexture: plays a sprite sheet (columns x rows, left to right, top row first) on its
// object's own copy of the material by moving the main texture's offset; the first frame shown is
// frame 1, frame 0 follows the first wrap. AnimationEvent: sends its messages to its object once
// per loop of a watched clip, in the first frame after the clip passes eventTime. SoundWave: shoots
// an expanding wave that is removed lifeTime seconds later; only the latest wave grows.
// GemDrillerController: drops a gem object at a spawn point every SpawnInterval seconds. Its gems
// come from the pool "Resources"; past kMaxSpawned the oldest goes back and is reused, so a
// driller left running keeps a bounded number of objects.
// SkinSelector: holds a material chosen in the scene. (Rotate, the spinner, lives with the
// buildings, whose iron melter drives its speed.)
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/world/animator.h"
#include "engine/world/messages.h"

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace korvel {

class AnimatedTexture : public engine::Component {
 public:
  int columns = 2;
  int rows = 2;
  float framesPerSecond = 10;
  float Voffset = 0;  // a vertical shift in frame heights
  int index = 0;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  engine::Routine Tiling();
  void ShowFrame();
};

class AnimationEvent : public engine::Component {
 public:
  std::string animationName;
  float eventTime = 0;  // 0..1 within one loop
  std::vector<std::string> methodsNames;
  int stateLoop = -1;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Animator> anim;
};

class SoundWave : public engine::Component, public engine::IMessageReceiver {
 public:
  engine::Template soundWavePrefab;
  float expansionSpeed = 10;  // scale units per second
  float lifeTime = 5;         // seconds
  engine::Ref<engine::GameObject> waveInstance;

  void ShootSoundWave();
  bool OnMessage(std::string_view name) override;
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;
};

class GemDrillerController : public engine::Component {
 public:
  float SpawnInterval = 5;
  engine::Template GemPrefab;
  engine::Ref<engine::GameObject> SpawnPoint;
  engine::Ref<engine::GameObject> SpawnedParent;
  float spawnTimer = 0;

  static constexpr size_t kMaxSpawned = 8;
  static constexpr const char* kPoolName = "Resources";

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> spawned_;
};

class SkinSelector : public engine::Component {
 public:
  std::string Skin;  // material name
  void describe(engine::Fields& f) override;
};

// The music and the decorations: component types and named handlers.
void RegisterMusicAndEffectTypes(engine::ComponentRegistry& r);

}  // namespace korvel
