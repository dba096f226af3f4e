#include "engine/world/audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& ClipMap() {
  static auto* m = new std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>;
  return *m;
}

std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>>& MixerMap() {
  static auto* m = new std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>>;
  return *m;
}

constexpr size_t kHistory = 256;

}  // namespace

std::shared_ptr<AudioClip> AudioClips::Register(std::string name, float lengthSeconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->length = lengthSeconds > 0.0f ? lengthSeconds : 0.0f;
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
  if (!(linear > 0.0001f)) return -80.0f;
  return 20.0f * std::log10(linear);
}

void AudioSource::SetVolume(float v) { volume_ = std::clamp(v == v ? v : 0.0f, 0.0f, 1.0f); }

void AudioSource::Play() {
  if (!clip_) return;
  playing_ = true;
  paused_ = false;
  time_ = 0.0f;
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  active_.clear();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  OneShot s;
  s.clip = clip->name;
  s.volumeScale = volumeScale;
  s.volume = volume_;
  s.pitch = pitch_;
  float p = std::fabs(pitch_) > 1e-3f ? std::fabs(pitch_) : 1e-3f;
  s.remaining = clip->length / p;
  active_.push_back(s);
  history_.push_back(s);
  if (history_.size() > kHistory) history_.erase(history_.begin());
}

void AudioSource::Advance(float realSeconds) {
  if (!(realSeconds > 0.0f)) return;
  for (auto& s : active_) s.remaining -= realSeconds;
  active_.erase(std::remove_if(active_.begin(), active_.end(), [](const OneShot& s) { return s.remaining <= 0.0f; }),
                active_.end());
  if (!playing_ || paused_ || !clip_) return;
  time_ += realSeconds * std::fabs(pitch_);
  if (time_ >= clip_->length) {
    if (loop_ && clip_->length > 0.0f)
      time_ = std::fmod(time_, clip_->length);
    else {
      playing_ = false;
      time_ = 0.0f;
    }
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && !playing_) Play();
}

void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  active_.clear();
}

void AudioSource::Update() { Advance(Time::unscaledDeltaTime()); }

void AudioSource::describe(Fields& f) {
  f("clip", clipName_)("volume", volume_)("pitch", pitch_)("loop", loop_)("mute", mute_)("playOnAwake", playOnAwake_)(
      "mixerGroup", mixerGroup_);
  if (f.reading()) {
    if (!clipName_.empty()) clip_ = AudioClips::Get(clipName_);
    SetVolume(volume_);
  }
}

}  // namespace engine
