// SPDX-License-Identifier: GPL-3.0-or-later
// The CD device on generated disc images: table of contents, digital reading,
// errors of broken images and of a machine without a drive, eject.
#include "platform/media/cd/cd_audio.h"
#include "platform/media/cd/cd_reader.h"
#include "platform/media/device/time_format.h"
#include "platform/media/device_factory.h"
#include "platform/runtime/numbered_error.h"
#include "support/cd_image.h"
#include "support/error_of.h"
#include "support/private_sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cdio/cdio.h>
#include <cdio/memory.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

using namespace platform;
using namespace testsupport;

namespace {

using testsupport::errorOf;

// Each test gets a fresh temporary folder holding a three-track tone image. Members are
// initialised in declaration order, so `dir` and `tracks` must stay above `image`, which
// `writeCdImage` builds from both.
class CdImageTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<CdImageTrack> tracks = threeToneTracks();
    CdImage image = writeCdImage(dir.root(), "disc", tracks);
};

TEST_F(CdImageTest, TableOfContentsGivesTracksStartsAndLengthsToTheFrame)
{
    // Points the device setting at the image's cue sheet for this test, so `openCdAudio` with an
    // empty factory opens the image.
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    const auto device = openCdAudio({});

    ASSERT_EQ(device->tracks(), 3);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->lengthMs(), cdFramesToMs(image.totalSectors));
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        const std::int32_t start = image.startSectors[t - 1];
        const std::int32_t end = t < 3 ? image.startSectors[t] : image.totalSectors;
        // A track takes whole sectors, rounded up: with 588 stereo frames to a CD sector, track
        // 2's 35300 frames fill 60 sectors (35280 frames) plus 20 frames, so 61 sectors.
        const auto wholeSectors =
            static_cast<std::int32_t>((tracks[t - 1].samples + CdSectorFrames - 1) / CdSectorFrames);
        EXPECT_EQ(end - start, wholeSectors);
        EXPECT_EQ(device->trackStartMs(t), cdFramesToMs(start));
        // Converting back from milliseconds must land on the same sector, so the millisecond
        // positions lose no frame.
        EXPECT_EQ(msToCdFrames(device->trackStartMs(t)), start);
        EXPECT_EQ(device->trackLengthMs(t), cdFramesToMs(end - start));
    }
    // Track 2 is 35300 frames: not whole sectors, so its tone ends inside its last sector.
    EXPECT_NE(tracks[1].samples % CdSectorFrames, 0);
    // Track 1 is 75 sectors, and a CD plays 75 sectors a second, so track 2 starts at exactly 1000
    // ms.
    EXPECT_EQ(device->trackStartMs(2), 1000);
    // Track numbers past the last one and track 0 are both refused with NotAvailable.
    EXPECT_EQ(errorOf([&] { device->trackStartMs(4); }), err::NotAvailable);
    EXPECT_EQ(errorOf([&] { device->trackLengthMs(0); }), err::NotAvailable);
}

// Runs the reading test once for each `CdReading` mode, on the same fixture image.
class CdReadingTest : public CdImageTest, public ::testing::WithParamInterface<CdReading> {};

