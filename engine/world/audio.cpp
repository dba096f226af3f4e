/*
 * Tracks what each source plays and for how long, and reports changes to the installed output.
 * Clips and mixers live in registries keyed by name and are shared by pointer. A source's own clip
 * is reported through Voice and Silence, while one-shots are announced once and then only counted
 * down. Advance moves both on and ends what has run out.
 */
#include "engine/world/audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

// Allocated once and never freed, so the registry stays usable while other statics are destroyed.
// The std::less<> comparator lets a string_view be looked up without building a string.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& ClipMap() {
  static auto* m = new std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>;
  return *m;
}

std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>>& MixerMap() {
  static auto* m = new std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>>;
  return *m;
}

constexpr size_t kHistory = 256;

IAudioOutput*& Output() {
  static IAudioOutput* output = nullptr;
  return output;
}

}  // namespace

void SetAudioOutput(IAudioOutput* output) { Output() = output; }
IAudioOutput* CurrentAudioOutput() { return Output(); }

void RecordingAudioOutput::VoiceChanged(const AudioSource& source) {
  Voice v{source.clip() ? source.clip()->name : std::string(), source.mute() ? 0.0f : source.volume(), source.pitch()};
  // A source already listed is updated in place, which keeps the voices in starting order. A muted
  // source stays listed with volume 0.
  for (auto& [s, voice] : voices_) {
    if (s == &source) {
      voice = std::move(v);
      return;
    }
  }
  voices_.emplace_back(&source, std::move(v));
}

void RecordingAudioOutput::VoiceStopped(const AudioSource& source) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const auto& e) { return e.first == &source; }),
                voices_.end());
}

void RecordingAudioOutput::OneShotPlayed(const AudioSource&, std::string_view clip, float volume, float pitch) {
  ++shotCount_;
  shots_.push_back({std::string(clip), volume, pitch});
  // The count goes on while the list is capped: shot 257 pushes out the first.
  if (shots_.size() > kHistory) shots_.erase(shots_.begin());
}

// Reports only while the own clip is sounding, so setters can call it at any time without starting
// a stopped or paused voice.
void AudioSource::Voice() const {
  if (IAudioOutput* out = Output(); out != nullptr && playing_ && !paused_) out->VoiceChanged(*this);
}

void AudioSource::Silence() const {
  if (IAudioOutput* out = Output()) out->VoiceStopped(*this);
}

std::shared_ptr<AudioClip> AudioClips::Register(std::string name, float lengthSeconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  // Negative and NaN lengths both fail the comparison and become 0.
  clip->length = lengthSeconds > 0.0f ? lengthSeconds : 0.0f;
  // Registering a name again replaces the entry; sources that hold the earlier clip keep it.
  ClipMap()[std::move(name)] = clip;
  return clip;
}

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) {
  auto it = ClipMap().find(name);
  return it == ClipMap().end() ? nullptr : it->second;
}

std::shared_ptr<AudioClip> AudioClips::Get(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto c = Find(name)) return c;
  return Register(std::string(name), 1.0f);
}

std::shared_ptr<AudioMixer> AudioMixer::Get(std::string_view name) {
  auto& m = MixerMap();
  auto it = m.find(name);
  if (it != m.end()) return it->second;
  auto mixer = std::make_shared<AudioMixer>(std::string(name));
  m.emplace(std::string(name), mixer);
  return mixer;
}

void AudioMixer::Expose(std::string parameter, float decibels) {
  for (auto& p : params_)
    if (p.first == parameter) {
      p.second = decibels;
      return;
    }
  params_.emplace_back(std::move(parameter), decibels);
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  if (!std::isfinite(decibels)) return false;
  for (auto& p : params_)
    if (p.first == parameter) {
      p.second = decibels;
      return true;
    }
  return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
  for (const auto& p : params_)
    if (p.first == parameter) {
      decibels = p.second;
      return true;
    }
  return false;
}

