/*
 * Checks the sine and cosine tables in quarter-degree steps and the degree lookups that read them.
 * The tables and AngleIndex are shared globals: BuildTrigTables() has to run before a lookup, and
 * a successful lookup leaves its index in AngleIndex.
 */
#include "camera/module1.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "platform/errors.h"

using namespace camera;

class Module1Test : public ::testing::Test {
 protected:
  // Runs once before the first test of a suite; SinDegLookup inherits it and so builds the tables
  // again for itself.
  static void SetUpTestSuite() { BuildTrigTables(); }
};

TEST_F(Module1Test, TablesHoldTheValuesOfTheirOwnFactor) {
  // 360 * 4 + 1 entries, as both 0 and 360 degrees have one; index 120 is 30 degrees.
  EXPECT_EQ(TableIndex, 1441);
  EXPECT_EQ(SinTable[0], 0.0f);
  EXPECT_EQ(CosTable[0], 1.0f);
  EXPECT_EQ(CosTable[1440], 1.0f);
  EXPECT_EQ(SinTable[360], 1.0f);
  EXPECT_EQ(CosTable[720], -1.0f);
  EXPECT_EQ(SinTable[1080], -1.0f);
  EXPECT_EQ(SinTable[120], 0.5f);
  // Not exact multiples of pi / 2, so the would-be zeros are tiny numbers of their own.
  EXPECT_NEAR(CosTable[360], 1.6e-15f, 0.2e-15f);
  // The error grows with the angle, about 1.6e-15 for each 90 degrees.
  EXPECT_NEAR(SinTable[720], 3.2e-15f, 0.2e-15f);
  EXPECT_NEAR(CosTable[1080], -4.6e-15f, 0.2e-15f);
  EXPECT_NEAR(SinTable[1440], -6.5e-15f, 0.2e-15f);
}

// The tables come out the same on every target and C library (the walk and the golden pictures
// follow from them): the would-be zeros bit for bit, and a hash of every entry's bits.
TEST_F(Module1Test, TablesAreTheSameBitsOnEveryTarget) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(CosTable[360]), 0x26e8d313u);
  // One exponent step above the value before it, so exactly twice as large.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(SinTable[720]), 0x2768d313u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(CosTable[1080]), 0xa7a69e4eu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(SinTable[1440]), 0xa7e8d313u);
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const float* table : {SinTable, CosTable}) {
    for (int i = 0; i < kTableEntries; ++i) {
      // Mixes in a whole 32-bit word at a time, not single bytes; the product wraps modulo 2^64.
      hash = (hash ^ std::bit_cast<std::uint32_t>(table[i])) * 1099511628211u;
    }
  }
  EXPECT_EQ(hash, 10848071333728118534u);
}

struct LookupCase {
  float degrees;
  int index;
};

class SinDegLookup : public Module1Test, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SinDegLookup, UsesTheNearestQuarterDegree) {
  EXPECT_EQ(SinDeg(GetParam().degrees), SinTable[GetParam().index]) << GetParam().degrees;
  EXPECT_EQ(CosDeg(GetParam().degrees), CosTable[GetParam().index]) << GetParam().degrees;
  EXPECT_EQ(AngleIndex, static_cast<float>(GetParam().index));
}

// Ties go to the even index: 0.125 * 4 = 0.5 gives 0, 0.375 * 4 = 1.5 gives 2. Whole turns of 1440
// are then removed or added, but 1440 itself stays: 720 degrees is 2880 - 1440 = 1440, while -360
// gives 0. The last case is -32768.5, rounded to -32768, plus 23 * 1440 = 352.
INSTANTIATE_TEST_SUITE_P(TiesAndWraps, SinDegLookup,
                         ::testing::Values(LookupCase{0, 0}, LookupCase{30, 120},
                                           LookupCase{90, 360}, LookupCase{90.1f, 360},
                                           LookupCase{0.125f, 0}, LookupCase{0.375f, 2},
                                           LookupCase{-0.375f, 1438}, LookupCase{-0.2f, 1439},
                                           LookupCase{-90, 1080}, LookupCase{450, 360},
                                           LookupCase{360, 1440}, LookupCase{720, 1440},
                                           LookupCase{-360, 0}, LookupCase{360.25f, 1},
                                           LookupCase{-32768.0f / 4 - 0.125f, 352}));

TEST_F(Module1Test, AnglesWhoseQuadrupleLeavesSixteenBitsOverflow) {
  SinDeg(30);
  // 8191.875 * 4 = 32767.5 rounds to 32768, one past the 16-bit range; -8192.25 * 4 = -32769 is
  // one below it.
  for (const float degrees : {32768.0f / 4 - 0.125f, -32768.0f / 4 - 0.25f, 1e30f}) {
    EXPECT_THROW(SinDeg(degrees), platform::OverflowError) << degrees;
    EXPECT_THROW(CosDeg(degrees), platform::OverflowError) << degrees;
  }
  EXPECT_EQ(AngleIndex, 120.0f);  // a failed lookup leaves the last index
}