// Paranoia is how drives are read; on an image it must give the same samples.
TEST_P(CdReadingTest, ReadingFromTheStartGivesEveryTrackToneInPlaceUpToTheLeadOut)
{
    const auto medium = openCdImage(image.cue, GetParam());
    CdReader reader(*medium);
    reader.seek(0);
    const std::int64_t total = static_cast<std::int64_t>(image.totalSectors) * CdSectorFrames;
    // The end is counted in whole sectors, so it includes the rest of a last sector that the tone
    // does not fill.
    EXPECT_EQ(reader.endFrame(), total);

    // Odd block sizes so that renders straddle sectors, reads and track boundaries.
    std::vector<std::int16_t> block(2 * 1000);
    std::int64_t frame = 0;
    std::int64_t mismatches = 0;
    // Renders 999 frames at a time until `render` returns 0; `frame` counts the frames delivered
    // so far and indexes the disc.
    for (std::size_t got; (got = reader.render(block.data(), 999)) > 0; frame += static_cast<std::int64_t>(got)) {
        for (std::size_t i = 0; i < got; ++i) {
            const std::int16_t want = image.sampleAt(frame + static_cast<std::int64_t>(i));
            // Both channels must carry the disc's sample; the bool adds 1 for each frame that
            // differs.
            mismatches += block[2 * i] != want || block[2 * i + 1] != want;
        }
    }
    // Reading stops exactly at the lead-out, neither short of it nor past it.
    EXPECT_EQ(frame, total);
    EXPECT_EQ(mismatches, 0);
    // Running out at the end of the disc must not be reported as the medium having vanished.
    EXPECT_FALSE(reader.mediumGone());
}

INSTANTIATE_TEST_SUITE_P(Readings, CdReadingTest, ::testing::Values(CdReading::Plain, CdReading::Paranoia),
                         [](const ::testing::TestParamInfo<CdReading>& info) {
                             // Gives the two instances readable names in the test output.
                             return info.param == CdReading::Plain ? "Plain" : "Paranoia";
                         });

TEST_F(CdImageTest, ReadingATrackGivesItsTone)
{
    const auto medium = openCdImage(image.cue);
    CdReader reader(*medium);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t + 1);
        // `seek` takes a frame, so the track's start sector is multiplied by the frames in a
        // sector.
        reader.seek(static_cast<std::int64_t>(image.startSectors[t]) * CdSectorFrames);
        std::vector<std::int16_t> block(2 * 4410);
        // 4410 frames are 0.1 s at 44100 Hz.
        ASSERT_EQ(reader.render(block.data(), 4410), 4410u);
        // Count rising zero crossings over 0.1 s: the tone's frequency to within 10 Hz.
        int crossings = 0;
        for (std::size_t i = 1; i < 4410; ++i) crossings += block[2 * (i - 1)] < 0 && block[2 * i] >= 0;
        // Crossings in 0.1 s times 10 give Hz: for example, 44 crossings read as 440 Hz.
        EXPECT_NEAR(crossings * 10.0, tracks[t].frequencyHz, 10.0);
        // Offset 100 is counted from the track's start, so this checks that the read lands on the
        // exact sample, not only on the right pitch.
        EXPECT_EQ(block[2 * 100], cdToneSample(tracks[t].frequencyHz, 100));
    }
}

TEST_F(CdImageTest, ReaderStopsWhenTheImageVanishes)
{
    const auto medium = openCdImage(image.cue);
    CdReader reader(*medium);
    reader.seek(0);
    std::vector<std::int16_t> block(2 * 588 * 20);
    // Reads 20 sectors while the image file still exists.
    ASSERT_EQ(reader.render(block.data(), 588 * 20), 588u * 20);
    ASSERT_TRUE(QFile::remove(image.bin));
    std::size_t more = 0;
    // Drains whatever the reader still delivers until it returns 0.
    for (std::size_t got; (got = reader.render(block.data(), 588 * 20)) > 0;) more += got;
    EXPECT_TRUE(reader.mediumGone());
    // What was read ahead still plays; nothing after the removal is read.
    EXPECT_LT(more, 588u * 20);
}

TEST_F(CdImageTest, AnInterruptedReaderRendersNothingUntilTheNextSeek)
{
    const auto medium = openCdImage(image.cue, CdReading::Paranoia);
    CdReader reader(*medium);
    reader.seek(0);
    std::vector<std::int16_t> block(2 * 588);
    // An interrupt before any render makes `render` return nothing, although the medium has data.
    reader.interrupt();
    EXPECT_EQ(reader.render(block.data(), 588), 0u);
    // An interrupt is not a vanished medium, so `mediumGone` stays false.
    EXPECT_FALSE(reader.mediumGone());
    // A new seek clears the interrupt, and a full sector renders again.
    reader.seek(0);
    EXPECT_EQ(reader.render(block.data(), 588), 588u);
}

