/*
 * Mixes a scenario's seed and a replicate number into one 64-bit seed, without any stored state.
 */
#include "simulation/uniform_stream.h"

namespace pctdiff {

namespace {

std::uint64_t splitMix64(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

}  // namespace

std::uint64_t replicateSeed(std::uint64_t scenarioSeed, std::int64_t replicate) {
  // Mixing the scenario seed before the XOR matters: plain 5 ^ 4 and 4 ^ 5 both give 1.
  return splitMix64(splitMix64(scenarioSeed) ^ static_cast<std::uint64_t>(replicate));
}

}  // namespace pctdiff
