#pragma once
// The run's one source of chance for game code (random paints, a suggested name...): an engine
// service seeded once per engine, so that a recorded run replays with the same draws.
#include <cstdint>
#include <random>

namespace engine {

class RunRandom {
 public:
  RunRandom() : RunRandom(std::random_device{}()) {}
  explicit RunRandom(uint64_t seed) { Reseed(seed); }
  uint64_t seed() const { return seed_; }
  void Reseed(uint64_t seed) {
    seed_ = seed;
    std::seed_seq words{uint32_t(seed), uint32_t(seed >> 32)};
    generator_.seed(words);
  }
  std::mt19937& generator() { return generator_; }
  // The current engine's.
  static RunRandom& Current();

 private:
  uint64_t seed_ = 0;
  std::mt19937 generator_;
};

}  // namespace engine
