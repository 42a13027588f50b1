// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every test inside one QApplication on the offscreen platform.
#include "support/sound_server.h"
#include "support/test_soundfont.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {
// Every test starts with the test sink at full volume, whatever an earlier test
// (any window's start-up sets the speaker to 50000) left there: what the
// monitor hears is then exactly what was played.
class FullSinkVolume : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) testsupport::setDefaultSinkVolume(65536);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::useTestSoundfont();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FullSinkVolume);
    return RUN_ALL_TESTS();
}
