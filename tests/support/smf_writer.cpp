// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/smf_writer.h"

#include <QFile>

#include <stdexcept>

namespace testsupport {

// Every channel event goes through here. It writes the delta as a variable-length number, then the
// status byte unless running status is on and the status equals the previous one, then the data
// bytes.
SmfTrack& SmfTrack::channelMessage(std::uint32_t delta, int status, std::initializer_list<std::uint8_t> data)
{
    const Bytes d = varLength(delta);
    bytes_.insert(bytes_.end(), d.begin(), d.end());
    if (!runningStatus_ || status != lastStatus_) bytes_.push_back(static_cast<std::uint8_t>(status));
    // Updated even when the byte was written, so the next message compares against this one.
    lastStatus_ = status;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

SmfTrack& SmfTrack::noteOn(std::uint32_t delta, int channel, int key, int velocity)
{
    // The channel is ORed into the low nibble, e.g. channel 3 gives status 0x93.
    return channelMessage(delta, 0x90 | channel, {std::uint8_t(key), std::uint8_t(velocity)});
}

SmfTrack& SmfTrack::noteOff(std::uint32_t delta, int channel, int key)
{
    // A note-on with velocity 0 shares the status byte of nearby note-ons, so running status can
    // drop that byte too.
    if (runningStatus_) return noteOn(delta, channel, key, 0);
    // Without running status it is a true note-off, with release velocity 64.
    return channelMessage(delta, 0x80 | channel, {std::uint8_t(key), 64});
}

SmfTrack& SmfTrack::controlChange(std::uint32_t delta, int channel, int controller, int value)
{
    return channelMessage(delta, 0xB0 | channel, {std::uint8_t(controller), std::uint8_t(value)});
}

SmfTrack& SmfTrack::programChange(std::uint32_t delta, int channel, int program)
{
    return channelMessage(delta, 0xC0 | channel, {std::uint8_t(program)});
}

SmfTrack& SmfTrack::pitchBend(std::uint32_t delta, int channel, int value14)
{
    // The 14-bit value is written low seven bits first: the centre, 8192, becomes 0x00 0x40.
    return channelMessage(delta, 0xE0 | channel, {std::uint8_t(value14 & 0x7F), std::uint8_t((value14 >> 7) & 0x7F)});
}

SmfTrack& SmfTrack::tempo(std::uint32_t delta, std::uint32_t microsPerQuarter)
{
    // Three bytes, big-endian: 500000 gives 07 A1 20.
    return meta(delta, 0x51, bigEndian(microsPerQuarter, 3));
}

SmfTrack& SmfTrack::meta(std::uint32_t delta, int type, const Bytes& data)
{
    // FF, the type, the data length as a variable-length number, then the data.
    Bytes event = concat({varLength(delta), {0xFF, std::uint8_t(type)}, varLength(std::uint32_t(data.size())), data});
    bytes_.insert(bytes_.end(), event.begin(), event.end());
    return *this;
}

SmfTrack& SmfTrack::sysex(std::uint32_t delta, const Bytes& data)
{
    // The length counts the closing F7 as well as the data.
    Bytes event = concat({varLength(delta), {0xF0}, varLength(std::uint32_t(data.size() + 1)), data, {0xF7}});
    bytes_.insert(bytes_.end(), event.begin(), event.end());
    return *this;
}

// FF 2F 00 after the delta.
SmfTrack& SmfTrack::endOfTrack(std::uint32_t delta) { return meta(delta, 0x2F, {}); }

// Writes only the delta and the given bytes, and leaves lastStatus_ as it was.
SmfTrack& SmfTrack::raw(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
{
    const Bytes d = varLength(delta);
    bytes_.insert(bytes_.end(), d.begin(), d.end());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Seven bits per byte, most significant first, with the top bit set on every byte but the last:
// 200 becomes 0x81 0x48, and 0 becomes 0x00. The limit 0x0FFFFFFF is the most that four such bytes
// hold.
Bytes varLength(std::uint32_t value)
{
    if (value > 0x0FFFFFFF) throw std::invalid_argument("delta time too large for a MIDI file");
    Bytes out{std::uint8_t(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), std::uint8_t(0x80 | (value & 0x7F)));
    return out;
}

Bytes bigEndian(std::uint32_t value, int bytes)
{
    Bytes out;
    // Only the low `bytes` bytes are written, most significant first.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
    return out;
}

Bytes chunk(const char* id, const Bytes& data)
{
    // Exactly four characters of id are copied, with no terminator.
    return concat({Bytes(id, id + 4), bigEndian(std::uint32_t(data.size()), 4), data});
}

Bytes smfHeader(int format, int tracks, std::uint16_t division)
{
    // The body is three 2-byte fields, so the header chunk is 14 bytes.
    return chunk("MThd", concat({bigEndian(format, 2), bigEndian(tracks, 2), bigEndian(division, 2)}));
}

Bytes smfFile(int format, std::uint16_t division, const std::vector<SmfTrack>& tracks)
{
    Bytes out = smfHeader(format, int(tracks.size()), division);
    for (const SmfTrack& t : tracks) {
        const Bytes c = chunk("MTrk", t.bytes());
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

std::uint16_t smpteDivision(int framesPerSecond, int ticksPerFrame)
{
    // The high byte holds the negated frame rate in two's complement, the low byte the ticks: 25
    // frames of 40 ticks gives 0xE728.
    return std::uint16_t((std::uint8_t(-framesPerSecond) << 8) | std::uint8_t(ticksPerFrame));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void writeBytes(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    // Any existing file is truncated; a failed open or a short write throws.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace testsupport