TEST_F(CdImageTest, SeekMovesToTheFrameAndStops)
{
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    const auto device = openCdAudio({});
    EXPECT_EQ(device->positionMs(), 0);

    device->seek(device->trackStartMs(3));
    EXPECT_EQ(device->positionMs(), device->trackStartMs(3));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    // The low byte of a packed TMSF value is the track number.
    EXPECT_EQ(
        msToTmsf(device->positionMs(), {device->trackStartMs(1), device->trackStartMs(2), device->trackStartMs(3)}) &
            0xFF,
        3u);

    // A seek past the end stops at the disc's length, and a negative seek stops at 0.
    device->seek(device->lengthMs() + 5000);
    EXPECT_EQ(device->positionMs(), device->lengthMs());
    device->seek(-10);
    EXPECT_EQ(device->positionMs(), 0);

    // Pause is accepted even from Stopped, and stop returns to Stopped.
    device->pause();
    EXPECT_EQ(device->mode(), MciMode::Paused);
    device->stop();
    EXPECT_EQ(device->mode(), MciMode::Stopped);
}

TEST(CdDataTrack, PlayingADataTrackIsNotAvailable)
{
    TempDir dir;
    // The first entry's `false` makes it a data track of 100 sectors, as the table-of-contents
    // checks below confirm. It is followed by a 75-sector audio track.
    const std::vector<CdImageTrack> tracks = {{0, 588 * 100, false}, {440.0, 588 * 75}};
    const CdImage image = writeCdImage(dir.root(), "mixed", tracks);
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    const auto device = openCdAudio({});
    ASSERT_EQ(device->tracks(), 2);

    device->seek(device->trackStartMs(1));
    // Playing from a data track fails and leaves the device stopped.
    EXPECT_EQ(errorOf([&] { device->play(); }), err::NotAvailable);
    EXPECT_EQ(device->mode(), MciMode::Stopped);

    // Audio after the data track reads as audio.
    const auto medium = openCdImage(image.cue);
    EXPECT_FALSE(medium->toc().tracks[0].audio);
    EXPECT_TRUE(medium->toc().tracks[1].audio);
    // From the audio track's start, the audio run reaches the end of the disc.
    EXPECT_EQ(medium->toc().audioRunEnd(image.startSectors[1]), image.totalSectors);
    // From sector 0, a data track, the run ends where it starts: no audio to play.
    EXPECT_EQ(medium->toc().audioRunEnd(0), 0);
}

