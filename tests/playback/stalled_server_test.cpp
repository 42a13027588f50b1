// SPDX-License-Identifier: GPL-3.0-or-later
// A sound server that stops answering (SIGSTOP) while a disc plays: no click holds the window's
// thread up, what cannot be done without the server fails after its deadline with the message it
// would always give, and once the server goes on (SIGCONT) nothing is lost.

#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sink_clock.h"
#include "support/smf_writer.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;
using Button = MediaControl::Button;

constexpr qint64 LongestStallMs = 100;

// The longest late tick of a ticker: when it came (steady clock, ms) and how late.
struct LateTick {
    qint64 atMs = 0;
    qint64 lateMs = 0;
    void note(qint64 now, qint64 last, qint64 tickMs)
    {
        if (now - last - tickMs > lateMs) *this = {now, now - last - tickMs};
    }
    // How much of this tick's lateness fell while `other` was late too.
    qint64 overlapMs(const LateTick& other) const
    {
        const qint64 from = std::max(atMs - lateMs, other.atMs - other.lateMs);
        return std::max<qint64>(0, std::min(atMs, other.atMs) - from);
    }
};

qint64 steadyMs() { return steadyNowNs() / 1'000'000; }

// A timer on the window's thread that notes how late its ticks come: a tick is late by as long
// as the thread was held up. A thread of its own ticks beside it: when the whole machine stalls
// (a busy host), both are late at once, and that part is not the window thread's doing.
class StallMeter {
public:
    StallMeter()
        : machine_([this](std::stop_token stop) {
              for (qint64 last = steadyMs(); !stop.stop_requested();) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(TickMs));
                  const qint64 now = steadyMs();
                  std::lock_guard lock(machineLock_);
                  machineLate_.note(now, last, TickMs);
                  last = now;
              }
          })
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(TickMs);
        restart();
    }
    void restart()
    {
        windowLate_ = {};
        lastMs_ = steadyMs();
        std::lock_guard lock(machineLock_);
        machineLate_ = {};
    }
    // The window thread's longest late tick since restart(), once the thread has had time for one
    // more tick, less the part of it during which the machine's own ticker was late too.
    qint64 longestMs()
    {
        QTest::qWait(3 * TickMs);
        std::lock_guard lock(machineLock_);
        return windowLate_.lateMs - windowLate_.overlapMs(machineLate_);
    }
    // The machine's longest late tick since restart().
    qint64 machineMs()
    {
        std::lock_guard lock(machineLock_);
        return machineLate_.lateMs;
    }

private:
    static constexpr int TickMs = 5;
    void tick()
    {
        const qint64 now = steadyMs();
        windowLate_.note(now, lastMs_, TickMs);
        lastMs_ = now;
    }
    QTimer timer_;
    qint64 lastMs_ = 0;
    LateTick windowLate_;
    std::mutex machineLock_;
    LateTick machineLate_;
    std::jthread machine_;  // last: it stops before what it touches goes
};

// Stops the server for as long as it lives; the server goes on whatever becomes of the test.
class StoppedServer {
public:
    explicit StoppedServer(PrivateSoundServer& server) : server_(server) { server_.freeze(); }
    ~StoppedServer() { server_.thaw(); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

private:
    PrivateSoundServer& server_;
};

struct Control {
    const char* name;
    std::function<void(cdplayer&)> click;
    std::vector<QString> messages;  // what it says with the server stopped
};

// Clicks each control in turn and checks how long the window's thread was held up by it.
void clickEach(cdplayer& w, StallMeter& meter, MessageCapture& messages, const std::vector<Control>& controls)
{
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        messages.messages.clear();
        meter.restart();
        control.click(w);
        const qint64 stall = meter.longestMs();
        std::printf("  %-10s held the window up for %lld ms (the machine stalled up to %lld ms)\n", control.name,
                    static_cast<long long>(stall), static_cast<long long>(meter.machineMs()));
        EXPECT_LT(stall, LongestStallMs);
        std::vector<QString> said;
        for (const MessageRecord& m : messages.messages) said.push_back(m.text);
        EXPECT_EQ(said, control.messages);
    }
    messages.messages.clear();
}

std::function<void(cdplayer&)> pressing(Button button)
{
    return [button](cdplayer& w) { w.MMControl1->button(button)->click(); };
}

