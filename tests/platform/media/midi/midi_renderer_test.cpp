// SPDX-License-Identifier: GPL-3.0-or-later
// Renders songs offline, straight from the renderer, and measures the samples.
#include "platform/media/midi/midi_renderer.h"
#include "platform/media/midi/midi_synth.h"
#include "platform/runtime/numbered_error.h"
#include "support/smf_writer.h"
#include "support/temp_dir.h"
#include "support/test_soundfont.h"

#include <QFileInfo>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

using namespace platform;
using namespace testsupport;

namespace {

constexpr int Rate = MidiSynth::SampleRate;

using Samples = std::vector<std::int16_t>;  // interleaved stereo

Samples renderFrames(MidiRenderer& renderer, std::int64_t frames)
{
    Samples out(std::size_t(frames) * 2);
    std::size_t done = 0;
    while (done < std::size_t(frames)) {
        const std::size_t n = renderer.render(out.data() + 2 * done, std::min<std::size_t>(frames - done, 4096));
        if (n == 0) break;
        done += n;
    }
    out.resize(done * 2);
    return out;
}

// On a synthesizer of its own, so that equal songs give equal samples.
Samples renderSong(const Bytes& file)
{
    const smf::Song song = smf::parseSmf(file);
    MidiSynth synth(findSoundfont());
    MidiRenderer renderer(song, synth);
    return renderFrames(renderer, renderer.endFrame() + Rate);
}

double peakDbfs(const Samples& s, std::size_t fromFrame = 0, std::size_t toFrame = SIZE_MAX)
{
    int peak = 0;
    for (std::size_t i = 2 * fromFrame; i < std::min(s.size(), 2 * toFrame); ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak == 0 ? -200.0 : 20.0 * std::log10(peak / 32768.0);
}

// The first frame where two renderings part; -1 when they never do.
std::int64_t firstDifference(const Samples& a, const Samples& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return std::int64_t(i / 2);
    return -1;
}

// Chorus and reverb sweep on their own from the synthesizer's start: no part of the song.
void dryOnly(MidiSynth& synth)
{
    fluid_synth_chorus_on(synth.get(), -1, 0);
    fluid_synth_reverb_on(synth.get(), -1, 0);
}

std::int64_t msToFrame(double ms) { return std::llround(ms * Rate / 1000.0); }

// Notes at 480 ticks a quarter, 120 bpm, then 90 bpm from tick 960 (1000 ms).
struct Note {
    std::uint32_t tick;
    int key;
    double expectedMs;
};
const std::vector<Note> melody = {
    {0, 60, 0.0},
    {240, 64, 250.0},
    {517, 67, 538.5416667},
    {960, 72, 1000.0},
    {1100, 62, 1000.0 + 140 * 666.6666667 / 480},
};

Bytes melodyFile(std::size_t leaveOut)
{
    SmfTrack tempo;
    tempo.tempo(0, 500'000).tempo(960, 666'667).endOfTrack(480);
    SmfTrack notes(true);
    std::uint32_t tick = 0;
    notes.programChange(0, 0, 0);
    for (std::size_t i = 0; i < melody.size(); ++i) {
        const int velocity = i == leaveOut ? 1 : 100;  // a whisper in place of the note left out
        notes.noteOn(melody[i].tick - tick, 0, melody[i].key, velocity).noteOff(60, 0, melody[i].key);
        tick = melody[i].tick + 60;
    }
    notes.endOfTrack();
    return smfFile(1, 480, {tempo, notes});
}

}  // namespace

// The first frame that is not silent; -1 when there is none.
std::int64_t firstSound(const Samples& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0) return std::int64_t(i / 2);
    return -1;
}

TEST(MidiRenderer, EachNoteStartsWithinAMillisecondOfItsTime)
{
    const Samples full = renderSong(melodyFile(SIZE_MAX));
    for (std::size_t i = 0; i < melody.size(); ++i) {
        // A sample can open quietly: the same note alone at frame 0 shows how long before it is heard.
        SmfTrack alone;
        alone.noteOn(0, 0, melody[i].key, 100).noteOff(60, 0, melody[i].key).endOfTrack();
        const std::int64_t leadIn = firstSound(renderSong(smfFile(0, 480, {alone})));
        ASSERT_GE(leadIn, 0);

        const std::int64_t onset = firstDifference(full, renderSong(melodyFile(i)));
        EXPECT_NEAR(double(onset - leadIn), double(msToFrame(melody[i].expectedMs)), 40.0) << "note " << i;
    }
}

