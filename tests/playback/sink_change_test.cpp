// SPDX-License-Identifier: GPL-3.0-or-later
// The sink under a playing disc or WAV changes: the user picks another default output, or the
// output playing goes away (a USB headset pulled out). Both servers move the stream, PulseAudio
// and PipeWire alike: the sound goes on, on the new sink, and the window says nothing.

#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

using namespace platform;
using namespace testsupport;
using Button = MediaControl::Button;

enum class Source { Wave, Disc };
enum class Change {
    DefaultSink,   // another sink becomes the default one
    SinkUnloaded,  // the sink playing is taken away
};

struct SinkCase {
    const char* name;
    Source source;
    Change change;

    friend void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }
};

constexpr int Rate = MonitorRecorder::Rate;

// Whether `sink`'s monitor hears sound (or, with `expectSound` false, only silence) over half a
// second, the window's events running meanwhile.
bool hears(const QString& sink, bool expectSound = true)
{
    MonitorRecorder recorder(sink);
    const std::int64_t from = recorder.frames();
    if (!QTest::qWaitFor([&] { return recorder.frames() >= from + Rate / 2; }, 5000)) return false;
    const bool sound = firstSoundFrame(recorder.stop(), 2, 300, from) >= 0;
    return sound == expectSound;
}

class SinkChange : public ::testing::TestWithParam<SinkCase> {
protected:
    TempDir dir;
    MessageCapture messages;
};

TEST_P(SinkChange, TheSoundMovesToTheNewSinkWithNoMessage)
{
    PrivateSoundServer server(QStringLiteral("cdplayer_first"));
    ScopedEnv address("PULSE_SERVER", server.address());
    const QString second = QStringLiteral("cdplayer_second");
    const int module = loadNullSink(second);
    ASSERT_GE(module, 0) << "could not add a second sink";
    // A sink to be unloaded must be the one playing: the default when playing starts.
    const bool unload = GetParam().change == Change::SinkUnloaded;
    if (unload) ASSERT_TRUE(setDefaultSink(second));
    const QString before = unload ? second : server.sinkName();
    const QString after = unload ? server.sinkName() : second;

    cdplayer w;
    w.show();
    if (GetParam().source == Source::Disc) {
        const CdImage disc = writeCdImage(dir.root(), "disc", {{440.0, 6 * Rate}});
        ScopedEnv image("CDPLAYER_CD_DEVICE", QFile::encodeName(disc.cue));
        w.cmdDeviceCDPlayer->click();
    } else {
        const QString wav = dir.path("tone.wav");
        writeWav(wav, {}, sineTone(Rate, {440, 440}, 6.0, 0.3));
        DialogAnswers answers(wav);
        w.cmdDeviceWave->click();
    }
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.MMControl1->button(Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    ASSERT_TRUE(hears(before)) << "not heard on " << before.toStdString() << " before the change";

    if (unload) ASSERT_TRUE(unloadModule(module));
    else ASSERT_TRUE(setDefaultSink(second));
    QTest::qWait(300);

    EXPECT_TRUE(hears(after)) << "not heard on " << after.toStdString() << " after the change";
    if (!unload) EXPECT_TRUE(hears(before, false)) << "still heard on " << before.toStdString();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SinkChange,
    ::testing::Values(SinkCase{"DiscWhenTheDefaultSinkChanges", Source::Disc, Change::DefaultSink},
                      SinkCase{"WaveWhenTheDefaultSinkChanges", Source::Wave, Change::DefaultSink},
                      SinkCase{"DiscWhenItsSinkIsUnloaded", Source::Disc, Change::SinkUnloaded},
                      SinkCase{"WaveWhenItsSinkIsUnloaded", Source::Wave, Change::SinkUnloaded}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
