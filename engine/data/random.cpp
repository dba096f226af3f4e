/*
 * Generators run xoshiro128** on four 32-bit words that the constructor expands from one 32-bit
 * seed. The factories pick that seed: with no run seed it comes from a GUID or the clock, and with
 * one it is derived from the run seed, an id hash and a counter. Those counters live in one
 * process-wide state, which SetRunSeed resets, so it has to run before the generators it should
 * govern are made. The bounded, float and double draws all go through NextUInt32, so each call
 * advances the sequence.
 */
#include "engine/data/random.h"

#include "engine/data/guid.h"

#include <chrono>
#include <random>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

// Advances x by a fixed step and returns a mixed copy, so repeated calls on the same variable give
// successive outputs.
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// k must lie in 1 to 31, since shifting a 32-bit value by 32 is undefined.
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

struct RunSeedState {
  std::optional<int32_t> seed;
  uint64_t anonymous = 0;  // generators made without an id
  std::unordered_map<std::string, uint64_t> perId;
};

// Built on first use, so generators made during static initialisation elsewhere find a ready
// state.
RunSeedState& Seeds() {
  static RunSeedState state;
  return state;
}

// FNV-1a: stable over platforms and builds, unlike std::hash.
uint64_t HashId(std::string_view id) {
  uint64_t h = 1469598103934665603ULL;
  // Reading bytes as unsigned keeps the hash of non-ASCII ids the same whether plain char is
  // signed or not.
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// The occurrence goes in only after a first mixing round, so equal seeds and ids with counts 0 and
// 1 enter the second round with different inputs. The 64-bit result is then folded to 32 bits.
int32_t Derive(int32_t seed, uint64_t idHash, uint64_t occurrence) {
  uint64_t x = static_cast<uint64_t>(static_cast<uint32_t>(seed)) ^ (idHash * 0x9E3779B97F4A7C15ULL);
  uint64_t a = SplitMix64(x);
  x = a ^ (occurrence * 0xD1B54A32D192ED03ULL);
  const uint64_t b = SplitMix64(x);
  return static_cast<int32_t>(static_cast<uint32_t>(b ^ (b >> 32)));
}

}  // namespace

void Random::SetRunSeed(std::optional<int32_t> seed) {
  RunSeedState& s = Seeds();
  s = RunSeedState{};
  s.seed = seed;
  // The shared generator already exists independently of the counters, so it is reseeded here;
  // with nullopt it simply continues its current sequence.
  if (seed) SeedSharedRandom(Derive(*seed, HashId("shared"), 0));
}

std::optional<int32_t> Random::RunSeed() { return Seeds().seed; }

Random Random::ForId(std::string_view id) {
  RunSeedState& s = Seeds();
  if (!s.seed) return FromNewGuid();
  // A new id starts at count 0, and the reference lets the increment below persist for the next
  // request.
  uint64_t& n = s.perId[std::string(id)];
  return Random(Derive(*s.seed, HashId(id), n++));
}

Random Random::FromNewGuid() {
  RunSeedState& s = Seeds();
  if (s.seed) return Random(Derive(*s.seed, 0, s.anonymous++));
  return Random(Guid::NewGuid().HashCode());
}

Random Random::FromClock() {
  // Delegating here makes clock and GUID generators draw from the same anonymous count, so their
  // relative order matters.
  if (Seeds().seed) return FromNewGuid();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return Random(static_cast<int32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32)));
}

Random::Random(int32_t seed) {
  // Going through uint32_t avoids sign extension: seed -1 becomes 0xFFFFFFFF, not 64 one bits.
  uint64_t x = static_cast<uint64_t>(static_cast<uint32_t>(seed));
  uint64_t a = SplitMix64(x);
  uint64_t b = SplitMix64(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;  // the all-zero state is a fixed point
}

uint32_t Random::NextUInt32() {
  const uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

double Random::NextDouble() {
  // 53 random bits.
  uint64_t hi = NextUInt32() >> 5;  // 27 bits
  uint64_t lo = NextUInt32() >> 6;  // 26 bits
  // The joined integer is at most 2^53 - 1, so the scaled result stays below 1.
  return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

uint32_t Random::Below(uint32_t bound) {
  // Lemire's multiply-and-reject.
  uint64_t m = static_cast<uint64_t>(NextUInt32()) * bound;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < bound) {
    // This is 2^32 mod bound, the number of low words to reject for an even spread. For bound 6 it
    // is 4, so low words 0 to 3 are redrawn. It is always below bound, which is why the division
    // can be skipped when low >= bound.
    uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextUInt32()) * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

int Random::Next() { return static_cast<int>(Below(2147483647u)); }

int Random::Next(int maxExclusive) {
  if (maxExclusive <= 0) return 0;
  return static_cast<int>(Below(static_cast<uint32_t>(maxExclusive)));
}

int Random::Next(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Subtracting in 64 bits avoids int overflow; the widest span, from -2147483648 to 2147483647,
  // is 4294967295 and still fits.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  return static_cast<int>(static_cast<int64_t>(min) + Below(span));
}

float Random::Value() {
  // 24 bits over 2^24 - 1 so both ends are reachable.
  return static_cast<float>(NextUInt32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float maxInclusive) { return min + (maxInclusive - min) * Value(); }

namespace {
Random& SharedInstance() {
  static Random instance(static_cast<int32_t>(
      std::random_device{}() ^ static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  return instance;
}
}  // namespace

Random& SharedRandom() { return SharedInstance(); }

void SeedSharedRandom(int32_t seed) { SharedInstance() = Random(seed); }

}  // namespace engine