TEST(MidiRenderer, StartsFromSilenceAndStopsAtTheEndOfTheSong)
{
    SmfTrack t;
    t.noteOn(480, 0, 60, 100).noteOff(480, 0, 60).endOfTrack(480);  // 500 ms of silence, a note, 500 ms more
    const smf::Song song = smf::parseSmf(smfFile(0, 480, {t}));
    MidiSynth synth(findSoundfont());
    MidiRenderer renderer(song, synth);
    const Samples out = renderFrames(renderer, 10 * Rate);
    EXPECT_EQ(out.size() / 2, std::size_t(msToFrame(1500)));
    EXPECT_EQ(renderer.frame(), renderer.endFrame());
    EXPECT_LT(peakDbfs(out, 0, msToFrame(499)), -120.0);
    EXPECT_GT(peakDbfs(out, msToFrame(500), msToFrame(1000)), -45.0);
    std::int16_t spare[64];
    EXPECT_EQ(renderer.render(spare, 32), 0u);
}

TEST(MidiRenderer, AForteNoteIsClearlyHeardAndAFortissimoChordDoesNotClip)
{
    SmfTrack note;
    note.noteOn(0, 0, 60, 96).noteOff(960, 0, 60).endOfTrack();
    const double notePeak = peakDbfs(renderSong(smfFile(0, 480, {note})));
    EXPECT_GT(notePeak, -31.0);
    EXPECT_LT(notePeak, -0.1);

    SmfTrack chord;
    for (int key : {48, 52, 55, 60, 64, 67, 72}) chord.noteOn(0, 0, key, 112);
    chord.noteOff(960, 0, 48).endOfTrack();
    EXPECT_LT(peakDbfs(renderSong(smfFile(0, 480, {chord}))), -0.1);
}

// A dense forte tutti, as General MIDI songs have them: fifteen instruments at the General MIDI
// volume, each striking a note of a spread chord, over a drum kit, every 250 ms for four seconds.
Bytes denseForteSong()
{
    const int programs[] = {0, 48, 49, 61, 56, 57, 60, 70, 71, 73, 68, 42, 32, 19, 30};
    const int chord[] = {0, 4, 7, 12, 16, 19, 24};
    std::vector<int> channels;
    for (int channel = 0; channels.size() < std::size(programs); ++channel)
        if (channel != 9) channels.push_back(channel);
    SmfTrack t;
    for (std::size_t i = 0; i < channels.size(); ++i)
        t.programChange(0, channels[i], programs[i]).controlChange(0, channels[i], 7, 100);
    auto keyOf = [&](std::size_t i, int beat) { return 36 + chord[i % 7] + 12 * int(i / 7) + (beat % 4) * 2; };
    for (int beat = 0; beat < 16; ++beat) {
        for (std::size_t i = 0; i < channels.size(); ++i) t.noteOn(0, channels[i], keyOf(i, beat), 120);
        for (int drum : {36, 38, 49}) t.noteOn(0, 9, drum, 120);
        for (std::size_t i = 0; i < channels.size(); ++i) t.noteOff(i == 0 ? 240 : 0, channels[i], keyOf(i, beat));
    }
    t.endOfTrack();
    return smfFile(0, 480, {t});
}

class EverySoundfont : public ::testing::TestWithParam<const char*> {};

// Whatever soundfont a user has, the loudest song stays below full scale: a clipped
// sample is heard as a crack.
TEST_P(EverySoundfont, ADenseForteSongDoesNotClip)
{
    if (!QFileInfo(GetParam()).isFile()) GTEST_SKIP() << GetParam() << " is not installed";
    const smf::Song song = smf::parseSmf(denseForteSong());
    MidiSynth synth(GetParam());
    MidiRenderer renderer(song, synth);
    const Samples out = renderFrames(renderer, renderer.endFrame() + Rate);
    const double peak = peakDbfs(out);
    EXPECT_LT(peak, -0.5) << GetParam();
    EXPECT_GT(peak, -12.0) << GetParam() << ": a forte tutti should be loud";
}

