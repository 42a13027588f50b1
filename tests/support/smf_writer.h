// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds Standard MIDI Files for the tests: any format and division, tempo
// changes, running status, sysex, and the raw pieces for damaged variants.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// The events of one track chunk, each after its delta time in ticks.
class SmfTrack {
public:
    // With running status a channel message leaves out a status byte equal to the last one.
    explicit SmfTrack(bool runningStatus = false) : runningStatus_(runningStatus) {}

    SmfTrack& noteOn(std::uint32_t delta, int channel, int key, int velocity);
    // A note-off; with running status it is written as a note-on of velocity 0, as sequencers do.
    SmfTrack& noteOff(std::uint32_t delta, int channel, int key);
    SmfTrack& controlChange(std::uint32_t delta, int channel, int controller, int value);
    SmfTrack& programChange(std::uint32_t delta, int channel, int program);
    SmfTrack& pitchBend(std::uint32_t delta, int channel, int value14);
    SmfTrack& tempo(std::uint32_t delta, std::uint32_t microsPerQuarter);
    SmfTrack& meta(std::uint32_t delta, int type, const Bytes& data);
    // A complete message: F0, its data, F7.
    SmfTrack& sysex(std::uint32_t delta, const Bytes& data);
    SmfTrack& endOfTrack(std::uint32_t delta = 0);
    // Anything at all after a delta time.
    SmfTrack& raw(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    SmfTrack& channelMessage(std::uint32_t delta, int status, std::initializer_list<std::uint8_t> data);

    bool runningStatus_;
    int lastStatus_ = -1;
    Bytes bytes_;
};

Bytes varLength(std::uint32_t value);
Bytes bigEndian(std::uint32_t value, int bytes);
// A chunk: four-letter id, 32-bit length, data.
Bytes chunk(const char* id, const Bytes& data);
// The MThd chunk.
Bytes smfHeader(int format, int tracks, std::uint16_t division);
// A whole file: header and one MTrk chunk per track.
Bytes smfFile(int format, std::uint16_t division, const std::vector<SmfTrack>& tracks);
// The division field for SMPTE time: frames per second (24, 25, 29, 30) and ticks per frame.
std::uint16_t smpteDivision(int framesPerSecond, int ticksPerFrame);

Bytes concat(std::initializer_list<Bytes> parts);
void writeBytes(const QString& path, const Bytes& bytes);

}  // namespace testsupport
