#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace pctdiff {

// A reproducible stream of random numbers: the raw 64-bit output of the
// Mersenne Twister (std::mt19937_64, whose output the C++ standard fixes
// for every implementation). Only the raw engine output is used; the
// standard library's distributions are not, since their results differ
// between implementations. The stream holds no heap storage, so one
// stream per thread can be started again for each unit of work at the
// cost of the engine's seeding only.
class UniformStream {
 public:
  // Starts the engine from the 64-bit SEED (the engine's own seeding rule).
  explicit UniformStream(std::uint64_t seed) : engine_(seed) {}

  // Starts the same stream again from SEED, as the constructor does.
  void reseed(std::uint64_t seed) { engine_.seed(seed); }

  // The next uniform number, (k + 1/2) / 2^53 for the top 53 bits k of one
  // raw output: strictly inside (0, 1), so that every inverse distribution
  // function is finite at it.
  double next() {
    constexpr double kScale = 1.0 / 9007199254740992.0;  // 2^-53
    return (static_cast<double>(engine_() >> 11) + 0.5) * kScale;
  }

  // The next integer of the uniform distribution on 0 .. COUNT - 1
  // (COUNT >= 1), exactly uniform: raw outputs below 2^64 mod COUNT are
  // drawn again, so that the accepted range holds every residue equally
  // often, and the result is the accepted output modulo COUNT.
  std::uint64_t nextBelow(std::uint64_t count) {
    const std::uint64_t rejected = (0 - count) % count;  // 2^64 mod count
    std::uint64_t raw = engine_();
    while (raw < rejected) raw = engine_();
    return raw % count;
  }

 private:
  std::mt19937_64 engine_;
};

// The seed of replicate REPLICATE (0-based) of a scenario whose seed is
// SCENARIOSEED: the two are mixed by the SplitMix64 finaliser, so that
// neighbouring replicates start from unrelated engine states and a
// replicate's data do not depend on the order in which replicates run.
std::uint64_t replicateSeed(std::uint64_t scenarioSeed, std::int64_t replicate);

// The 64-bit FNV-1a hash of the bytes of TEXT: a name turned into a number
// that is the same on every platform and in every run.
std::uint64_t labelHash(std::string_view text);

// The seed of the stream of the unit named by LABELHASH (labelHash of its
// name) in replicate REPLICATE of a run seeded with SEED: replicateSeed
// mixed once more with the name's hash, so that two units of one
// replicate draw unrelated streams, each whatever the other does.
std::uint64_t namedStreamSeed(std::uint64_t seed, std::int64_t replicate, std::uint64_t labelHash);

}  // namespace pctdiff
