/*
 * Pins down the edges of the checked number conversions and arithmetic, which raise OverflowError
 * instead of wrapping, and of ResumeNext, which runs a callable and drops platform errors. The two
 * parts are tested independently and share no state.
 */
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/errors.h"
#include "platform/resume_next.h"
#include "platform/system.h"

namespace checked = platform::checked;

TEST(Checked, ConversionsRoundToNearestWithTiesToEven) {
  struct Case {
    double value;
    int expected;
  };
  // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2. That also keeps -32768.5 in
  // 16-bit range, as it rounds to -32768.
  for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                       Case{0.49, 0}, Case{-2.51, -3}, Case{-32768.5, -32768}}) {
    EXPECT_EQ(checked::ToInt16(c.value), c.expected) << c.value;
    EXPECT_EQ(checked::ToInt32(c.value), c.expected) << c.value;
  }
}

TEST(Checked, ConversionsRaiseOutsideTheirRange) {
  // The range is checked after rounding: 32767.5 becomes 32768 and no longer fits.
  for (const double value : {32767.5, -32769.0, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(checked::ToInt16(value), platform::OverflowError) << value;
  }
  EXPECT_EQ(checked::ToInt32(2147483647.0), 2147483647);
  EXPECT_THROW(checked::ToInt32(2147483647.5), platform::OverflowError);
  EXPECT_THROW(checked::ToSingle(1e39), platform::OverflowError);
  EXPECT_EQ(checked::ToSingle(0.1), 0.1f);
}

TEST(Checked, ThirtyTwoBitArithmeticRaisesOnOverflow) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(checked::Add(kMax - 1, 1), kMax);
  EXPECT_THROW(checked::Add(kMax, 1), platform::OverflowError);
  EXPECT_EQ(checked::Sub(kMin + 1, 1), kMin);
  EXPECT_THROW(checked::Sub(kMin, 1000), platform::OverflowError);
}

TEST(ResumeNext, SwallowsPlatformErrorsButNotTheEndOfTheProcess) {
  int after = 0;
  platform::ResumeNext([] { throw platform::FailureStatus(platform::E_FAIL, "x"); });
  platform::ResumeNext([&] { ++after; });
  EXPECT_EQ(after, 1);
  // ProcessEnded must pass through, or code wrapped in ResumeNext would carry on after the process
  // has ended.
  EXPECT_THROW(platform::ResumeNext([] { throw platform::ProcessEnded{}; }),
               platform::ProcessEnded);
}
