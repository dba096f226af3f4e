/*
 * Cross-fades a list of audio sources on a timer and raises the pitch of the audible one while an
 * event runs. Start silences the tracks after the first; Update then counts up to trackDuration,
 * moves currentTrack on and starts two StartFade routines, one out and one in. The event handlers
 * share eventRunning_ with Update, so a track that comes in during an event gets the same pitch.
 * Subscribing is retried from Update, since the events manager may not exist yet when Start runs.
 */
#include "ui/background_music.h"

#include <algorithm>
#include <cmath>

#include "core/korvel_system.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"
#include "events/random_events_manager.h"

namespace korvel {

namespace {
// Floor for fades in place of 0: log10 of 0 is negative infinity, while 0.0001 gives -80 dB.
constexpr float kFadedOut = 0.0001f;
}  // namespace

// ---- fades ------------------------------------------------------------------------------------

engine::Routine FadeMixerGroup::StartFade(engine::AudioSource* audioSource, float duration, float targetVolume) {
  // Held as a Ref and looked up again after each frame, so a source that goes away mid-fade ends
  // the routine instead of being written to.
  engine::Ref<engine::AudioSource> source = audioSource;
  const float start = audioSource != nullptr ? audioSource->volume() : 0.0f;
  float t = 0;
  while (true) {
    if (t >= duration) co_return;
    t += engine::Time::deltaTime();
    engine::AudioSource* s = source.get();
    if (s == nullptr) co_return;
    // The cap makes an overshooting last step land on the target: with a duration of 3, t = 1.5
    // gives half way and t = 3.02 gives 1.
    const float k = duration > 0 ? std::min(1.0f, t / duration) : 1.0f;
    s->SetVolume(start + (targetVolume - start) * k);
    co_await engine::NextFrame{};
  }
}

engine::Routine FadeMixerGroup::StartMixerFade(std::shared_ptr<engine::AudioMixer> audioMixer, std::string exposedParam,
                                               float duration, float targetVolume) {
  if (!audioMixer) co_return;
  float decibels = 0;
  if (!audioMixer->GetFloat(exposedParam, decibels)) co_return;
  // The blend runs on the linear scale and is turned back into decibels at each write: -20 dB
  // starts at 0.1, and half way to 1 is 0.55, about -5.2 dB.
  const float start = std::pow(10.0f, decibels / 20.0f);
  const float target = std::clamp(targetVolume, kFadedOut, 1.0f);
  float t = 0;
  while (true) {
    if (t >= duration) co_return;
    t += engine::Time::deltaTime();
    const float k = duration > 0 ? std::min(1.0f, t / duration) : 1.0f;
    audioMixer->SetFloat(exposedParam, std::log10(start + (target - start) * k) * 20.0f);
    co_await engine::NextFrame{};
  }
}

// ---- the cross-fader --------------------------------------------------------------------------

void BackgroundMusicCrossFader::Start() {
  for (size_t i = 1; i < Tracks.size(); ++i) {
    if (engine::AudioSource* track = Tracks[i].get()) track->SetVolume(0);
  }
  Subscribe();
}

void BackgroundMusicCrossFader::Subscribe() {
  if (!randomEvents) {
    KorvelSystem* system = KorvelSystem::Instance();
    if (system != nullptr) randomEvents = system->RandomEvents.get();
  }
  RandomEventsManager* events = randomEvents.get();
  if (events == nullptr) return;
  start_ = events->OnAnomalyStart.Subscribe([this] { OnAnomalyStart(); });
  end_ = events->OnAnomalyEnd.Subscribe([this] { OnAnomalyEnd(); });
}

void BackgroundMusicCrossFader::OnDestroy() {
  start_ = {};
  end_ = {};
}

void BackgroundMusicCrossFader::Update() {
  // The timer keeps counting while an anomaly holds the change back, so an overdue change comes at
  // the first update after the anomaly ends.
  fadeTimer += engine::Time::deltaTime();
  if (!start_ && engine::Time::frameCount() % 60 == 0) Subscribe();  // the manager came later
  const RandomEventsManager* events = randomEvents.get();
  if (fadeTimer < trackDuration || (events != nullptr && events->AnomalyIsActive())) return;
  if (Tracks.empty()) return;
  fadeTimer = 0;
  const int old = currentTrack;
  currentTrack = (old + 1) % static_cast<int>(Tracks.size());
  engine::AudioSource* incoming = Tracks[static_cast<size_t>(currentTrack)].get();
  if (incoming != nullptr && eventRunning_) incoming->SetPitch(kEventPitch);
  StartRoutine(FadeMixerGroup::StartFade(Tracks[static_cast<size_t>(old)].get(), FadeDuration, kFadedOut));
  StartRoutine(FadeMixerGroup::StartFade(incoming, FadeDuration, GlobalSoundVolume));
}

void BackgroundMusicCrossFader::SetGlobalSoundVolume(float value) {
  GlobalSoundVolume = value;
  if (engine::AudioSource* track = CurrentTrack()) track->SetVolume(value);
}

void BackgroundMusicCrossFader::OnAnomalyStart() {
  eventRunning_ = true;
  if (engine::AudioSource* track = CurrentTrack()) track->SetPitch(kEventPitch);
}

void BackgroundMusicCrossFader::OnAnomalyEnd() {
  eventRunning_ = false;
  for (const auto& ref : Tracks) {
    if (engine::AudioSource* track = ref.get()) track->SetPitch(1.0f);
  }
}

engine::AudioSource* BackgroundMusicCrossFader::CurrentTrack() const {
  // The index is a public field and the list may be empty, so both ends are checked.
  if (currentTrack < 0 || static_cast<size_t>(currentTrack) >= Tracks.size()) return nullptr;
  return Tracks[static_cast<size_t>(currentTrack)].get();
}

std::string BackgroundMusicCrossFader::CurrentTrackName() const {
  const engine::AudioSource* track = CurrentTrack();
  if (track == nullptr) return {};
  return track->clip() != nullptr ? track->clip()->name : track->gameObject()->name();
}

void BackgroundMusicCrossFader::describe(engine::Fields& f) {
  f("Tracks", Tracks)("trackDuration", trackDuration)("FadeDuration", FadeDuration)("GlobalSoundVolume",
                                                                                    GlobalSoundVolume);
}

}  // namespace korvel
