#include "numeric/uniform_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace pctdiff {
namespace {

TEST(UniformStream, TopBitsOfTheStandardEngineOutput) {
  // The C++ standard fixes the 10000th output of mt19937_64 started from
  // its default seed 5489: 9981545732273789042.
  UniformStream uniforms(5489u);
  double U = 0.0;
  for (int i = 0; i < 10000; ++i) U = uniforms.next();
  const std::uint64_t raw = 9981545732273789042ULL;
  EXPECT_EQ(U, (static_cast<double>(raw >> 11) + 0.5) / 9007199254740992.0);
}

TEST(UniformStream, StrictlyInsideTheUnitIntervalWithTheExpectedMean) {
  UniformStream uniforms(20261222u);
  double sum = 0.0;
  const int count = 100000;
  for (int i = 0; i < count; ++i) {
    const double U = uniforms.next();
    ASSERT_GT(U, 0.0);
    ASSERT_LT(U, 1.0);
    sum += U;
  }
  // The mean of 1e5 uniforms has a standard deviation of 0.0009.
  EXPECT_NEAR(sum / count, 0.5, 0.004);
}

TEST(ReplicateSeed, DistinctAcrossReplicatesAndScenarios) {
  std::set<std::uint64_t> seeds;
  for (std::uint64_t scenario : {1u, 2u, 501u}) {
    for (std::int64_t replicate = 0; replicate < 1000; ++replicate) {
      seeds.insert(replicateSeed(scenario, replicate));
    }
  }
  EXPECT_EQ(seeds.size(), 3000u);
  EXPECT_EQ(replicateSeed(501, 7), replicateSeed(501, 7));
}

TEST(UniformStream, ReseedStartsTheSameStreamAgain) {
  UniformStream first(77u);
  UniformStream second(5u);
  for (int i = 0; i < 5; ++i) second.next();
  second.reseed(77u);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(first.next(), second.next()) << "draw " << i;
}

TEST(UniformStreamBelow, TheRawOutputModuloTheCountWhereNothingIsRejected) {
  // For a count of 2^k nothing is rejected (2^64 mod 2^k = 0), so the draw
  // is the raw output's low bits; the same for a count of 1.
  UniformStream uniforms(5489u);
  std::mt19937_64 engine(5489u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(uniforms.nextBelow(1024u), engine() % 1024u);
    ASSERT_EQ(uniforms.nextBelow(1u), 0u);
    engine();
  }
}

TEST(UniformStreamBelow, EveryValueEquallyOftenEvenWhereTheModuloWouldFavourSome) {
  // A count of 3 * 2^62: the raw outputs modulo the count hit [0, 2^62)
  // twice as often as the rest (probability 1/2 instead of 1/3) unless the
  // outputs below 2^64 mod count = 2^62 are drawn again.
  const std::uint64_t count = 3ULL << 62;
  UniformStream uniforms(20261222u);
  int low = 0;
  const int draws = 3000;
  for (int i = 0; i < draws; ++i) {
    const std::uint64_t value = uniforms.nextBelow(count);
    ASSERT_LT(value, count);
    if (value < (1ULL << 62)) ++low;
  }
  // 1000 expected, standard deviation 26.
  EXPECT_NEAR(low, draws / 3, 110);

  // A small count: each of 0..6 about 1/7 of the draws.
  int counts[7] = {};
  for (int i = 0; i < 7000; ++i) ++counts[uniforms.nextBelow(7u)];
  for (int value = 0; value < 7; ++value) EXPECT_NEAR(counts[value], 1000, 120) << value;
}

TEST(LabelHash, TheFnv1a64ValuesOfKnownStrings) {
  EXPECT_EQ(labelHash(""), 0xCBF29CE484222325ULL);
  EXPECT_EQ(labelHash("a"), 0xAF63DC4C8601EC8CULL);
  EXPECT_EQ(labelHash("foobar"), 0x85944171F73967E8ULL);
  // Bytes above 127 count as unsigned whatever the sign of char.
  EXPECT_EQ(labelHash("\xE9"), (0xCBF29CE484222325ULL ^ 0xE9ULL) * 0x100000001B3ULL);
}

TEST(NamedStreamSeed, DistinctPerNameAndReplicate) {
  std::set<std::uint64_t> seeds;
  for (const char* name : {"control", "treated", "1", "2"}) {
    for (std::int64_t replicate = 0; replicate < 500; ++replicate) {
      seeds.insert(namedStreamSeed(20261222u, replicate, labelHash(name)));
    }
  }
  EXPECT_EQ(seeds.size(), 2000u);
  EXPECT_NE(namedStreamSeed(1u, 3, labelHash("a")), namedStreamSeed(2u, 3, labelHash("a")));
}

}  // namespace
}  // namespace pctdiff
