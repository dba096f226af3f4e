// BackgroundMusicCrossFader: the background music (reached as KorvelSystem::BackgroundMusic). The
// tracks play side by side and one is audible at a time: every trackDuration seconds the music
// cross-fades over FadeDuration seconds to the next track, wrapping after the last. While an
// anomaly runs no change happens; an anomaly or a bug frenzy plays faster and higher (pitch
// kEventPitch), and every end of one brings every track back to pitch 1, so no track keeps the
// raised pitch after a frenzy that saw a track change or a planet change that ended the event.
// A track that comes in during a frenzy takes the raised pitch too.
//
// FadeMixerGroup: timed fades of a source's volume and of an exposed mixer volume in decibels, as
// routines for the frame loop; a new fade does not stop one still running on the same target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/world/audio.h"

namespace korvel {

class RandomEventsManager;

class FadeMixerGroup {
 public:
  // The source's volume from where it stands to targetVolume over duration seconds; the first step
  // runs at once, the last sets exactly the target.
  static engine::Routine StartFade(engine::AudioSource* audioSource, float duration, float targetVolume);
  // The exposed parameter (decibels) from where it stands to targetVolume (linear, held to
  // 0.0001..1, so -80 dB to 0 dB) over duration seconds.
  static engine::Routine StartMixerFade(std::shared_ptr<engine::AudioMixer> audioMixer, std::string exposedParam,
                                        float duration, float targetVolume);
};

class BackgroundMusicCrossFader : public engine::Component, public IBackgroundMusic {
 public:
  static constexpr float kEventPitch = 1.2f;

  std::vector<engine::Ref<engine::AudioSource>> Tracks;
  float trackDuration = 30;
  float FadeDuration = 3;
  float GlobalSoundVolume = 1;
  float fadeTimer = 0;
  int currentTrack = 0;
  engine::Ref<RandomEventsManager> randomEvents;

  // Stores the music volume and sets the current track to it at once.
  void SetGlobalSoundVolume(float value) override;
  void OnAnomalyStart();
  void OnAnomalyEnd();

  engine::AudioSource* CurrentTrack() const;
  // The current track's name, pitch and volume (what --state prints); nulls without a track.
  std::string CurrentTrackName() const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  bool eventRunning_ = false;
  engine::Subscription start_, end_;
};

}  // namespace korvel
