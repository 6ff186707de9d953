#pragma once

#include <cstdint>
#include <random>

namespace pctdiff {

// A reproducible stream of uniform numbers: the raw 64-bit output of the
// Mersenne Twister (std::mt19937_64, whose output the C++ standard fixes
// for every implementation), of which the top 53 bits make a double.
// Only the raw engine output is used; the standard library's distributions
// are not, since their results differ between implementations.
class UniformStream {
 public:
  // Starts the engine from the 64-bit SEED (the engine's own seeding rule).
  explicit UniformStream(std::uint64_t seed) : engine_(seed) {}

  // The next uniform number, (k + 1/2) / 2^53 for the top 53 bits k of one
  // raw output: strictly inside (0, 1), so that every inverse distribution
  // function is finite at it.
  double next() {
    constexpr double kScale = 1.0 / 9007199254740992.0;  // 2^-53
    return (static_cast<double>(engine_() >> 11) + 0.5) * kScale;
  }

 private:
  std::mt19937_64 engine_;
};

// The seed of replicate REPLICATE (0-based) of a scenario whose seed is
// SCENARIOSEED: the two are mixed by the SplitMix64 finaliser, so that
// neighbouring replicates start from unrelated engine states and a
// replicate's data do not depend on the order in which replicates run.
std::uint64_t replicateSeed(std::uint64_t scenarioSeed, std::int64_t replicate);

}  // namespace pctdiff
