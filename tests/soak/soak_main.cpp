// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of the real window against the test sound server: WAV and MIDI files played with
// the 50 ms read-out, paused, resumed and rewound, a window opened and closed around each (a
// file closes only with its window), and a disc image loaded, played and stopped again and again
// in one window. It compares the process's resident memory,
// threads and open files after the first round (when every library has settled) with the
// same figures at the end. Not part of ./test: scripts/soak runs it.
//   cdplayer_soak <minutes>
// Exits 1 when memory grew by 1 MB or more, or a thread or a file descriptor was left behind.

#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/private_sound_server.h"
#include "support/smf_writer.h"
#include "support/temp_dir.h"
#include "support/test_soundfont.h"
#include "support/wav_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <QPushButton>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;
using Button = platform::MediaControl::Button;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    long rssKb = 0;
    long heapKb = 0;  // what malloc has handed out and not had back
    int threads = 0;
    int fds = 0;
};

long statusField(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Only what the player still holds counts: Qt's pixmap cache, which keeps the pictures of every
// window's buttons up to its own limit (10 MB), is emptied, and freed memory that malloc keeps
// for reuse is handed back.
Figures measure()
{
    QTest::qWait(500);
    QPixmapCache::clear();
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    return {
        statusField("VmRSS"), static_cast<long>((heap.uordblks + heap.hblkhd) / 1024),
        static_cast<int>(statusField("Threads")),
        static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files).size())};
}

// Resident kB by what is mapped: a library's path, "[heap]", or "[anon]" for malloc's other
// arenas, thread stacks and the like.
std::map<std::string, long> residentByMapping()
{
    std::map<std::string, long> kb;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, name;
    while (std::getline(smaps, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.find(' ') < colon) {  // a mapping's first line
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            name.clear();  // a mapping with no path leaves the stream at its end, and getline then sets nothing
            std::getline(fields >> std::ws, name);
            if (name.empty()) name = "[anon]";
        } else if (line.rfind("Rss:", 0) == 0) {
            kb[name] += std::stol(line.substr(4));
        }
    }
    return kb;
}

// The mappings that grew most between two readings.
void printGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after)
{
    std::vector<std::pair<long, std::string>> growth;
    for (const auto& [name, kb] : after) {
        const auto old = before.find(name);
        const long grown = kb - (old == before.end() ? 0 : old->second);
        if (grown != 0) growth.emplace_back(grown, name);
    }
    std::sort(growth.begin(), growth.end(),
              [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    for (std::size_t i = 0; i < growth.size() && i < 12; ++i)
        std::printf("  %+6ld kB  %s\n", growth[i].first, growth[i].second.c_str());
}

void print(const char* when, const Figures& f)
{
    std::printf("%s: RSS %ld kB, heap in use %ld kB, %d threads, %d file descriptors\n", when, f.rssKb, f.heapKb,
                f.threads, f.fds);
    std::fflush(stdout);
}

bool check(bool ok, const char* what)
{
    if (!ok) std::fprintf(stderr, "soak: %s\n", what);
    return ok;
}

// Plays a file through the window for `seconds`, with a pause, a resume and a rewind on the way;
// closing the window closes the device.
bool playFile(const QString& path, bool wave, int seconds)
{
    DialogAnswers answers(path);
    cdplayer w;
    w.show();
    (wave ? w.cmdDeviceWave : w.cmdDeviceMidi)->click();
    if (!check(w.MMControl1->Mode() == platform::MciMode::Stopped, "a file did not open")) return false;
    w.MMControl1->button(Button::Play)->click();
    if (!check(w.MMControl1->UpdateInterval() == 50, "playing a file does not read out every 50 ms")) return false;
    QTest::qWait(seconds * 1000 / 2);
    w.MMControl1->button(Button::Pause)->click();
    QTest::qWait(200);
    w.MMControl1->button(Button::Play)->click();
    QTest::qWait(seconds * 1000 / 2);
    w.MMControl1->button(Button::Prev)->click();
    w.close();
    return check(w.MMControl1->Mode() == platform::MciMode::NotOpen, "closing the window left the device open");
}

// Loads the disc in a window that stays open for the whole run, plays it with a Next on the
// way, and stops it, which closes the device and leaves the panel idle.
bool playDisc(cdplayer& w, int seconds)
{
    w.cmdDeviceCDPlayer->click();
    if (!check(w.cboTrack->count() == 3, "the disc image did not load")) return false;
    w.MMControl1->button(Button::Play)->click();
    QTest::qWait(seconds * 1000);
    w.MMControl1->button(Button::Next)->click();
    QTest::qWait(500);
    w.cmdStop->click();
    return check(w.MMControl1->Mode() == platform::MciMode::NotOpen, "Stop left the disc open");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::useTestSoundfont();
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 30;

    TempDir dir;
    const QString wav = dir.path("tone.wav");
    writeWav(wav, {44100, 2, SF_FORMAT_PCM_16}, sineTone(44100, {440, 554}, 30.0, 0.3));
    const QString mid = dir.path("song.mid");
    SmfTrack song(true);
    song.programChange(0, 0, 0);
    for (int i = 0; i < 60; ++i) song.noteOn(0, 0, 60 + i % 12, 100).noteOff(240, 0, 60 + i % 12);
    writeBytes(mid, smfFile(0, 480, {song.endOfTrack()}));
    const CdImage disc = writeCdImage(dir.root(), "disc", threeToneTracks());
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(disc.cue));
    MessageCapture messages;

    cdplayer discWindow;
    discWindow.show();
    auto round = [&](int seconds) {
        return playFile(wav, true, seconds) && playFile(mid, false, seconds) && playDisc(discWindow, seconds / 4);
    };

    if (!round(20)) return 1;  // the first round, as long as the others, lets every library settle
    const Figures before = measure();
    const auto mappedBefore = residentByMapping();
    print("after the first round", before);
    const auto end = Clock::now() + std::chrono::minutes(minutes);
    int rounds = 1;
    while (Clock::now() < end) {
        if (!round(20)) return 1;
        ++rounds;
        if (rounds % 10 == 0) print(QString("after round %1").arg(rounds).toUtf8().constData(), measure());
    }
    const Figures after = measure();
    print("at the end", after);
    std::printf("resident memory that grew most, by mapping:\n");
    printGrowth(mappedBefore, residentByMapping());
    std::printf("%d rounds in %d minutes (each: a WAV and a MIDI file opened, played 20 s, paused, resumed, "
                "rewound and closed with their window; a disc image loaded, played 5 s and stopped); %zu messages\n",
                rounds, minutes, messages.messages.size());
    std::printf("RSS growth %ld kB, heap in use %+ld kB, threads %+d, file descriptors %+d\n",
                after.rssKb - before.rssKb, after.heapKb - before.heapKb, after.threads - before.threads,
                after.fds - before.fds);
    const bool ok = check(after.rssKb - before.rssKb < 1024, "memory grew by 1 MB or more") &
                    check(after.threads <= before.threads, "threads were left behind") &
                    check(after.fds <= before.fds, "file descriptors were left behind") &
                    check(messages.messages.empty(), "a message box was shown");
    for (const auto& m : messages.messages) std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
    return ok ? 0 : 1;
}