// `name` labels the case both in printed output and in the generated test name. `setting` builds
// the broken source inside the given folder and returns the path for the device setting. `error`
// is the expected error number.
struct BrokenCase {
    const char* name;
    std::function<QString(const QString& dir)> setting;
    int error;
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class CdSourceErrors : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CdSourceErrors, OpenRaisesTheErrorThatTellsWhy)
{
    TempDir dir;
    // `encodeName` turns the path into the local 8-bit form that an environment variable holds.
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(GetParam().setting(dir.root())));
    EXPECT_EQ(errorOf([] { openCdAudio({}); }), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CdSourceErrors,
    ::testing::Values(
        BrokenCase{"MissingBin", [](const QString& d) { return writeBrokenCdImage(d, BrokenCdImage::MissingBin); },
                   err::InvalidFilename},
        BrokenCase{"ShortBin", [](const QString& d) { return writeBrokenCdImage(d, BrokenCdImage::ShortBin); },
                   err::InvalidFilename},
        BrokenCase{"CueNamesFolder",
                   [](const QString& d) { return writeBrokenCdImage(d, BrokenCdImage::CueNamesFolder); },
                   err::InvalidFilename},
        BrokenCase{"MissingCue", [](const QString& d) { return d + "/nothing.cue"; }, err::InvalidFilename},
        BrokenCase{"Folder", [](const QString& d) { return d; }, err::InvalidFilename},
        BrokenCase{"NotAnImage",
                   [](const QString& d) {
                       // A plain text file stands in for something that is not a disc image at
                       // all.
                       QFile f(d + "/notes.txt");
                       f.open(QIODevice::WriteOnly);
                       f.write("hello");
                       return f.fileName();
                   },
                   err::InvalidFilename},
        // Found by the cd_image fuzzer: a FILE line run into garbage (libcdio keeps a name it
        // parsed; the sanitizer run suppresses that leak inside libcdio).
        BrokenCase{"GarbledCue",
                   [](const QString& d) {
                       const CdImage image = writeCdImage(d, "garbled", threeToneTracks());
                       QFile cue(image.cue);
                       cue.open(QIODevice::WriteOnly | QIODevice::Truncate);
                       // Only the cue sheet is rewritten; the bin file stays valid, so the failure
                       // comes from the sheet alone.
                       cue.write("FILE \"garbled.bin\"DE1/2 INDEX 01 0:00:20\n");
                       return image.cue;
                   },
                   err::InvalidFilename},
        // Found by the cd_image fuzzer: libcdio crashes on a sheet whose first track has a high number.
        BrokenCase{"CueStartingAtTrack81",
                   [](const QString& d) {
                       const CdImage image = writeCdImage(d, "high", threeToneTracks());
                       QFile cue(image.cue);
                       cue.open(QIODevice::WriteOnly | QIODevice::Truncate);
                       // A sheet whose only track is numbered 81 must be refused as an invalid
                       // file.
                       cue.write("FILE \"high.bin\" BINARY\n  TRACK 81 MODE1/2352\n    INDEX 01 00:00:34\n");
                       return image.cue;
                   },
                   err::InvalidFilename},
        BrokenCase{"CueSkippingATrackNumber",
                   [](const QString& d) {
                       const CdImage image = writeCdImage(d, "gap", threeToneTracks());
                       QFile cue(image.cue);
                       cue.open(QIODevice::WriteOnly | QIODevice::Truncate);
                       // Track 2 is left out, so the sheet jumps from track 1 to track 3.
                       cue.write("FILE \"gap.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 03 AUDIO\n    INDEX 01 00:01:00\n");
                       return image.cue;
                   },
                   err::InvalidFilename},
        BrokenCase{"NoSuchDrive", [](const QString& d) { return d + "/sr9"; }, err::DriverLoad}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(CdNoDrive, WithoutSettingOrDriveTheDriverCannotLoad)
{
    // `cdio_get_default_device` returns a string allocated by libcdio, or null when there is no
    // drive; the `unique_ptr` releases it with `cdio_free`.
    std::unique_ptr<char, decltype(&cdio_free)> drive(cdio_get_default_device(nullptr), &cdio_free);
    // With a real drive, an open without a setting would find it, so this test only runs on
    // machines without one.
    if (drive) GTEST_SKIP() << "this machine has a CD drive: " << drive.get();
    ScopedEnv source("CDPLAYER_CD_DEVICE", "");
    // Removes the variable outright, so the open sees no setting at all rather than an empty one.
    qunsetenv("CDPLAYER_CD_DEVICE");
    EXPECT_EQ(errorOf([] { openCdAudio({}); }), err::DriverLoad);
    // Opening by device type through the factory fails the same way.
    EXPECT_EQ(errorOf([] { openMciDevice("CDAudio", "", {}); }), err::DriverLoad);
}

// A drive stand-in: a real image whose tray opening is recorded. A physical tray
// cannot exist on the test machine; everything else is the image's.
class TrayRecordingDrive final : public CdMedium {
public:
    // Holds references to the caller's counter and thread id, so both must outlive the drive.
    TrayRecordingDrive(std::unique_ptr<CdMedium> disc, int& trayOpenings, std::thread::id& trayThread)
        : disc_(std::move(disc)), trayOpenings_(trayOpenings), trayThread_(trayThread)
    {
    }
    const CdToc& toc() const override { return disc_->toc(); }
    // Reading and the table of contents pass straight through to the image.
    CdReadResult readAudio(std::int32_t first, int sectors, std::int16_t* out, const std::atomic<bool>& stop) override
    {
        return disc_->readAudio(first, sectors, out, stop);
    }
    // Records the call and the thread it came on instead of moving a tray.
    void openTray() override
    {
        ++trayOpenings_;
        trayThread_ = std::this_thread::get_id();
    }

private:
    std::unique_ptr<CdMedium> disc_;
    int& trayOpenings_;
    std::thread::id& trayThread_;
};

TEST_F(CdImageTest, OpenAndEjectTouchTheDriveOffTheWindowThread)
{
    std::thread::id openThread;
    int trayOpenings = 0;
    std::thread::id trayThread;
    const auto device = openCdAudio(
        [&] {
            openThread = std::this_thread::get_id();
            return std::make_unique<TrayRecordingDrive>(openCdImage(image.cue), trayOpenings, trayThread);
        },
        {});
    ASSERT_EQ(device->tracks(), 3);
    // A set id shows that the factory ran; the next check shows that it ran on a thread other than
    // the test's.
    EXPECT_NE(openThread, std::thread::id());
    EXPECT_NE(openThread, std::this_thread::get_id());

    // Eject opens the tray once, off the test's thread, then leaves the device closed, so every
    // later call fails with DeviceNotOpen.
    device->eject();
    EXPECT_EQ(trayOpenings, 1);
    EXPECT_NE(trayThread, std::this_thread::get_id());
    EXPECT_EQ(device->mode(), MciMode::NotOpen);
    EXPECT_EQ(errorOf([&] { device->play(); }), err::DeviceNotOpen);
    EXPECT_EQ(errorOf([&] { device->tracks(); }), err::DeviceNotOpen);
}

TEST_F(CdImageTest, WhileTheDriveSpinsUpTheWindowThreadKeepsRunningEvents)
{
    // The "drive" answers only once the window's thread has run a timer: a blocked
    // window thread would leave it waiting, and the open would fail.
    std::promise<void> windowRan;
    std::future<void> windowRanSeen = windowRan.get_future();
    // The timer runs on this thread's event loop, so it only fires if `openCdAudio` keeps that
    // loop running while it waits.
    QTimer::singleShot(10, [&] { windowRan.set_value(); });
    bool spunUp = false;
    const auto device = openCdAudio(
        [&] {
            // The factory runs on the worker thread and waits up to 10 s for the timer to fire.
            spunUp = windowRanSeen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            return openCdImage(image.cue);
        },
        {});
    EXPECT_TRUE(spunUp);
    EXPECT_EQ(device->tracks(), 3);
}

TEST_F(CdImageTest, EjectOnAnImageOnlyCloses)
{
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    auto device = openCdAudio({});
    device->eject();
    EXPECT_EQ(device->mode(), MciMode::NotOpen);
    EXPECT_EQ(errorOf([&] { device->positionMs(); }), err::DeviceNotOpen);
    // Dropping the device after eject must not touch the image a second time.
    device.reset();  // closing after eject must not free the image twice
    // The image is untouched and opens again.
    EXPECT_EQ(openCdAudio({})->tracks(), 3);
}

TEST_F(CdImageTest, OpenErrorsComeBackFromTheWorkerThread)
{
    // A NumberedError thrown inside the factory on the worker thread reaches the caller with the
    // same number.
    EXPECT_EQ(errorOf([] {
                  openCdAudio([]() -> std::unique_ptr<CdMedium> { throw NumberedError(err::DeviceNotOpen); }, {});
              }),
              err::DeviceNotOpen);
}

}  // namespace
