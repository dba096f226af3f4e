/*
 * Runs scene decorations from frame time: a routine steps a sprite sheet, while per-frame updates
 * watch an animator, grow a wave and time gem drops. The pieces can be chained through messages,
 * since AnimationEvent sends names to its own object and SoundWave answers to one of them there.
 * Spawned objects are held by reference and looked up again before use, because they may be gone
 * by then. The last function registers these types, the music cross-fader and the handlers that
 * are found by name.
 */
#include "ui/small_effects.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/fields.h"
#include "engine/ui/handlers.h"
#include "engine/world/pool.h"
#include "engine/world/renderer.h"
#include "ui/anomaly_popup.h"
#include "ui/background_music.h"

namespace korvel {

// ---- AnimatedTexture ---------------------------------------------------------------------------

void AnimatedTexture::Start() {
  StartRoutine(Tiling());
  if (engine::Renderer* r = GetComponent<engine::Renderer>()) {
    // Column and row counts of 0 or less count as 1, here and in ShowFrame, so that scale and
    // offset agree and nothing divides by zero. A 2 x 2 sheet gets a scale of 0.5 by 0.5, one
    // cell.
    const float c = columns > 0 ? static_cast<float>(columns) : 1.0f;
    const float rw = rows > 0 ? static_cast<float>(rows) : 1.0f;
    r->material()->SetMainTextureScale({1.0f / c, 1.0f / rw});
  }
}

engine::Routine AnimatedTexture::Tiling() {
  while (true) {
    ShowFrame();
    // A rate of 0 or less shows the frame and waits a frame, rather than spinning in place.
    if (framesPerSecond > 0) {
      co_await engine::Seconds{1.0f / framesPerSecond};
    } else {
      co_await engine::NextFrame{};
    }
  }
}

// Advances index before drawing, wrapping past the last cell. The vertical offset is counted from
// the bottom of the texture, hence the subtraction from 1: on a 2 x 2 sheet with Voffset 0, index
// 1 is column 1, row 0 and gives (0.5, 0.5), and index 2 is column 0, row 1 and gives (0, 0).
void AnimatedTexture::ShowFrame() {
  const int c = columns > 0 ? columns : 1;
  const int r = rows > 0 ? rows : 1;
  index += 1;
  if (index >= r * c) index = 0;
  const int column = index % c;
  const int row = index / c;
  if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) {
    const float fc = static_cast<float>(c);
    const float fr = static_cast<float>(r);
    renderer->material()->SetMainTextureOffset(
        {static_cast<float>(column) / fc, Voffset / fr + 1.0f - static_cast<float>(row + 1) / fr});
  }
}

void AnimatedTexture::describe(engine::Fields& f) {
  f("columns", columns)("rows", rows)("framesPerSecond", framesPerSecond)("Voffset", Voffset);
}

// ---- AnimationEvent ----------------------------------------------------------------------------

void AnimationEvent::Start() { anim = GetComponentInChildren<engine::Animator>(); }

void AnimationEvent::Update() {
  engine::Animator* animator = anim.get();
  if (animator == nullptr) return;
  const std::vector<engine::AnimationClipInfo> clips = animator->GetCurrentAnimatorClipInfo(0);
  const engine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
  for (const engine::AnimationClipInfo& clip : clips) {
    if (clip.name != animationName) {
      // Another clip clears the remembered loop, so the watched clip can fire again when it
      // returns, even at the same loop number.
      stateLoop = -1;
      continue;
    }
    // The whole part of normalizedTime counts finished loops and the fraction is the place in the
    // current one. With eventTime 0.25, a time of 2.3 gives fraction 0.3 and loop 3, which fires
    // once; later frames of loop 3 are held back by stateLoop, and 3.3 fires as loop 4.
    const float t = state.normalizedTime;
    const float fraction = t - std::floor(t);
    const int loop = static_cast<int>(std::ceil(t));
    if (fraction > eventTime && loop != stateLoop) {
      stateLoop = loop;
      for (const std::string& name : methodsNames) engine::SendMessage(gameObject(), name);
    }
  }
}

void AnimationEvent::describe(engine::Fields& f) {
  f("animationName", animationName)("eventTime", eventTime)("methodsNames", methodsNames);
}

// ---- SoundWave -----------------------------------------------------------------------------------

