#pragma once
// Effect components that drive an Image's shine and dissolve parameters.
//
// ShineEffect sweeps the shine band across the image while the component is enabled: one pass
// takes sweepSeconds, then it waits pauseSeconds; disabling it switches the band off.
// DissolveEffect burns the image away over durationSeconds once Play() is called.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace engine {

class ShineEffect final : public Component {
 public:
  float sweepSeconds = 0.8f;
  float pauseSeconds = 1.5f;
  // The image that shines (the one on this object when none is set).
  Image* image() const;
  void SetImage(Image* i) { image_ = i; }

  void describe(Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Ref<Image> image_;
  float time_ = 0.0f;
};

class DissolveEffect final : public Component {
 public:
  float durationSeconds = 1.0f;
  Image* image() const;
  void SetImage(Image* i) { image_ = i; }

  // Starts from a whole image.
  void Play();
  // Back to a whole image, no dissolve.
  void ResetEffect();
  bool isPlaying() const { return playing_; }
  Event<>& onFinished() { return onFinished_; }

  void describe(Fields& f) override;

 protected:
  void Update() override;

 private:
  Ref<Image> image_;
  float time_ = 0.0f;
  bool playing_ = false;
  Event<> onFinished_;
};

}  // namespace engine
