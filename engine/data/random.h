#pragma once
// Deterministic pseudo-random numbers: xoshiro128** seeded through splitmix64.
// The same seed gives the same sequence on every platform and build.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Random {
 public:
  explicit Random(int32_t seed);

  // A component's own generator: seeded with the hash of a newly drawn GUID, or from the clock.
  // While a run seed is set both are seeded from it and the order in which generators are made,
  // so a run that makes them in the same order repeats exactly.
  static Random FromNewGuid();
  static Random FromClock();

  // The generator of the owner named `id` (an object path and type, say): from the run seed and
  // the id while a run seed is set (the n-th generator asked for one id gets the n-th seed of
  // that id), else from a new GUID.
  static Random ForId(std::string_view id);
  // Seeds every generator made from now on (the executable's --seed); nullopt goes back to the
  // clock. Setting a seed also restarts the per-id and per-order counts.
  static void SetRunSeed(std::optional<int32_t> seed);
  static std::optional<int32_t> RunSeed();

  // Raw 32 random bits.
  uint32_t NextUInt32();
  // [0, 1)
  double NextDouble();
  // [0, 2147483647)
  int Next();
  // [0, maxExclusive); 0 when maxExclusive <= 0.
  int Next(int maxExclusive);
  // [min, maxExclusive); min when maxExclusive <= min.
  int Next(int min, int maxExclusive);
  // [min, maxInclusive] for floats.
  float Range(float min, float maxInclusive);
  // [min, maxExclusive); min when maxExclusive <= min.
  int Range(int min, int maxExclusive) { return Next(min, maxExclusive); }
  // [0, 1] inclusive.
  float Value();

 private:
  // Uniform in [0, bound) without modulo bias.
  uint32_t Below(uint32_t bound);
  uint32_t s_[4];
};

// The one generator shared by list shuffles and other casual draws (main thread).
Random& SharedRandom();
void SeedSharedRandom(int32_t seed);

// Fisher-Yates, back to front.
template <class T>
void Shuffle(std::vector<T>& v, Random& rng) {
  for (std::size_t i = v.size(); i > 1; --i) {
    std::size_t j = static_cast<std::size_t>(rng.Next(static_cast<int>(i)));
    using std::swap;
    swap(v[i - 1], v[j]);
  }
}

}  // namespace engine