INSTANTIATE_TEST_SUITE_P(Installed, EverySoundfont, ::testing::ValuesIn(UserSoundfonts));

TEST(MidiRenderer, MovingIntoASongRestoresItsSettingsExactly)
{
    // Programs, volume, pan, pitch bend, a sysex and a tempo change before the
    // place moved to, notes only after it.
    SmfTrack t;
    t.sysex(0, {0x7E, 0x7F, 0x09, 0x01})
        .tempo(0, 400'000)
        .programChange(0, 0, 40)
        .controlChange(0, 0, 7, 70)
        .controlChange(0, 0, 10, 20)
        .pitchBend(0, 0, 0x2C00)
        .programChange(0, 1, 56)
        .controlChange(0, 1, 10, 110)
        .tempo(480, 600'000)  // at 400 ms
        .noteOn(960, 0, 67, 100)
        .noteOn(0, 1, 60, 100)  // at 1600 ms
        .noteOff(480, 0, 67)
        .noteOff(0, 1, 60)
        .endOfTrack();
    const smf::Song song = smf::parseSmf(smfFile(0, 480, {t}));

    MidiSynth firstSynth(findSoundfont());
    dryOnly(firstSynth);
    MidiRenderer fromStart(song, firstSynth);
    const Samples full = renderFrames(fromStart, fromStart.endFrame());

    // A whole number of FluidSynth blocks in, so that both renderings run in step.
    const std::int64_t place = 64 * 900;  // 1306 ms
    MidiSynth secondSynth(findSoundfont());
    dryOnly(secondSynth);
    MidiRenderer moved(song, secondSynth);
    moved.moveTo(place);
    const Samples rest = renderFrames(moved, moved.endFrame());

    ASSERT_EQ(rest.size(), full.size() - 2 * std::size_t(place));
    EXPECT_GT(peakDbfs(rest), -45.0);
    EXPECT_EQ(firstDifference(rest, Samples(full.begin() + 2 * place, full.end())), -1);
}

TEST(MidiRenderer, MovingStrikesTheHeldNotesAgainAndLeavesNothingElseSounding)
{
    // 120 bpm: a short note at 0, a long one from 500 ms to 2500 ms, a short one at 1500 ms on channel 2.
    SmfTrack t;
    t.noteOn(0, 0, 72, 110).noteOff(240, 0, 72)
        .noteOn(240, 1, 48, 110)
        .noteOn(960, 2, 84, 110).noteOff(240, 2, 84)
        .noteOff(720, 1, 48)
        .endOfTrack(480);
    const smf::Song song = smf::parseSmf(smfFile(0, 480, {t}));
    MidiSynth synth(findSoundfont());
    MidiRenderer renderer(song, synth);
    renderFrames(renderer, msToFrame(100));  // the first note sounds

    // Into the gap between the first note and the long one: silence at once.
    renderer.moveTo(msToFrame(400));
    EXPECT_LT(peakDbfs(renderFrames(renderer, msToFrame(90))), -75.0);

    // Into the long note: it sounds again at once.
    renderer.moveTo(msToFrame(1000));
    const Samples held = renderFrames(renderer, msToFrame(400));
    EXPECT_GT(peakDbfs(held, 0, 64 * 2), -55.0);
    EXPECT_GT(peakDbfs(held), -40.0);

    // Past every note: nothing left hanging.
    renderer.moveTo(msToFrame(2600));
    EXPECT_LT(peakDbfs(renderFrames(renderer, msToFrame(300))), -75.0);
}

TEST(MidiSynthLoading, TheKeptPresetsAreTheOnesTheSongPlays)
{
    struct Case {
        const char* name;
        SmfTrack track;
        std::vector<Preset> expected;
    };
    SmfTrack programs;
    programs.programChange(0, 0, 56)                       // a trumpet
        .controlChange(0, 1, 0, 8).programChange(0, 1, 4)  // bank 8: a variation of program 4
        .programChange(0, 9, 25)                           // the drum channel: kit 25
        .programChange(480, 0, 56)                         // the trumpet again
        .noteOn(0, 0, 60, 100).noteOff(480, 0, 60).endOfTrack();
    SmfTrack pianoByName;
    pianoByName.programChange(0, 2, 0).noteOn(0, 2, 60, 100).noteOff(480, 2, 60).endOfTrack();
    SmfTrack beforeTheirPrograms;  // notes on channel 3 and on the drums before their first programs
    beforeTheirPrograms.noteOn(0, 3, 60, 100).noteOn(0, 9, 36, 100).noteOff(480, 3, 60).noteOff(0, 9, 36)
        .programChange(0, 3, 40).programChange(0, 9, 8).noteOn(0, 3, 60, 100).noteOff(480, 3, 60).endOfTrack();
    SmfTrack aResetBySysEx;  // GM system on selects the defaults on every channel
    aResetBySysEx.sysex(0, {0x7E, 0x7F, 0x09, 0x01}).programChange(0, 0, 56).noteOn(0, 0, 60, 100)
        .noteOff(480, 0, 60).endOfTrack();
    const Case cases[] = {
        {"programs", programs, {{0, 56}, {8, 4}, {128, 25}}},
        {"the piano by name", pianoByName, {{0, 0}}},
        {"notes before their programs", beforeTheirPrograms, {{0, 0}, {128, 0}, {0, 40}, {128, 8}}},
        {"a reset by sysex", aResetBySysEx, {{0, 0}, {128, 0}, {0, 56}}},
    };
    for (const Case& c : cases) EXPECT_EQ(presetsOf(smf::parseSmf(smfFile(0, 480, {c.track}))), c.expected) << c.name;
}

std::optional<Preset> presetOn(fluid_synth_t* synth, int channel)
{
    fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel);
    if (!preset) return std::nullopt;
    return Preset{fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)};
}