float DecibelsToLinear(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

float LinearToDecibels(float linear) {
  // The formula gives -80 at exactly 0.0001, so the floor joins without a jump. The negated test
  // also catches NaN, zero and negative gains. Above it, 0.5 gives about -6 dB.
  if (!(linear > 0.0001f)) return -80.0f;
  return 20.0f * std::log10(linear);
}

void AudioSource::SetVolume(float v) {
  // NaN differs from itself, so it becomes 0 before the clamp.
  volume_ = std::clamp(v == v ? v : 0.0f, 0.0f, 1.0f);
  Voice();
}

void AudioSource::SetPitch(float p) {
  pitch_ = p;
  Voice();
}

void AudioSource::SetMute(bool m) {
  mute_ = m;
  Voice();
}

void AudioSource::Play() {
  if (!clip_) return;
  playing_ = true;
  paused_ = false;
  time_ = 0.0f;
  ++playCount_;
  Voice();
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  // Stop also drops the sounding one-shots, which Pause leaves running; the history is kept.
  active_.clear();
  Silence();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
  Silence();
}

// On a source that is not playing, Voice reports nothing, so this cannot start a clip.
void AudioSource::UnPause() {
  paused_ = false;
  Voice();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  OneShot s;
  s.clip = clip->name;
  s.volumeScale = volumeScale;
  s.volume = volume_;
  s.pitch = pitch_;
  // Pitch scales duration by its size, not its sign: a 2 second clip at pitch -0.5 lasts 4
  // seconds. The floor avoids dividing by zero at pitch 0.
  float p = std::fabs(pitch_) > 1e-3f ? std::fabs(pitch_) : 1e-3f;
  s.remaining = clip->length / p;
  // A muted source sends nothing to the output, yet the shot is still tracked and enters the
  // history.
  if (IAudioOutput* out = Output(); out != nullptr && !mute_)
    out->OneShotPlayed(*this, s.clip, volume_ * volumeScale, pitch_);
  active_.push_back(s);
  history_.push_back(s);
  if (history_.size() > kHistory) history_.erase(history_.begin());
}

void AudioSource::Advance(float realSeconds) {
  if (!(realSeconds > 0.0f)) return;
  // One-shots count down before the early return below, so they run out even while the own clip is
  // paused or stopped.
  for (auto& s : active_) s.remaining -= realSeconds;
  active_.erase(std::remove_if(active_.begin(), active_.end(), [](const OneShot& s) { return s.remaining <= 0.0f; }),
                active_.end());
  if (!playing_ || paused_ || !clip_) return;
  time_ += realSeconds * std::fabs(pitch_);
  if (time_ >= clip_->length) {
    // Keeps the overshoot: a 2 second loop at 2.3 continues from 0.3. A zero-length clip ends even
    // when looping, because fmod by zero gives NaN.
    if (loop_ && clip_->length > 0.0f)
      time_ = std::fmod(time_, clip_->length);
    else {
      playing_ = false;
      time_ = 0.0f;
      Silence();
    }
  }
}

void AudioSource::OnEnable() {
  // Disabling clears playing_, so enabling again restarts the clip from the beginning. The check
  // spares a clip that is already playing from a restart.
  if (playOnAwake_ && !playing_) Play();
}

void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  active_.clear();
  Silence();
}

void AudioSource::OnDestroy() { Silence(); }

void AudioSource::Update() { Advance(Time::unscaledDeltaTime()); }

void AudioSource::describe(Fields& f) {
  f("clip", clipName_)("volume", volume_)("pitch", pitch_)("loop", loop_)("mute", mute_)("playOnAwake", playOnAwake_)(
      "mixerGroup", mixerGroup_);
  if (f.reading()) {
    if (!clipName_.empty()) clip_ = AudioClips::Get(clipName_);
    // Sends the value just read through the setter's clamp.
    SetVolume(volume_);
  }
}

}  // namespace engine
