// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include <gtest/gtest.h>

namespace {

// Each row holds a millisecond count and the exact text FormatTime must return for it.
struct TimeCase {
    std::int32_t ms;
    const char* text;
};

class FormatTimeCases : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeCases, ShowsMinutesAndSecondsAndHoursWhenThereAreAny)
{
    EXPECT_EQ(cdplayer::FormatTime(GetParam().ms), GetParam().text) << GetParam().ms;
}

// Seconds are rounded half to even, so 500 and 2500 go down while 1500 and 501 go up. Negative
// inputs show 00:00, and hours appear from 3600000 without padding. For example, 2147483647 ms
// rounds to 2147484 s, which is 596 h 31 min 24 s.
INSTANTIATE_TEST_SUITE_P(Table, FormatTimeCases,
                         ::testing::Values(TimeCase{0, "00:00"}, TimeCase{65000, "01:05"}, TimeCase{600000, "10:00"},
                                           TimeCase{3599000, "59:59"}, TimeCase{3600000, "1:00:00"},
                                           TimeCase{3723000, "1:02:03"}, TimeCase{36000000, "10:00:00"},
                                           TimeCase{1500, "00:02"}, TimeCase{2500, "00:02"}, TimeCase{499, "00:00"},
                                           TimeCase{500, "00:00"}, TimeCase{501, "00:01"}, TimeCase{-5000, "00:00"},
                                           TimeCase{-3723000, "00:00"}, TimeCase{83400, "01:23"},
                                           TimeCase{9000, "00:09"}, TimeCase{2147483647, "596:31:24"}));

}  // namespace