// Only what the song plays is selected (so only its samples load): a channel's default only
// when it plays before its first program change, after the start and after every move.
TEST(MidiRenderer, SelectsOnlyThePresetsTheSongPlays)
{
    SmfTrack t;
    t.programChange(0, 0, 56).noteOn(0, 0, 60, 100)  // a trumpet from the start
        .noteOn(0, 3, 64, 100)                        // channel 3 with no program: the piano
        .noteOff(480, 0, 60).noteOff(0, 3, 64)
        .programChange(480, 5, 19).noteOn(0, 5, 67, 100).noteOff(480, 5, 67)  // an organ at 1000 ms
        .endOfTrack();
    const smf::Song song = smf::parseSmf(smfFile(0, 480, {t}));
    MidiSynth synth(findSoundfont());
    auto selected = [&] {
        std::vector<std::pair<int, Preset>> out;
        for (int channel = 0; channel < 16; ++channel)
            if (auto p = presetOn(synth.get(), channel)) out.emplace_back(channel, *p);
        return out;
    };
    using Selected = std::vector<std::pair<int, Preset>>;

    MidiRenderer renderer(song, synth);
    EXPECT_EQ(selected(), Selected{}) << "made: nothing is sent before the first render";
    renderer.moveTo(0);
    EXPECT_EQ(selected(), (Selected{{3, {0, 0}}})) << "at the start";
    renderFrames(renderer, msToFrame(100));
    EXPECT_EQ(selected(), (Selected{{0, {0, 56}}, {3, {0, 0}}})) << "playing";
    renderer.moveTo(msToFrame(1200));
    EXPECT_EQ(selected(), (Selected{{0, {0, 56}}, {3, {0, 0}}, {5, {0, 19}}})) << "moved past the organ";
    renderer.moveTo(0);
    EXPECT_EQ(selected(), (Selected{{3, {0, 0}}})) << "moved back to the start";
}

