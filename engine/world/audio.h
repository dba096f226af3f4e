#pragma once
// Audio as a playback model: clips by name, sources that play a clip or one-shots, and mixers with
// exposed parameters in decibels. Playback time runs on real time, so sounds go on while the game
// is paused by the time scale. What the sources sound goes to the installed IAudioOutput: the
// window's sound device, or a recording in a headless run; with none installed nothing is heard
// and nothing is spent.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AudioClip {
  std::string name;
  float length = 1.0f;  // seconds at pitch 1
};

// Clips by name; an unknown name gets a placeholder clip of one second (and is remembered).
class AudioClips {
 public:
  static std::shared_ptr<AudioClip> Register(std::string name, float lengthSeconds);
  static std::shared_ptr<AudioClip> Get(std::string_view name);
  static std::shared_ptr<AudioClip> Find(std::string_view name);
};

class AudioMixer {
 public:
  explicit AudioMixer(std::string name = {}) : name_(std::move(name)) {}
  // A mixer by name, created on first use.
  static std::shared_ptr<AudioMixer> Get(std::string_view name);

  const std::string& name() const { return name_; }
  // Makes a parameter settable, starting at `decibels`.
  void Expose(std::string parameter, float decibels = 0.0f);
  // False for a parameter that is not exposed.
  bool SetFloat(std::string_view parameter, float decibels);
  bool GetFloat(std::string_view parameter, float& decibels) const;

 private:
  std::string name_;
  std::vector<std::pair<std::string, float>> params_;
};

// Decibels <-> linear gain (20 log10).
float DecibelsToLinear(float decibels);
// Gains at or below 0.0001 give -80 dB.
float LinearToDecibels(float linear);

class AudioSource;

// Where the sources' sound goes. Called on the main thread as the sources change.
class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // The source's own clip started to sound, or changed its volume, pitch or mute.
  virtual void VoiceChanged(const AudioSource& source) = 0;
  // The source's own clip stopped (stopped, paused, ended, disabled or destroyed).
  virtual void VoiceStopped(const AudioSource& source) = 0;
  virtual void OneShotPlayed(const AudioSource& source, std::string_view clip, float volume, float pitch) = 0;
};

// The installed output (null: none). The installer keeps it alive while installed.
void SetAudioOutput(IAudioOutput* output);
IAudioOutput* CurrentAudioOutput();

// An output that keeps what would be heard: the sounding voices by source and the last one-shots.
class RecordingAudioOutput final : public IAudioOutput {
 public:
  struct Voice {
    std::string clip;
    float volume = 0;
    float pitch = 1;
  };
  struct Shot {
    std::string clip;
    float volume = 0;
    float pitch = 1;
  };
  void VoiceChanged(const AudioSource& source) override;
  void VoiceStopped(const AudioSource& source) override;
  void OneShotPlayed(const AudioSource& source, std::string_view clip, float volume, float pitch) override;

  // Sounding voices, in the order they began.
  const std::vector<std::pair<const AudioSource*, Voice>>& voices() const { return voices_; }
  // The last 256 one-shots, oldest first, and how many were played in all.
  const std::vector<Shot>& shots() const { return shots_; }
  long shotCount() const { return shotCount_; }

 private:
  std::vector<std::pair<const AudioSource*, Voice>> voices_;
  std::vector<Shot> shots_;
  long shotCount_ = 0;
};

class AudioSource final : public Component {
 public:
  struct OneShot {
    std::string clip;
    float volumeScale = 1.0f;
    float volume = 1.0f;  // the source's volume when it was played
    float pitch = 1.0f;
    float remaining = 0.0f;  // seconds still sounding
  };

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> c) { clip_ = std::move(c); }
  float volume() const { return volume_; }
  void SetVolume(float v);
  float pitch() const { return pitch_; }
  void SetPitch(float p);
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  bool mute() const { return mute_; }
  void SetMute(bool m);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
  const std::string& mixerGroup() const { return mixerGroup_; }
  void SetMixerGroup(std::string g) { mixerGroup_ = std::move(g); }

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays the clip once beside whatever the source plays; a null clip does nothing.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  void PlayOneShot(std::string_view clipName, float volumeScale = 1.0f) {
    PlayOneShot(AudioClips::Get(clipName), volumeScale);
  }

  // The source's own clip is playing (not paused).
  bool isPlaying() const { return playing_ && !paused_; }
  // Seconds into the own clip.
  float time() const { return time_; }
  // One-shots still sounding.
  const std::vector<OneShot>& activeOneShots() const { return active_; }
  // Every one-shot played (the last 256), oldest first.
  const std::vector<OneShot>& oneShotHistory() const { return history_; }
  int playCount() const { return playCount_; }

  // Advances playback by real seconds (Update does this).
  void Advance(float realSeconds);

  void describe(Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  // Tells the output how the own clip sounds now.
  void Voice() const;
  void Silence() const;
  std::shared_ptr<AudioClip> clip_;
  std::string clipName_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;
  std::string mixerGroup_;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  int playCount_ = 0;
  std::vector<OneShot> active_;
  std::vector<OneShot> history_;
};

}  // namespace engine
