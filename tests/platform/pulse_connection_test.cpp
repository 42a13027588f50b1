/*
 * Checks the PulseAudio connection wrapper against a live sound server. A caller takes lock(),
 * sends a libpulse request on context() and hands the resulting operation to await(). waitUntil()
 * checks a condition under the same lock, with a time limit. Failing to reach a server must raise
 * a NumberedError carrying DriverLoad, and a server that goes away later must show through
 * connected().
 */
#include "platform/numbered_error.h"
#include "platform/pulse_connection.h"
#include "support/private_sound_server.h"
#include "support/sound_server.h"

#include <gtest/gtest.h>

#include <pulse/introspect.h>

#include <chrono>
#include <string>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

TEST(PulseConnection, RunsAnOperationAndWaitsForItsAnswer)
{
    ASSERT_TRUE(soundServerAvailable());
    PulseConnection connection("cdplayer-test");
    std::string defaultSink;
    // The guard is held for the rest of the test, covering the request and both waits on it.
    auto guard = connection.lock();
    EXPECT_TRUE(connection.connected());
    pa_operation* op = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* out) {
            if (info && info->default_sink_name) *static_cast<std::string*>(out) = info->default_sink_name;
        },
        &defaultSink);
    EXPECT_TRUE(connection.await(op));
    EXPECT_EQ(QString::fromStdString(defaultSink), testSinkName());
    // A null operation must count as a failure rather than be waited on.
    EXPECT_FALSE(connection.await(nullptr));
}

TEST(PulseConnection, AWaitThatNeverEndsGivesUpAtItsTimeout)
{
    ASSERT_TRUE(soundServerAvailable());
    PulseConnection connection("cdplayer-test");
    auto guard = connection.lock();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection.waitUntil([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
}

TEST(PulseConnection, WithNoServerRaisesDriverLoad)
{
    // The socket path does not exist, so connecting must fail inside the constructor.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/cdplayer/native");
    try {
        PulseConnection connection("cdplayer-test");
        FAIL() << "connected to nothing";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::DriverLoad);
    }
}

TEST(PulseConnection, NoticesWhenTheServerGoesAway)
{
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    PulseConnection connection("cdplayer-test");
    {
        auto guard = connection.lock();
        EXPECT_TRUE(connection.connected());
    }
    server.stop();
    auto guard = connection.lock();
    EXPECT_TRUE(connection.waitUntil([&] { return !connection.connected(); }, 5s));
}
