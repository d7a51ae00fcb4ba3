#pragma once

#include <cstdint>

namespace quindaro {

// Where Draw takes its uniform values from: single precision, 0 <= r < 1.
class UniformSource {
 public:
  virtual float next() = 0;

 protected:
  ~UniformSource() = default;
};

// One random draw over n outcomes: the integer part of n * r, from 0 to n - 1.
int Draw(UniformSource& source, int n);

// SplitMix64's finaliser: spreads a number that changes little (a clock count, an index)
// over all 64 bits. Seeds derived through it are well apart even for neighbouring inputs.
std::uint64_t mix64(std::uint64_t x);

// The seed of session i's own stream in a run seeded with X: SplitMix64's finaliser over
// the run's seed and the session's index, so that neighbouring sessions (and neighbouring
// seeds) draw from unrelated points of the generator's state space. The simulator plays
// session i from SeededDrawer(sessionSeed(X, i)); the window seeded with X plays session 0's
// stream, so what the simulator counted for that session can be watched in the window.
std::uint64_t sessionSeed(std::uint64_t runSeed, std::uint64_t session);

// Where the machine's handlers take their draws from. The program draws from a uniform
// source; tests may script outcomes and check that each draw has the expected n.
class Drawer {
 public:
  virtual int Draw(int n) = 0;

 protected:
  ~Drawer() = default;
};

// Draws through Draw(source, n).
class UniformDrawer final : public Drawer {
 public:
  explicit UniformDrawer(UniformSource& source) : source_(source) {}
  int Draw(int n) override { return quindaro::Draw(source_, n); }

 private:
  UniformSource& source_;
};

// PCG32 (O'Neill, XSH-RR output on a 64-bit LCG): small, fast and statistically sound.
class Pcg32 {
 public:
  explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 0x5851'F42D'4C95'7F2Dull);

  std::uint32_t nextWord();
  // The top 24 bits as a float: every value k / 2^24, so always below 1.
  float nextUnit();
  // Mixes outside entropy into the state; the stream stays a full-period PCG.
  void mix(std::uint64_t entropy);

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 0;
};

// A seeded source: the same seed gives the same draws (statistics in tests).
class SeededSource final : public UniformSource {
 public:
  explicit SeededSource(std::uint64_t seed) : generator_(seed) {}
  float next() override { return generator_.nextUnit(); }

 private:
  Pcg32 generator_;
};

// Seeded draws over n outcomes: the same seed gives the same play (tests, benchmarks, the
// simulator).
class SeededDrawer final : public Drawer {
 public:
  explicit SeededDrawer(std::uint64_t seed) : source_(seed) {}
  int Draw(int n) override { return quindaro::Draw(source_, n); }

 private:
  SeededSource source_;
};

// The program's source: seeded from the operating system's entropy, and re-seeded from the
// steady clock before every draw. The clock reading is hashed and added to the state, then
// the generator steps as usual, so two draws in one handler (same clock reading) still come
// from consecutive, different states and are as independent as any two PCG outputs.
class ClockReseededSource final : public UniformSource {
 public:
  ClockReseededSource();
  float next() override;

 private:
  Pcg32 generator_;
};

}  // namespace quindaro
