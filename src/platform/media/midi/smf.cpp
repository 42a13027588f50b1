// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/smf.h"

#include "platform/runtime/numbered_error.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace platform::smf {

namespace {

// Bounds that no real song comes near; beyond them a file is taken as damaged.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
constexpr std::int64_t MaxLengthNs = 24LL * 3600 * 1'000'000'000;
constexpr std::uint32_t DefaultTempo = 500'000;  // 120 beats per minute

[[noreturn]] void malformed() { throw NumberedError(err::InvalidFilename); }

// Reads big-endian numbers and variable-length quantities from a byte range,
// refusing to step past its end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::uint8_t byte()
    {
        if (atEnd()) malformed();
        return bytes_[pos_++];
    }

    std::uint32_t bigEndian(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | byte();
        return value;
    }

    // At most four bytes, seven bits each.
    std::uint32_t varLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        malformed();
    }

    std::span<const std::uint8_t> take(std::size_t count)
    {
        if (count > remaining()) malformed();
        const auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    bool startsWith(const char (&id)[5]) const
    {
        return remaining() >= 4 && std::memcmp(bytes_.data() + pos_, id, 4) == 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

int dataBytesOf(std::uint8_t status)
{
    const int command = status & 0xF0;
    return (command == 0xC0 || command == 0xD0) ? 1 : 2;
}

std::uint8_t dataByte(std::uint8_t b)
{
    if (b & 0x80) malformed();
    return b;
}

// Reads one track chunk's events, ticks counted from the track's start.
class TrackReader {
public:
    TrackReader(std::span<const std::uint8_t> data, std::uint16_t track, Song& song)
        : in_(data), track_(track), song_(song)
    {
    }

    void readAll(std::vector<Event>& out)
    {
        while (!in_.atEnd() && !ended_) {
            tick_ += in_.varLength();
            readEvent(out);
        }
        // A track that stops without its end marker still ends after its last event.
        if (!ended_) out.push_back(base(EventKind::EndOfTrack));
    }

private:
    Event base(EventKind kind) const
    {
        Event e;
        e.tick = tick_;
        e.kind = kind;
        e.track = track_;
        return e;
    }

    void readEvent(std::vector<Event>& out)
    {
        const std::uint8_t first = in_.byte();
        if (first < 0x80) {
            if (!running_) malformed();  // running status with nothing to run on
            readChannel(running_, first, out);
        } else if (first < 0xF0) {
            running_ = first;
            readChannel(first, dataByte(in_.byte()), out);
        } else if (first == 0xFF) {
            readMeta(out);
        } else if (first == 0xF0) {
            readSysEx(out, true);
        } else if (first == 0xF7) {
            readSysEx(out, false);
        } else {
            malformed();  // system common and real-time bytes have no place in a file
        }
    }

    void readChannel(std::uint8_t status, std::uint8_t data1, std::vector<Event>& out)
    {
        Event e = base(EventKind::Channel);
        e.status = status;
        e.data1 = data1;
        if (dataBytesOf(status) == 2) e.data2 = dataByte(in_.byte());
        out.push_back(e);
    }

    void readMeta(std::vector<Event>& out)
    {
        const std::uint8_t type = in_.byte();
        const auto data = in_.take(in_.varLength());
        if (type == 0x51) {
            if (data.size() != 3) malformed();
            Event e = base(EventKind::Tempo);
            e.tempo = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
            if (e.tempo == 0) malformed();
            out.push_back(e);
        } else if (type == 0x2F) {
            out.push_back(base(EventKind::EndOfTrack));
            ended_ = true;
        }
    }

    // F0 starts a message; F7 continues one that was split into packets, or
    // else carries raw bytes, which a synthesizer has no use for.
    void readSysEx(std::vector<Event>& out, bool starts)
    {
        const auto data = in_.take(in_.varLength());
        if (starts) {
            pending_.assign(data.begin(), data.end());
            inSysEx_ = true;
        } else if (inSysEx_) {
            pending_.insert(pending_.end(), data.begin(), data.end());
        } else {
            return;
        }
        if (pending_.empty() || pending_.back() != 0xF7) return;

        pending_.pop_back();
        Event e = base(EventKind::SysEx);
        e.sysexOffset = static_cast<std::uint32_t>(song_.sysexBytes.size());
        e.sysexSize = static_cast<std::uint32_t>(pending_.size());
        song_.sysexBytes.insert(song_.sysexBytes.end(), pending_.begin(), pending_.end());
        out.push_back(e);
        pending_.clear();
        inSysEx_ = false;
    }

    ByteReader in_;
    std::uint16_t track_;
    Song& song_;
    std::int64_t tick_ = 0;
    std::uint8_t running_ = 0;
    bool ended_ = false;
    bool inSysEx_ = false;
    std::vector<std::uint8_t> pending_;
};

struct Header {
    int format = 0;
    int tracks = 0;
    std::uint16_t division = 0;
};

Header readHeader(ByteReader& in)
{
    if (!in.startsWith("MThd")) malformed();
    in.take(4);
    const std::uint32_t length = in.bigEndian(4);
    if (length < 6) malformed();
    ByteReader fields(in.take(length));  // a longer header keeps its extra bytes to itself
    Header h;
    h.format = static_cast<int>(fields.bigEndian(2));
    h.tracks = static_cast<int>(fields.bigEndian(2));
    h.division = static_cast<std::uint16_t>(fields.bigEndian(2));
    if (h.format > 2) malformed();
    // Every track needs at least its 8-byte chunk header.
    if (h.tracks == 0 || static_cast<std::size_t>(h.tracks) * 8 > in.remaining()) malformed();
    return h;
}

// Turns ticks into time: in quarter notes under the tempo map, or in SMPTE frames.
class Clock {
public:
    explicit Clock(std::uint16_t division)
    {
        if (division & 0x8000) {
            const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
            const int ticksPerFrame = division & 0xFF;
            if (ticksPerFrame == 0) malformed();
            // 29 stands for 30 drop-frame, 29.97 frames a second.
            switch (framesPerSecond) {
            case 24:
            case 25:
            case 30:
                ticksPerSecondNum_ = framesPerSecond * ticksPerFrame;
                ticksPerSecondDen_ = 1;
                break;
            case 29:
                ticksPerSecondNum_ = 30000LL * ticksPerFrame;
                ticksPerSecondDen_ = 1001;
                break;
            default: malformed();
            }
        } else {
            ticksPerQuarter_ = division;
            if (ticksPerQuarter_ == 0) malformed();
        }
    }

    // Ticks must come in order; a tempo change applies from its own tick on.
    std::int64_t timeNsAt(std::int64_t tick)
    {
        if (ticksPerQuarter_ == 0)
            return roundedDiv(__int128{tick} * ticksPerSecondDen_ * 1'000'000'000, ticksPerSecondNum_);
        microsTimesTpq_ += __int128{tick - lastTick_} * tempo_;
        lastTick_ = tick;
        return roundedDiv(microsTimesTpq_ * 1000, ticksPerQuarter_);
    }

    void setTempo(std::uint32_t microsPerQuarter) { tempo_ = microsPerQuarter; }

private:
    static std::int64_t roundedDiv(__int128 num, std::int64_t den)
    {
        const __int128 q = (num + den / 2) / den;
        if (q > MaxLengthNs) malformed();
        return static_cast<std::int64_t>(q);
    }

    std::int64_t ticksPerQuarter_ = 0;
    std::int64_t ticksPerSecondNum_ = 0;
    std::int64_t ticksPerSecondDen_ = 1;
    std::uint32_t tempo_ = DefaultTempo;
    std::int64_t lastTick_ = 0;
    __int128 microsTimesTpq_ = 0;
};

void timeEvents(Song& song, Clock& clock)
{
    std::stable_sort(song.events.begin(), song.events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    for (Event& e : song.events) {
        e.timeNs = clock.timeNsAt(e.tick);
        if (e.kind == EventKind::Tempo) clock.setTempo(e.tempo);
    }
    song.lengthNs = song.events.empty() ? 0 : song.events.back().timeNs;
}

}  // namespace

std::int64_t Song::lengthMs() const { return (lengthNs + 500'000) / 1'000'000; }

Song parseSmf(std::span<const std::uint8_t> bytes)
{
    ByteReader in(bytes);
    const Header header = readHeader(in);

    Song song;
    song.format = header.format;
    song.division = header.division;
    Clock clock(header.division);  // refuses a bad division before any track is read

    const int wanted = header.format == 2 ? 1 : header.tracks;
    while (song.trackCount < wanted) {
        if (in.remaining() < 8) malformed();  // fewer tracks than the header says
        const bool isTrack = in.startsWith("MTrk");
        in.take(4);
        const auto data = in.take(in.bigEndian(4));
        if (!isTrack) continue;  // chunks of unknown kinds are skipped
        TrackReader(data, static_cast<std::uint16_t>(song.trackCount), song).readAll(song.events);
        ++song.trackCount;
    }
    timeEvents(song, clock);
    return song;
}

Song readSmfFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) throw NumberedError(err::InvalidFilename);
    const QByteArray data = file.readAll();
    if (data.size() != file.size()) throw NumberedError(err::InvalidFilename);
    return parseSmf({reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
}

std::int64_t frameAt(std::int64_t timeNs, int rate)
{
    return static_cast<std::int64_t>((__int128{timeNs} * rate + 500'000'000) / 1'000'000'000);
}

}  // namespace platform::smf
