/*
 * Derives 64-bit stream seeds from a scenario seed, a replicate number and a label hash, mixing
 * after each value is combined.
 */
#include "numeric/uniform_stream.h"

namespace pctdiff {

namespace {

// Every step is invertible modulo 2^64, so distinct inputs give distinct outputs.
std::uint64_t splitMix64(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// The 64-bit FNV-1a parameters.
constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

}  // namespace

std::uint64_t replicateSeed(std::uint64_t scenarioSeed, std::int64_t replicate) {
  // Without the inner mixing, seed 1 with replicate 2 and seed 2 with replicate 1 would both give
  // 3.
  return splitMix64(splitMix64(scenarioSeed) ^ static_cast<std::uint64_t>(replicate));
}

std::uint64_t labelHash(std::string_view text) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

std::uint64_t namedStreamSeed(std::uint64_t seed, std::int64_t replicate, std::uint64_t labelHash) {
  return splitMix64(replicateSeed(seed, replicate) ^ labelHash);
}

}  // namespace pctdiff
