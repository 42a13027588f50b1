// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/smf.h"
#include "platform/runtime/numbered_error.h"
#include "support/smf_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;
using namespace testsupport;

namespace {

// Wraps parseSmf so each test reads as parse(bytes); a malformed input escapes as the
// NumberedError that parseSmf throws.
smf::Song parse(const Bytes& bytes) { return smf::parseSmf(bytes); }

// Collects whole-millisecond times of note-ons with a nonzero velocity, since a note-on with
// velocity 0 is the standard's note-off. The division truncates, so an event at 333'333'333 ns is
// listed as 333.
std::vector<std::int64_t> noteOnTimesMs(const smf::Song& song)
{
    std::vector<std::int64_t> times;
    for (const smf::Event& e : song.events)
        if (e.kind == smf::EventKind::Channel && e.command() == 0x90 && e.data2 > 0)
            times.push_back(e.timeNs / 1'000'000);
    return times;
}

// Counts events of one kind across the merged event list of all tracks.
int countKind(const smf::Song& song, smf::EventKind kind)
{
    return int(
        std::count_if(song.events.begin(), song.events.end(), [&](const smf::Event& e) { return e.kind == kind; }));
}

// Returns the number a refused file raises, or 0 when the file parses. Any other exception type is
// not caught here and fails the calling test.
int refusalNumber(const Bytes& bytes)
{
    try {
        smf::parseSmf(bytes);
    } catch (const NumberedError& e) {
        return e.number();
    }
    return 0;
}

// Eight quarter notes at 480 ticks a quarter, with running status: four at
// 120 bpm (500 ms each), then the tempo doubles (250 ms each). 3000 ms in all.
Bytes formatZeroWithTempoChange()
{
    SmfTrack t(true);
    // 500'000 µs a quarter is 120 bpm, so each 480-tick note lasts 500 ms. The program change adds
    // a ninth channel event ahead of the notes.
    t.tempo(0, 500'000).programChange(0, 0, 0);
    for (int i = 0; i < 4; ++i) t.noteOn(0, 0, 60 + i, 100).noteOff(480, 0, 60 + i);
    // Delta 0 after the fourth note-off puts the new tempo at tick 1920, 2000 ms in, so each of
    // the next four notes lasts 250 ms.
    t.tempo(0, 250'000);
    for (int i = 0; i < 4; ++i) t.noteOn(0, 0, 64 + i, 100).noteOff(480, 0, 64 + i);
    t.endOfTrack();
    // Format 0, 480 ticks a quarter, one track.
    return smfFile(0, 480, {t});
}

}  // namespace

TEST(SmfReader, FormatZeroWithRunningStatusAndATempoChangeHasItsExactLength)
{
    const smf::Song song = parse(formatZeroWithTempoChange());
    EXPECT_EQ(song.format, 0);
    // 4 × 500 + 4 × 250 = 3000 ms, and lengthNs must agree to the nanosecond.
    EXPECT_EQ(song.lengthMs(), 3000);
    EXPECT_EQ(song.lengthNs, 3'000'000'000);
    EXPECT_EQ(noteOnTimesMs(song), (std::vector<std::int64_t>{0, 500, 1000, 1500, 2000, 2250, 2500, 2750}));
    // Running status wrote each note-off as a bare pair of data bytes.
    EXPECT_EQ(countKind(song, smf::EventKind::Channel), 17);
    EXPECT_EQ(countKind(song, smf::EventKind::Tempo), 2);
}

TEST(SmfReader, FormatOneTakesTheTempoMapFromAnyTrackAndEndsWithTheLongestTrack)
{
    // 96 ticks a quarter; 600 ms quarters, then 300 ms from tick 192 (1200 ms).
    SmfTrack tempoMap;
    // A track with no notes still supplies the tempo map that times the melody and bass tracks.
    tempoMap.tempo(0, 600'000).tempo(192, 300'000).endOfTrack();
    SmfTrack melody(true);
    for (int i = 0; i < 4; ++i) melody.noteOn(0, 1, 60 + i, 90).noteOff(96, 1, 60 + i);
    // Notes at ticks 0, 96, 192 and 288 sound at 0, 600, 1200 and 1500 ms, and the extra 96-tick
    // delta carries the track's end to tick 480.
    melody.endOfTrack(96);  // tick 480
    SmfTrack bass(true);
    // The bass note-on at tick 96 (600 ms) coincides with the melody's second note, and this track
    // ends at tick 192, before the melody's.
    bass.noteOn(96, 2, 40, 80).noteOff(96, 2, 40).endOfTrack();

    const smf::Song song = parse(smfFile(1, 96, {tempoMap, melody, bass}));
    EXPECT_EQ(song.trackCount, 3);
    EXPECT_EQ(noteOnTimesMs(song), (std::vector<std::int64_t>{0, 600, 600, 1200, 1500}));
    // Tick 480 is 288 ticks past the tempo change, three 300 ms quarters: 1200 + 900 = 2100 ms,
    // set by the melody, the longest track.
    EXPECT_EQ(song.lengthMs(), 1200 + 3 * 300);
    // Notes at the same tick keep the order of their tracks.
    const auto at600 = std::find_if(song.events.begin(), song.events.end(), [](const smf::Event& e) {
        return e.timeNs == 600'000'000 && e.command() == 0x90 && e.data2;
    });
    ASSERT_NE(at600, song.events.end());
    // The melody is track index 1 and the bass index 2, with the tempo map at 0, so the first
    // matching note-on at 600 ms must be the melody's.
    EXPECT_EQ(at600->track, 1);
}

TEST(SmfReader, KeepsTimesExactBelowOneMillisecond)
{
    // Three ticks a quarter at one second a quarter: a tick is a third of a second.
    SmfTrack t;
    // Note-on at tick 1 (a third of a second), note-off at tick 2, end at tick 3, which is exactly
    // one second.
    t.tempo(0, 1'000'000).noteOn(1, 0, 60, 100).noteOff(1, 0, 60).endOfTrack(1);
    const smf::Song song = parse(smfFile(0, 3, {t}));
    ASSERT_EQ(noteOnTimesMs(song).size(), 1u);
    const auto on =
        std::find_if(song.events.begin(), song.events.end(), [](const smf::Event& e) { return e.command() == 0x90; });
    // A third of a second is 333'333'333.3… ns, held to the nanosecond rather than rounded to 333
    // ms.
    EXPECT_EQ(on->timeNs, 333'333'333);
    // 44100 / 3 = 14700 exactly, but 333'333'333 × 44100 / 10^9 truncated is 14699, so this
    // expectation holds only if frameAt does not simply truncate that product.
    EXPECT_EQ(smf::frameAt(on->timeNs, 44100), 14700);
    EXPECT_EQ(song.lengthNs, 1'000'000'000);
}

TEST(SmfReader, ReadsEverySmpteDivisionAndIgnoresTempoThere)
{
    struct Case {
        int fps;
        int ticksPerFrame;
        std::uint32_t ticks;
        std::int64_t expectedMs;
    };
    // Ticks a second are fps × ticks a frame. For example, 24 × 40 = 960, so 960 ticks last 1000
    // ms. The 29 code runs at 29.97 frames, which at 100 ticks a frame is 2997 ticks a second, and
    // 25 × 1 = 25 makes 50 ticks last 2000 ms.
    const Case cases[] = {
        {24, 40, 960, 1000},
        {25, 40, 1500, 1500},
        {30, 80, 1200, 500},
        {29, 100, 2997, 1000},  // 29.97 frames a second
        {25, 1, 50, 2000},
    };
    for (const Case& c : cases) {
        SmfTrack t;
        // Were the 250'000 µs tempo applied, every length would come out different from the
        // expected values, which are derived from the SMPTE rate alone.
        t.tempo(0, 250'000).noteOn(0, 0, 60, 100).noteOff(c.ticks, 0, 60).endOfTrack();
        const smf::Song song = parse(smfFile(0, smpteDivision(c.fps, c.ticksPerFrame), {t}));
        EXPECT_EQ(song.lengthMs(), c.expectedMs) << c.fps << " fps, " << c.ticksPerFrame << " ticks a frame";
    }
}

TEST(SmfReader, ReadsSysExWholeOrSplitIntoPackets)
{
    // The split message's first packet (F0, length 3) has no closing F7, so the F7 packet 5 ticks
    // later continues it, and that packet's trailing F7 ends the message without being kept. The
    // next F7 packet arrives with no message open, so it is read as an escape and produces neither
    // a SysEx event nor a channel event.
    SmfTrack t;
    t.sysex(0, {0x7E, 0x7F, 0x09, 0x01})                  // General MIDI on
        .raw(10, {0xF0, 0x03, 0x41, 0x10, 0x42})         // a message split in two packets
        .raw(5, {0xF7, 0x03, 0x12, 0x40, 0xF7})
        .raw(0, {0xF7, 0x02, 0xF3, 0x01})                // an escape: raw bytes, no message
        .noteOn(0, 0, 60, 100)
        .endOfTrack(10);
    const smf::Song song = parse(smfFile(0, 96, {t}));
    std::vector<Bytes> messages;
    std::vector<std::int64_t> ticks;
    for (const smf::Event& e : song.events) {
        if (e.kind != smf::EventKind::SysEx) continue;
        // Each SysEx event holds an offset and size into the song's shared sysexBytes buffer
        // instead of its own bytes.
        const auto first = song.sysexBytes.begin() + e.sysexOffset;
        messages.emplace_back(first, first + e.sysexSize);
        ticks.push_back(e.tick);
    }
    EXPECT_EQ(messages, (std::vector<Bytes>{{0x7E, 0x7F, 0x09, 0x01}, {0x41, 0x10, 0x42, 0x12, 0x40}}));
    // The split message is stamped with tick 15, when its last packet arrives (10 + 5), not tick
    // 10, where it began.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{0, 15}));
    // Only the note-on counts; the escaped bytes add no channel event.
    EXPECT_EQ(countKind(song, smf::EventKind::Channel), 1);
}

TEST(SmfReader, PlaysTheFirstPatternOfAFormatTwoFile)
{
    SmfTrack first;
    first.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
    SmfTrack second;
    second.noteOn(0, 0, 72, 100).noteOff(960, 0, 72).endOfTrack();
    // Format 2 tracks are independent patterns, and only the first one is read.
    const smf::Song song = parse(smfFile(2, 96, {first, second}));
    EXPECT_EQ(song.trackCount, 1);
    // 96 ticks at 96 a quarter with no tempo event last 500 ms, the standard's default of 120 bpm;
    // the second pattern would have run 5000 ms.
    EXPECT_EQ(song.lengthMs(), 500);
    // Key 72 occurs only in the second pattern.
    for (const smf::Event& e : song.events) EXPECT_NE(e.data1, 72);
}

TEST(SmfReader, SkipsUnknownChunksAndIgnoresWhatFollowsTheEndOfATrack)
{
    SmfTrack t;
    // After end-of-track come a note-on for key 61 and an F4 byte; both must be ignored, neither
    // read nor refused.
    t.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack().noteOn(0, 0, 61, 100).raw(0, {0xF4});
    // XFIH and XFKM are neither MThd nor MTrk, so they are skipped by their declared lengths. The
    // header announces one track, matched by the single MTrk.
    const Bytes file =
        concat({smfHeader(1, 1, 96), chunk("XFIH", {1, 2, 3}), chunk("MTrk", t.bytes()), chunk("XFKM", {9})});
    const smf::Song song = parse(file);
    EXPECT_EQ(song.lengthMs(), 500);
    // Only the note-on and note-off of key 60 count.
    EXPECT_EQ(countKind(song, smf::EventKind::Channel), 2);
}

TEST(SmfReader, ATrackWithoutItsEndMarkerEndsAtItsLastEvent)
{
    SmfTrack t;
    t.noteOn(0, 0, 60, 100).noteOff(192, 0, 60);
    // 192 ticks at the default tempo is 1000 ms, ending on the note-off.
    EXPECT_EQ(parse(smfFile(0, 96, {t})).lengthMs(), 1000);
}

TEST(SmfReader, RefusesMalformedFiles)
{
    SmfTrack note;
    note.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
    const Bytes goodTrack = chunk("MTrk", note.bytes());
    auto track = [](std::initializer_list<std::uint8_t> events) { return chunk("MTrk", Bytes(events)); };
    auto withTrack = [&](std::initializer_list<std::uint8_t> events) {
        return concat({smfHeader(0, 1, 96), track(events)});
    };

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cases cover the header, chunk framing, events and timing. In "header length past the
    // end", the bytes 0 0 1 0 declare 256 header bytes where only 6 follow. "Delta time of five
    // bytes" exceeds the four-byte variable-length limit. "Absurd length" sets the slowest tempo,
    // FFFFFF, then a delta of 0x0FFFFFFF ticks, about 543 days at 96 ticks a quarter.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"no MThd", concat({chunk("RIFF", {}), goodTrack})},
        {"header chunk too short", concat({chunk("MThd", {0, 0, 0, 1, 0}), goodTrack})},
        {"header length past the end", concat({Bytes{'M', 'T', 'h', 'd', 0, 0, 1, 0, 0, 0, 0, 1, 0, 96}})},
        {"format 3", concat({smfHeader(3, 1, 96), goodTrack})},
        {"no tracks", concat({smfHeader(1, 0, 96), goodTrack})},
        {"absurd track count", concat({smfHeader(1, 65535, 96), goodTrack})},
        {"fewer tracks than announced", concat({smfHeader(1, 3, 96), goodTrack, goodTrack})},
        {"track length past the end",
         concat({smfHeader(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 200}, note.bytes()})},
        {"unknown chunk length past the end",
         concat({smfHeader(1, 2, 96), goodTrack, Bytes{'J', 'U', 'N', 'K', 0x7F, 0, 0, 0, 1}})},
        {"event cut short", withTrack({0x00, 0x90, 0x3C})},
        {"delta time cut short", withTrack({0x00, 0x90, 0x3C, 0x40, 0x81, 0x80})},
        {"delta time of five bytes", withTrack({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40})},
        {"zero tempo", withTrack({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        {"tempo of two bytes", withTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00})},
        {"meta length past the track", withTrack({0x00, 0xFF, 0x01, 0x40, 0x41, 0x42})},
        {"sysex length past the track", withTrack({0x00, 0xF0, 0x10, 0x7E, 0xF7})},
        {"running status with no status", withTrack({0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
        {"status byte where data belongs", withTrack({0x00, 0x90, 0x3C, 0x90, 0x00, 0xFF, 0x2F, 0x00})},
        {"system common byte", withTrack({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        {"zero ticks a quarter", concat({smfHeader(0, 1, 0), goodTrack})},
        {"unknown SMPTE rate", concat({smfHeader(0, 1, smpteDivision(23, 40)), goodTrack})},
        {"zero ticks a frame", concat({smfHeader(0, 1, smpteDivision(25, 0)), goodTrack})},
        {"absurd length",
         withTrack({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40})},
    };
    // Each case must be refused with InvalidFilename; a case that parses yields 0 and is named in
    // the failure.
    for (const Case& c : cases) EXPECT_EQ(refusalNumber(c.bytes), err::InvalidFilename) << c.name;
}

TEST(SmfReader, RefusesEveryTruncationOfAGoodFile)
{
    const Bytes file = formatZeroWithTempoChange();
    // The whole file must parse, so any refusal below comes from the cut.
    ASSERT_EQ(refusalNumber(file), 0);
    // Every prefix, from 0 bytes up to one byte short of the whole, must be refused, since none of
    // them holds the complete track.
    for (std::size_t n = 0; n < file.size(); ++n)
        ASSERT_EQ(refusalNumber(Bytes(file.begin(), file.begin() + std::ptrdiff_t(n))), err::InvalidFilename)
            << n << " bytes";
}

TEST(SmfReader, DamagedBytesAreReadOrRefusedWithoutACrash)
{
    const Bytes good = formatZeroWithTempoChange();
    // The fixed seed makes the 3000 damaged files the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(4);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        const int hits = 1 + int(random() % 4);
        // Each round overwrites 1 to 4 random positions with random bytes, and positions may
        // repeat.
        for (int i = 0; i < hits; ++i) damaged[random() % damaged.size()] = std::uint8_t(random());
        const int number = refusalNumber(damaged);
        // Damage that still forms a valid file may parse; anything else must be refused with
        // InvalidFilename, and no other number or crash is accepted.
        ASSERT_TRUE(number == 0 || number == err::InvalidFilename) << number;
    }
}

TEST(SmfReader, AMissingOrUnreadableFileIsAnInvalidFilename)
{
    TempDir dir;
    const QString path = dir.path("song.mid");
    writeBytes(path, formatZeroWithTempoChange());
    // Reading from disk gives the same 3000 ms as parsing the bytes.
    EXPECT_EQ(smf::readSmfFile(path).lengthMs(), 3000);

    try {
        smf::readSmfFile(dir.path("missing.mid"));
        FAIL() << "a missing file was read";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::InvalidFilename);
    }
    try {
        // A folder path is refused like a missing file.
        smf::readSmfFile(dir.root());
        FAIL() << "a folder was read";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::InvalidFilename);
    }
}
