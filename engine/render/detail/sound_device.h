// The window's sound: an audio output on the SDL sound device. There are no sound files, so each
// clip is voiced by a tone of its own (the name picks the note): a looping clip hums softly at its
// source's volume and pitch, a one-shot is a short fading blip. Mixing runs on SDL's audio thread;
// the main thread changes the voice table only under the device's lock.
#pragma once

#include <memory>

#include "engine/world/audio.h"

namespace engine::render::detail {

class SoundDevice final : public IAudioOutput {
 public:
  SoundDevice();
  ~SoundDevice() override;
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // False (logged once) when no sound device can be opened, as on a display without sound.
  bool Open();
  bool isOpen() const;

  void VoiceChanged(const AudioSource& source) override;
  void VoiceStopped(const AudioSource& source) override;
  void OneShotPlayed(const AudioSource& source, std::string_view clip, float volume, float pitch) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace engine::render::detail
