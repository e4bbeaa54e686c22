#include <gtest/gtest.h>

#include <cmath>

#include "base/ProcessState.h"
#include "platform/DateTime.h"

using namespace kalmor;

TEST(Clock, APinnedClockIsWhatNowAndTodayGiveUntilTheReset) {
    const TDateTime moment = EncodeDate(2021, 3, 14) + EncodeTime(15, 9, 26, 500);
    PinClock(moment);
    EXPECT_EQ(Now(), moment);
    EXPECT_EQ(Today(), EncodeDate(2021, 3, 14));
    EXPECT_GT(SystemNow(), EncodeDate(2024, 1, 1));  // the real clock stays readable

    // A source that moves: a timer sees the time go on.
    TDateTime current = moment;
    SetClock([&current] { return current; });
    current += 1.0 / 24;
    EXPECT_EQ(Now(), moment + 1.0 / 24);

    ResetProcessState();
    const TDateTime real = SystemNow();
    EXPECT_LT(std::fabs(Now() - real), 1.0 / 86400);
    EXPECT_EQ(Today(), std::trunc(SystemNow()));
}