// Plays what is open and says whether it is heard on `sink` within a few seconds.
bool heard(const QString& sink)
{
    MonitorRecorder recorder(sink);
    const std::int64_t before = recorder.frames();
    if (!recorder.waitForFrames(before + MonitorRecorder::Rate, 5s)) return false;
    return firstSoundFrame(recorder.stop(), 2, 300, before) >= 0;
}

class StalledServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWav(wav, {}, sineTone(44100, {440, 440}, 2.0, 0.3));
        SmfTrack song;
        song.programChange(0, 0, 0).noteOn(0, 0, 69, 110).noteOff(1920, 0, 69).endOfTrack();
        writeBytes(mid, smfFile(0, 480, {song}));
    }

    void loadAndPlay(cdplayer& w)
    {
        w.cmdDeviceCDPlayer->click();
        ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
        w.MMControl1->button(Button::Play)->click();
        ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
        QTest::qWait(300);
    }

    TempDir dir;
    // Three tracks of 4 s: the disc is still playing after every seek below.
    CdImage disc = writeCdImage(dir.root(), "disc", {{440.0, 4 * 44100}, {660.0, 4 * 44100}, {990.0, 4 * 44100}});
    QString wav = dir.path("tone.wav");
    QString mid = dir.path("song.mid");
    PrivateSoundServer server;
    ScopedEnv address{"PULSE_SERVER", server.address()};
    ScopedEnv source{"CDPLAYER_CD_DEVICE", QFile::encodeName(disc.cue)};
    MessageCapture messages;
};

TEST_F(StalledServer, NoClickHoldsTheWindowUp)
{
    cdplayer w;
    w.show();
    StallMeter meter;
    const QString noDriver = "Error load media device driver.";

    // The transport and the volume on a playing disc; then the server goes on, and so does the disc.
    loadAndPlay(w);
    {
        StoppedServer stopped(server);
        clickEach(w, meter, messages,
                  {{"Pause", pressing(Button::Pause), {}},
                   {"Play", pressing(Button::Play), {}},
                   {"Next", pressing(Button::Next), {}},
                   {"Prev", pressing(Button::Prev), {}},
                   {"Step", pressing(Button::Step), {}},
                   {"Back", pressing(Button::Back), {}},
                   {"+", [](cdplayer& w) { w.cmdVolInc->click(); }, {}},
                   {"+", [](cdplayer& w) { w.cmdVolInc->click(); }, {}},
                   {"-", [](cdplayer& w) { w.cmdVolDec->click(); }, {}}});
    }
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(heard(server.sinkName())) << "the disc did not go on playing";
    EXPECT_EQ(w.state.CdVolume, 55000);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return defaultSinkVolumes() == std::vector<long>{55000, 55000};
        },
        3000))
        << "the volume set while the server was stopped did not arrive";
    w.cmdStop->click();

    // Eject, Stop and choosing a device. What needs the server fails after its deadline.
    loadAndPlay(w);
    {
        StoppedServer stopped(server);
        DialogAnswers answers(wav);
        clickEach(
            w, meter, messages,
            {{"Eject", pressing(Button::Eject), {}},
             {"Stop", [](cdplayer& w) { w.cmdStop->click(); }, {}},
             {"CD Player", [](cdplayer& w) { w.cmdDeviceCDPlayer->click(); }, {"Couldn't open the mixer.", noDriver}},
             {"Wave", [](cdplayer& w) { w.cmdDeviceWave->click(); }, {noDriver}},
             {"Midi",
              [&](cdplayer& w) {
                  DialogAnswers song(mid);
                  w.cmdDeviceMidi->click();
              },
              {noDriver}}});
    }
    // With the server back, the disc plays when Play is pressed.
    loadAndPlay(w);
    EXPECT_TRUE(heard(server.sinkName())) << "the disc did not play once the server was back";

    // Exit, run from the event loop as a user's click is.
    {
        StoppedServer stopped(server);
        bool quit = false;
        clickEach(w, meter, messages,
                  {{"Exit",
                    [&](cdplayer& w) {
                        QTimer::singleShot(0, [&] { w.cmdExit->click(); });
                        QTimer watchdog;
                        watchdog.setSingleShot(true);
                        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
                        watchdog.start(5000);
                        quit = QCoreApplication::exec() == 0;
                    },
                    {}}});
        EXPECT_TRUE(quit);
        EXPECT_FALSE(w.isVisible());
    }
}

}  // namespace