void SoundWave::ShootSoundWave() {
  if (!soundWavePrefab.valid()) return;
  const glm::quat tilt = engine::EulerToQuat({-90.0f, 0.0f, 0.0f});
  engine::GameObject* wave = engine::Instantiate(soundWavePrefab, transform()->position(), tilt);
  if (wave == nullptr) return;
  // Replaces the reference to any earlier wave, which keeps the size it has reached until its own
  // delayed Destroy removes it.
  waveInstance = wave;
  engine::Destroy(wave, lifeTime);
}

bool SoundWave::OnMessage(std::string_view name) {
  // Returns false for other names, which marks the message as not handled here.
  if (name != "ShootSoundWave") return false;
  ShootSoundWave();
  return true;
}

void SoundWave::Update() {
  engine::GameObject* wave = waveInstance.get();
  if (wave == nullptr) return;
  // The same amount is added to each axis, so growth is linear: at speed 10, half a second adds 5
  // to the scale.
  const float grow = expansionSpeed * engine::Time::deltaTime();
  wave->transform()->SetLocalScale(wave->transform()->localScale() + glm::vec3(grow));
}

void SoundWave::describe(engine::Fields& f) {
  f("soundWavePrefab", soundWavePrefab)("expansionSpeed", expansionSpeed)("lifeTime", lifeTime);
}

// ---- GemDrillerController ------------------------------------------------------------------------

void GemDrillerController::Update() {
  spawnTimer += engine::Time::deltaTime();
  if (spawnTimer < SpawnInterval) return;
  // Reset before the prefab check, so a driller without a valid prefab tries again after a full
  // interval, not on the next frame.
  spawnTimer = 0;  // the overshoot is dropped
  if (!GemPrefab.valid()) return;
  engine::GameObject* point = SpawnPoint.get();
  const glm::vec3 at = point != nullptr ? point->transform()->position() : transform()->position();
  // Gems handed back by others (a collection) leave the list; past the cap the oldest is reused.
  std::erase_if(spawned_, [](const engine::Ref<engine::GameObject>& r) {
    // Both tests are needed: a gem returned to the pool can still exist as an object, and then
    // only IsSpawned tells that it is no longer out.
    return r.get() == nullptr || !engine::Pools::IsSpawned(kPoolName, r.get());
  });
  // Runs after the pruning, so only gems still out count towards the cap and the front entry is
  // one the pool can take back. With 8 out, one goes back before the next is spawned, and the list
  // stays at 8.
  if (spawned_.size() >= kMaxSpawned) {
    engine::Pools::Despawn(kPoolName, spawned_.front().get());
    spawned_.erase(spawned_.begin());
  }
  engine::GameObject* parent = SpawnedParent.get();
  engine::GameObject* gem = engine::Pools::Get(kPoolName)->Spawn(GemPrefab, at, glm::quat{1, 0, 0, 0},
                                                                 parent != nullptr ? parent->transform() : nullptr);
  // Appending keeps the list in spawn order, which is what makes the front entry the oldest.
  if (gem != nullptr) spawned_.emplace_back(gem);
}

void GemDrillerController::describe(engine::Fields& f) {
  f("SpawnInterval", SpawnInterval)("GemPrefab", GemPrefab)("SpawnPoint", SpawnPoint)("SpawnedParent", SpawnedParent)(
      "spawnTimer", spawnTimer);
}

// ---- SkinSelector --------------------------------------------------------------------------------

void SkinSelector::describe(engine::Fields& f) { f("Skin", Skin); }

// ---- registration --------------------------------------------------------------------------------

void RegisterMusicAndEffectTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::BackgroundMusicCrossFader);
  ENGINE_REGISTER_COMPONENT(r, korvel::AnimatedTexture);
  ENGINE_REGISTER_COMPONENT(r, korvel::AnimationEvent);
  ENGINE_REGISTER_COMPONENT(r, korvel::SoundWave);
  ENGINE_REGISTER_HANDLER(r, korvel::SoundWave, ShootSoundWave);
  ENGINE_REGISTER_COMPONENT(r, korvel::GemDrillerController);
  ENGINE_REGISTER_COMPONENT(r, korvel::SkinSelector);
  // Only the two button handlers of AnomalyPopupController are registered here, not its component
  // type.
  ENGINE_REGISTER_HANDLER(r, korvel::AnomalyPopupController, OnShowButton);
  ENGINE_REGISTER_HANDLER(r, korvel::AnomalyPopupController, OnAdShowButton);
}

}  // namespace korvel