// The keeper holds each preset on a channel of its own, on the synthesizer's own loaded
// soundfont, and leaves that soundfont to the synthesizer when it goes.
TEST(MidiSynthLoading, TheKeeperHoldsThePresetsOnTheSynthesizersSoundfont)
{
    MidiSynth synth(findSoundfont());
    const std::vector<Preset> presets = {{0, 56}, {128, 0}, {0, 19}};
    {
        PresetKeeper keeper(synth, presets);
        ASSERT_NE(keeper.get(), nullptr);
        EXPECT_EQ(fluid_synth_sfcount(keeper.get()), 1);
        EXPECT_EQ(fluid_synth_get_sfont(keeper.get(), 0), fluid_synth_get_sfont(synth.get(), 0));
        for (int channel = 0; channel < 16; ++channel)
            EXPECT_EQ(presetOn(keeper.get(), channel), presets[std::size_t(channel) % presets.size()]) << channel;
    }
    ASSERT_NE(fluid_synth_get_sfont_by_id(synth.get(), synth.soundfontId()), nullptr);
    synth.selectDefaultPreset(DrumChannel);
    EXPECT_EQ(presetOn(synth.get(), DrumChannel), (Preset{128, 0}));
}

TEST(MidiSynthLoading, TheSoundfontIsLoadedOncePerRunAndLentAgain)
{
    const MidiSynth* first = nullptr;
    {
        MidiSynthLease lease = leaseMidiSynth();
        first = &lease.get();
    }
    MidiSynthLease again = leaseMidiSynth();
    EXPECT_EQ(&again.get(), first);
    // A second device open at the same time gets a synthesizer of its own.
    MidiSynthLease other = leaseMidiSynth();
    EXPECT_NE(&other.get(), first);
}

// A device closed while its song's presets still load must not wait for them, nor lose its
// synthesizer: the worker gives it back once it is done.
TEST(MidiSynthLoading, ALeaseEndedWhileItsPresetsLoadGivesTheSynthesizerBackLater)
{
    std::vector<Preset> presets;
    for (int program = 0; program < 128; program += 4) presets.push_back({0, program});
    const MidiSynth* first = nullptr;
    {
        MidiSynthLease lease = leaseMidiSynth(presets);
        first = &lease.get();
    }
    QThreadPool::globalInstance()->waitForDone();
    MidiSynthLease again = leaseMidiSynth(presets);
    EXPECT_EQ(&again.get(), first);
    again.waitForPresets();
    EXPECT_TRUE(again.presetsLoaded());
}

// The open waits for the soundfont only: the piano of MuseScore_General.sf3 takes about a
// second to decode, and loads after the lease is made.
TEST(MidiSynthLoading, TheSongsPresetsLoadAfterTheLeaseIsMade)
{
    const char* sf3 = UserSoundfonts[2];
    if (!QFileInfo(sf3).isFile()) GTEST_SKIP() << sf3 << " is not installed";
    UsingSoundfont named(sf3);
    MidiSynthLease lease = leaseMidiSynth({{0, 0}});
    EXPECT_FALSE(lease.presetsLoaded());
    lease.waitForPresets();
    EXPECT_TRUE(lease.presetsLoaded());
}

TEST(MidiSynthLoading, NoUsableSoundfontIsADriverLoadError)
{
    TempDir dir;
    writeBytes(dir.path("broken.sf2"), Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'});
    const QByteArray saved = qgetenv("CDPLAYER_SOUNDFONT");
    for (const QString& path : {dir.path("missing.sf2"), dir.path("broken.sf2"), dir.root()}) {
        qputenv("CDPLAYER_SOUNDFONT", path.toUtf8());
        try {
            leaseMidiSynth();
            ADD_FAILURE() << "lent a synthesizer for " << path.toStdString();
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), err::DriverLoad) << path.toStdString();
        }
    }
    if (saved.isNull()) qunsetenv("CDPLAYER_SOUNDFONT");
    else qputenv("CDPLAYER_SOUNDFONT", saved);
}

TEST(MidiSynthLoading, FindsTheInstalledGeneralMidiSoundfont)
{
    const QByteArray saved = qgetenv("CDPLAYER_SOUNDFONT");
    qunsetenv("CDPLAYER_SOUNDFONT");
    const QString found = findSoundfont();
    qputenv("CDPLAYER_SOUNDFONT", "/somewhere/else.sf2");
    EXPECT_EQ(findSoundfont(), "/somewhere/else.sf2");
    if (saved.isNull()) qunsetenv("CDPLAYER_SOUNDFONT");
    else qputenv("CDPLAYER_SOUNDFONT", saved);
    // ./test installs timgm6mb-soundfont, whose default-GM.sf3 link comes first.
    EXPECT_EQ(found, "/usr/share/sounds/sf3/default-GM.sf3");
}
