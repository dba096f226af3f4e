/*
 * Turns the engine's audio notifications into a table of synthesised voices, which SDL's audio
 * callback adds up sample by sample. VoiceChanged, VoiceStopped and OneShotPlayed edit the hum and
 * blip lists; Mix reads them, advances their phases and drops finished blips. Both sides share
 * State, so each edit holds a Lock on the device. The callback runs only after Open has started
 * the device, and without SDL the notifications do nothing.
 */
#include "engine/render/detail/sound_device.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"

#ifdef KORVEL_HAVE_SDL
#include <SDL2/SDL.h>
#endif

namespace engine::render::detail {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kHumGain = 0.06f;
constexpr float kBlipGain = 0.18f;
constexpr float kBlipSeconds = 0.18f;
// A pentatonic row, so several clips together still sound like music.
constexpr float kNotes[] = {196.0f, 220.0f, 261.63f, 293.66f, 329.63f, 392.0f, 440.0f};

// An FNV-1a hash of the name, reduced to an index into the seven notes, so a clip keeps its note
// from run to run. Different names may share a note, and an empty name gets one too.
float NoteOf(std::string_view clip) {
  uint32_t h = 2166136261u;
  for (unsigned char c : clip) h = (h ^ c) * 16777619u;
  return kNotes[h % (sizeof kNotes / sizeof kNotes[0])];
}

}  // namespace

struct SoundDevice::State {
  struct Hum {
    const AudioSource* source = nullptr;
    float frequency = 220;
    float gain = 0;
    float phase = 0;
  };
  struct Blip {
    float frequency = 440;
    float gain = 0;
    float phase = 0;
    float age = 0;
  };
  std::vector<Hum> hums;
  std::vector<Blip> blips;
#ifdef KORVEL_HAVE_SDL
  SDL_AudioDeviceID device = 0;
  bool subsystem = false;
#endif

  void Mix(float* out, int frames) {
    const float dt = 1.0f / static_cast<float>(kRate);
    for (int i = 0; i < frames; ++i) {
      float v = 0;
      for (Hum& h : hums) {
        // A triangle is soft on the ear and cheap.
        const float t = h.phase / kTwoPi;
        // With t as the fraction of the period, the wave is -1 at t = 0, 0 at 0.25, 1 at 0.5 and
        // then falls back.
        v += h.gain * (4.0f * std::fabs(t - std::floor(t + 0.5f)) - 1.0f);
        h.phase = std::fmod(h.phase + kTwoPi * h.frequency * dt, kTwoPi);
      }
      for (Blip& b : blips) {
        v += b.gain * std::exp(-b.age * 18.0f) * std::sin(b.phase);
        b.phase = std::fmod(b.phase + kTwoPi * b.frequency * dt, kTwoPi);
        b.age += dt;
      }
      // Voices simply add up, so the sum can leave the range of a float sample and is cut to it.
      out[i] = std::fmax(-1.0f, std::fmin(1.0f, v));
    }
    // At 0.18 s the envelope has fallen to exp(-3.24), about 4 %, so the cut is barely heard.
    std::erase_if(blips, [](const Blip& b) { return b.age >= kBlipSeconds; });
  }
};

SoundDevice::SoundDevice() : state_(std::make_unique<State>()) {}

#ifdef KORVEL_HAVE_SDL

namespace {
void Callback(void* user, Uint8* stream, int bytes) {
  static_cast<SoundDevice::State*>(user)->Mix(reinterpret_cast<float*>(stream),
                                              bytes / static_cast<int>(sizeof(float)));
}

// Holds the device's lock for one change of the voice table.
class Lock {
 public:
  explicit Lock(SDL_AudioDeviceID d) : d_(d) {
    // Device 0 means none is open: no callback runs, so there is nothing to guard.
    if (d_ != 0) SDL_LockAudioDevice(d_);
  }
  ~Lock() {
    if (d_ != 0) SDL_UnlockAudioDevice(d_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  SDL_AudioDeviceID d_;
};
}  // namespace

SoundDevice::~SoundDevice() {
  // Closing the device ends the callback before state_, which it reads, is freed.
  if (state_->device != 0) SDL_CloseAudioDevice(state_->device);
  if (state_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundDevice::Open() {
  if (state_->device != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("No sound: ") + SDL_GetError());
    return false;
  }
  state_->subsystem = true;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &Callback;
  want.userdata = state_.get();
  SDL_AudioSpec got{};
  // No changes to the format are allowed, so SDL converts for the hardware and Mix can count on
  // mono floats at kRate.
  state_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (state_->device == 0) {
    Log::Info(std::string("No sound device: ") + SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(state_->device, 0);
  return true;
}

bool SoundDevice::isOpen() const { return state_->device != 0; }

void SoundDevice::VoiceChanged(const AudioSource& source) {
  const float gain = source.mute() ? 0.0f : kHumGain * source.volume();
  const float frequency = NoteOf(source.clip() ? source.clip()->name : std::string()) * std::fabs(source.pitch());
  Lock lock(state_->device);
  for (State::Hum& h : state_->hums) {
    // A source already humming keeps its phase, so the wave goes on without a jump.
    if (h.source == &source) {
      h.gain = gain;
      h.frequency = frequency;
      return;
    }
  }
  // Only looping clips hum; a clip played once is voiced as a blip.
  if (!source.loop()) {
    state_->blips.push_back({frequency, kBlipGain * (source.mute() ? 0.0f : source.volume()), 0, 0});
    return;
  }
  state_->hums.push_back({&source, frequency, gain, 0});
}

void SoundDevice::VoiceStopped(const AudioSource& source) {
  Lock lock(state_->device);
  // The address is only a key here and is not dereferenced. Blips carry no source and fade out by
  // themselves.
  std::erase_if(state_->hums, [&](const State::Hum& h) { return h.source == &source; });
}

void SoundDevice::OneShotPlayed(const AudioSource&, std::string_view clip, float volume, float pitch) {
  const float frequency = 2.0f * NoteOf(clip) * std::fabs(pitch);
  Lock lock(state_->device);
  // Doubling the note puts one-shots an octave above the hums. With 16 blips pending, a new
  // one-shot is dropped.
  if (state_->blips.size() < 16) state_->blips.push_back({frequency, kBlipGain * volume, 0, 0});
}

#else

SoundDevice::~SoundDevice() = default;
bool SoundDevice::Open() { return false; }
bool SoundDevice::isOpen() const { return false; }
void SoundDevice::VoiceChanged(const AudioSource&) {}
void SoundDevice::VoiceStopped(const AudioSource&) {}
void SoundDevice::OneShotPlayed(const AudioSource&, std::string_view, float, float) {}

#endif

}  // namespace engine::render::detail
