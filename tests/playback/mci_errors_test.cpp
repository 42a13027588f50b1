// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"
#include "platform/widgets/message_box.h"
#include "support/messages.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Each row pairs an error number with the message text ShowMciError must show while handling that
// error.
struct ErrorCase {
    int number;
    const char* text;
};

class ShowMciErrorCases : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ShowMciErrorCases, ShowsTheTextOfTheErrorBeingHandled)
{
    testsupport::MessageCapture messages;
    cdplayer w;
    messages.messages.clear();
    // The thrown NumberedError makes OnErrorGoTo run the handler, and inside it ShowMciError reads
    // the error being handled; exactly one exclamation box with the window's title is expected.
    OnErrorGoTo([&] { throw NumberedError(GetParam().number); }, [&] { w.ShowMciError(); });
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, GetParam().text);
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(messages.messages[0].title, "Mavo Cd Player");
}

// Five numbers have their own text; any other number, even a nearby one like 30277, is shown as
// "Unknown error ( n)." with a space before the number.
INSTANTIATE_TEST_SUITE_P(Table, ShowMciErrorCases,
                         ::testing::Values(ErrorCase{30266, "Error load media device driver."},
                                           ErrorCase{30263, "The device is not open or is not known."},
                                           ErrorCase{30257, "Invalid device id."},
                                           ErrorCase{30274, "Action not available for this device."},
                                           ErrorCase{30275, "Invalid filename."},
                                           ErrorCase{30277, "Unknown error ( 30277)."},
                                           ErrorCase{6, "Unknown error ( 6)."}));

// Outside any handler the current error number is 0, so the unknown-error text shows 0.
TEST(ShowMciError, WithNoErrorPendingShowsUnknownZero)
{
    testsupport::MessageCapture messages;
    cdplayer w;
    messages.messages.clear();
    w.ShowMciError();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Unknown error ( 0).");
}

TEST(ErrorModes, IgnoreSkipsOnlyTheFailingStatement)
{
    std::vector<int> ran;
    Ignore([&] { ran.push_back(1); });
    Ignore([&] { throw NumberedError(err::NotAvailable); });
    Ignore([&] { ran.push_back(3); });
    // Ignore drops only the statement that threw, so the pushes before and after it both run.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    // A failing test of a conditional step lets the step run.
    EXPECT_TRUE(IgnoreTest([]() -> bool { throw NumberedError(err::DeviceNotOpen); }));
    EXPECT_FALSE(IgnoreTest([] { return false; }));
}

TEST(ErrorModes, GoToHandlerAbandonsTheRestAndKnowsTheNumber)
{
    int handled = -1;
    bool after = false;
    OnErrorGoTo(
        [&] {
            throw NumberedError(err::DriverLoad);
            after = true;
        },
        [&] { handled = currentErrorNumber(); });
    // Inside the handler the number is that of err::DriverLoad, 30266. Once the handler has
    // finished, currentErrorNumber is back to 0, and the statement after the throw never ran.
    EXPECT_EQ(handled, 30266);
    EXPECT_FALSE(after);
    EXPECT_EQ(currentErrorNumber(), 0);
}

TEST(ErrorModes, AnErrorNoHandlerTrapsIsShownAndTheProgramGoesOn)
{
    testsupport::MessageCapture messages;
    // ReportUntrapped shows an exclamation box naming the number and then returns normally, so the
    // test goes on to its checks.
    ReportUntrapped([] { throw NumberedError(err::DeviceNotOpen); });
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains("30263"));
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::Exclamation);
}

}  // namespace
