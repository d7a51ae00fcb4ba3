/*
 * Supplies random draws from a PCG generator that is either seeded or stirred with the clock
 * before each number. Draw scales a unit float to a whole number from 0 to n - 1.
 */
#include "common/draw.h"

#include <chrono>
#include <random>

namespace quindaro {

std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58'476D'1CE4'E5B9ull;
  x ^= x >> 27;
  x *= 0x94D0'49BB'1331'11EBull;
  x ^= x >> 31;
  return x;
}

std::uint64_t sessionSeed(std::uint64_t runSeed, std::uint64_t session) {
  constexpr std::uint64_t kGolden = 0x9E37'79B9'7F4A'7C15ull;
  // The run seed is mixed before the session offset is added, so neighbouring run seeds do not
  // simply share shifted sessions.
  return mix64(mix64(runSeed) + (session + 1) * kGolden);
}

int Draw(UniformSource& source, int n) {
  const float r = source.next();
  // n * r in double is exact for every n the game uses, so r < 1 always gives less than n;
  // the clamp guards a source that breaks its contract.
  const int k = static_cast<int>(static_cast<double>(n) * static_cast<double>(r));
  if (k < 0) return 0;
  return k < n ? k : n - 1;
}

// The low bit keeps the increment odd, which the generator needs for its full period.
Pcg32::Pcg32(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1u) | 1u) {
  nextWord();
  state_ += seed;
  nextWord();
}

std::uint32_t Pcg32::nextWord() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ull + increment_;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<std::uint32_t>(old >> 59u);
  // Masking with 31 makes a rotation of 0 shift by 0; a shift by 32 would be undefined.
  return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216, never 1.
float Pcg32::nextUnit() { return static_cast<float>(nextWord() >> 8u) * (1.0f / 16777216.0f); }

void Pcg32::mix(std::uint64_t entropy) { state_ += mix64(entropy); }

ClockReseededSource::ClockReseededSource()
    : generator_([] {
        std::random_device device;
        const std::uint64_t high = device();
        return (high << 32u) | device();
      }()) {}

float ClockReseededSource::next() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  generator_.mix(static_cast<std::uint64_t>(ticks));
  return generator_.nextUnit();
}

}  // namespace quindaro
