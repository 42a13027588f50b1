// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/numbered_error.h"
#include "platform/sound/pulse_connection.h"
#include "support/private_sound_server.h"
#include "support/sound_server.h"

#include <gtest/gtest.h>

#include <pulse/introspect.h>

#include <chrono>
#include <string>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {
// Connect time limit passed to every connection in these tests.
constexpr auto ConnectTimeout = 3s;

// Each behaviour holds whether the connection's loop runs on its own thread or on the caller's.
class PulseConnectionLoop : public ::testing::TestWithParam<PulseLoop> {};
}  // namespace

TEST_P(PulseConnectionLoop, RunsAnOperationAndWaitsForItsAnswer)
{
    ASSERT_TRUE(soundServerAvailable());
    PulseConnection connection("cdplayer-test", ConnectTimeout, GetParam());
    std::string defaultSink;
    auto guard = connection.lock();
    EXPECT_TRUE(connection.connected());
    pa_operation* op = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* out) {
            if (info && info->default_sink_name) *static_cast<std::string*>(out) = info->default_sink_name;
        },
        &defaultSink);
    // The callback fills defaultSink before await returns true, so the comparison below sees the
    // server's answer.
    EXPECT_TRUE(connection.await(op));
    EXPECT_EQ(QString::fromStdString(defaultSink), testSinkName());
    EXPECT_FALSE(connection.await(nullptr));
}

TEST_P(PulseConnectionLoop, AWaitThatNeverEndsGivesUpAtItsTimeout)
{
    ASSERT_TRUE(soundServerAvailable());
    PulseConnection connection("cdplayer-test", ConnectTimeout, GetParam());
    auto guard = connection.lock();
    const auto began = std::chrono::steady_clock::now();
    // The condition is never true, so only the 100 ms limit can end the wait. The check after it
    // proves the wait did not return early.
    EXPECT_FALSE(connection.waitUntil([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
}

TEST_P(PulseConnectionLoop, WithNoServerRaisesDriverLoad)
{
    // A socket path that cannot exist makes the constructor throw, whichever loop kind is used.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/cdplayer/native");
    try {
        PulseConnection connection("cdplayer-test", ConnectTimeout, GetParam());
        FAIL() << "connected to nothing";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::DriverLoad);
    }
}

TEST_P(PulseConnectionLoop, NoticesWhenTheServerGoesAway)
{
    // A server of the test's own, which it can stop without touching the one other tests use.
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    PulseConnection connection("cdplayer-test", ConnectTimeout, GetParam());
    {
        // The first guard is released at the end of this block, before the server is stopped.
        auto guard = connection.lock();
        EXPECT_TRUE(connection.connected());
    }
    server.stop();
    auto guard = connection.lock();
    // The disconnection must be seen within 5 s while waiting under the lock.
    EXPECT_TRUE(connection.waitUntil([&] { return !connection.connected(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Loops, PulseConnectionLoop, ::testing::Values(PulseLoop::OwnThread, PulseLoop::CallerThread),
                         [](const ::testing::TestParamInfo<PulseLoop>& info) {
                             // Names the two instances after the loop kind, so reports read
                             // OwnThread or CallerThread instead of an index.
                             return info.param == PulseLoop::OwnThread ? "OwnThread" : "CallerThread";
                         });
