// SPDX-License-Identifier: GPL-3.0-or-later
// Discs read through libcdio and cdio-paranoia: images and drives.
#include "platform/media/cd/cd_medium.h"

#include "platform/runtime/numbered_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform {

namespace {

constexpr int SectorBytes = CdFramesPerSector * 4;
constexpr int ReadAttempts = 3;
// A drive that returns nothing for this long has lost its disc, whatever it says.
constexpr int UnreadableSectorsBeforeGone = 10 * 75;

void silenceLibcdio()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char*) {}); });
}

struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

// CD-DA sectors hold little-endian samples; paranoia already hands them over in host order.
void littleEndianToHost(std::int16_t* values, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(values[i]);
            values[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 8 | v << 8));
        }
    }
}

std::optional<CdToc> readToc(CdIo_t* cdio)
{
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return std::nullopt;
    CdToc toc;
    toc.leadoutSector = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (toc.leadoutSector == CDIO_INVALID_LSN) return std::nullopt;
    for (int t = first; t < first + count; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, static_cast<track_t>(t));
        const lsn_t last = cdio_get_track_last_lsn(cdio, static_cast<track_t>(t));
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN) return std::nullopt;
        toc.tracks.push_back(
            {start, last + 1 - start, cdio_get_track_format(cdio, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO});
    }
    return toc;
}

// libcdio hands CD-Text over as UTF-8, having read the disc's (or the cue sheet's) bytes as
// Latin-1. A cue sheet written today holds UTF-8: when the Latin-1 bytes make valid UTF-8
// with more than ASCII in it, that was the text.
QString cdTextString(const char* text)
{
    if (!text) return {};
    const QString asRead = QString::fromUtf8(text);
    const bool latin1 = std::all_of(asRead.begin(), asRead.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    const bool ascii = std::all_of(asRead.begin(), asRead.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!latin1 || ascii) return asRead.trimmed();
    const QByteArray bytes = asRead.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    return (utf8.hasError() ? asRead : decoded).trimmed();
}

CdText readCdText(CdIo_t* cdio, const CdToc& toc)
{
    CdText text;
    cdtext_t* cdtext = cdio_get_cdtext(cdio);
    if (!cdtext) return text;
    auto entry = [&](int track) {
        return CdTextEntry{cdTextString(cdtext_get_const(cdtext, CDTEXT_FIELD_TITLE, static_cast<track_t>(track))),
                           cdTextString(cdtext_get_const(cdtext, CDTEXT_FIELD_PERFORMER, static_cast<track_t>(track)))};
    };
    text.disc = entry(0);
    const track_t first = cdio_get_first_track_num(cdio);
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) text.tracks.push_back(entry(first + static_cast<int>(i)));
    return text;
}

bool everyTrackHasSectors(const CdToc& toc)
{
    return std::all_of(toc.tracks.begin(), toc.tracks.end(), [&](const CdTrack& t) {
        return t.sectors > 0 && t.startSector >= 0 && t.startSector + t.sectors <= toc.leadoutSector;
    });
}

[[noreturn]] void badImage(const char* why) { throw NumberedError(err::InvalidFilename, why); }

// libcdio reads the .bin named like the cue and ignores the cue's FILE line. Take
// only images where the two agree, so that what plays is what the cue describes.
// libcdio 2.1 also crashes on a sheet whose first track has a high number (TRACK 81):
// take only tracks numbered 1, 2, 3 and so on, as discs number them.
void checkCueFiles(const QFileInfo& cue)
{
    QFile file(cue.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) badImage("The cue sheet cannot be read.");
    static const QRegularExpression fileLine(R"re(^\s*FILE\s+(?:"([^"]*)"|(\S+)))re",
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trackLine(R"re(^\s*TRACK(?:\s+(\S*))?)re",
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    int tracks = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const QRegularExpressionMatch m = fileLine.match(line);
        if (m.hasMatch()) names << (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2));
        const QRegularExpressionMatch track = trackLine.match(line);
        if (track.hasMatch() && (track.captured(1).toInt() != tracks + 1 || tracks == CDIO_CD_MAX_TRACKS))
            badImage("The cue sheet's tracks must be numbered from 1 on.");
        if (track.hasMatch()) ++tracks;
    }
    if (names.size() != 1) badImage("The cue sheet must name exactly one data file.");
    const QFileInfo named(cue.dir(), names.front());
    if (!named.exists()) badImage("The cue sheet's data file is missing.");
    if (!named.isFile()) badImage("The cue sheet's data file is not a file.");
    const QFileInfo expected(cue.dir(), cue.completeBaseName() + ".bin");
    if (named.canonicalFilePath() != expected.canonicalFilePath())
        badImage("The cue sheet's data file must be named like the cue sheet, with .bin.");
}

// Paranoia reports through a plain callback; the reader thread counts its complaints here.
thread_local int paranoiaTroubles = 0;

void noteParanoia(long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_SKIP) ++paranoiaTroubles;
}

// Reads audio sectors from one libcdio handle: plainly, or through cdio-paranoia,
// which checks overlapping reads against each other and retries what disagrees.
class SectorReader {
public:
    SectorReader(CdIo_t* cdio, CdReading reading) : cdio_(cdio)
    {
        if (reading == CdReading::Plain) return;
        drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
        if (drive_ && cdio_cddap_open(drive_) == 0) {
            paranoia_ = cdio_paranoia_init(drive_);
            cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        }
        // Without paranoia (a drive it does not know) plain reads still play the disc.
    }
    ~SectorReader() { release(); }
    SectorReader(const SectorReader&) = delete;
    SectorReader& operator=(const SectorReader&) = delete;

    // Reads sectors into host-order samples; a sector that stays unreadable after
    // retries comes back silent. Returns how many sectors fell silent, or nothing
    // when `stop` cut the reading short.
    std::optional<int> read(std::int32_t firstSector, int sectors, std::int16_t* out, const std::atomic<bool>& stop)
    {
        if (!paranoia_ &&
            cdio_read_audio_sectors(cdio_, out, firstSector, static_cast<unsigned>(sectors)) == DRIVER_OP_SUCCESS) {
            littleEndianToHost(out, static_cast<std::size_t>(sectors) * CdValuesPerSector);
            return 0;
        }
        // Go sector by sector so that only the bad ones fall silent.
        int silent = 0;
        for (int i = 0; i < sectors; ++i) {
            if (stop.load(std::memory_order_relaxed)) return std::nullopt;
            std::int16_t* sector = out + static_cast<std::ptrdiff_t>(i) * CdValuesPerSector;
            if (!readOne(firstSector + i, sector)) {
                std::memset(sector, 0, SectorBytes);
                ++silent;
            }
        }
        return silent;
    }

    // Paranoia holds on to the handle: let go before the handle goes.
    void release()
    {
        if (paranoia_) cdio_paranoia_free(paranoia_);
        paranoia_ = nullptr;
        if (drive_) cdio_cddap_close_no_free_cdio(drive_);
        drive_ = nullptr;
    }

private:
    bool readOne(std::int32_t sector, std::int16_t* out)
    {
        if (!paranoia_) {
            for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
                if (cdio_read_audio_sectors(cdio_, out, sector, 1) == DRIVER_OP_SUCCESS) {
                    littleEndianToHost(out, CdValuesPerSector);
                    return true;
                }
            }
            return false;
        }
        if (sector != nextSector_) cdio_paranoia_seek(paranoia_, sector, SEEK_SET);
        nextSector_ = sector + 1;
        paranoiaTroubles = 0;
        const std::int16_t* samples = cdio_paranoia_read_limited(paranoia_, noteParanoia, ReadAttempts);
        if (!samples) {
            nextSector_ = -1;
            return false;
        }
        std::memcpy(out, samples, SectorBytes);
        return paranoiaTroubles == 0;
    }

    CdIo_t* cdio_;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    std::int32_t nextSector_ = -1;
};

class CdImage final : public CdMedium {
public:
    CdImage(CdioHandle cdio, CdToc toc, CdReading reading, QByteArray dataPath, const struct stat& identity)
        : cdio_(std::move(cdio)), toc_(std::move(toc)), text_(readCdText(cdio_.get(), toc_)),
          sectors_(cdio_.get(), reading), dataPath_(std::move(dataPath)), identity_(identity)
    {
    }

    const CdToc& toc() const override { return toc_; }
    const CdText& text() const override { return text_; }

    CdReadResult readAudio(std::int32_t firstSector, int sectors, std::int16_t* out,
                           const std::atomic<bool>& stop) override
    {
        if (!stillThere(firstSector + sectors)) return CdReadResult::Gone;
        const std::optional<int> silent = sectors_.read(firstSector, sectors, out, stop);
        if (!silent) return CdReadResult::Stopped;
        if (*silent > 0 && !stillThere(firstSector + sectors)) return CdReadResult::Gone;
        return *silent > 0 ? CdReadResult::Skipped : CdReadResult::Ok;
    }

    // An image has no tray; ejecting an image handle would corrupt it.
    void openTray() override {}

private:
    // The image is gone when its data file was removed, replaced or cut short.
    bool stillThere(std::int32_t sectorsNeeded) const
    {
        struct stat now {};
        return ::stat(dataPath_.constData(), &now) == 0 && now.st_dev == identity_.st_dev &&
               now.st_ino == identity_.st_ino && now.st_size >= static_cast<off_t>(sectorsNeeded) * SectorBytes;
    }

    CdioHandle cdio_;
    CdToc toc_;
    CdText text_;
    SectorReader sectors_;
    QByteArray dataPath_;
    struct stat identity_;
};

class CdDrive final : public CdMedium {
public:
    CdDrive(CdioHandle cdio, CdToc toc, QByteArray device)
        : cdio_(std::move(cdio)), toc_(std::move(toc)), text_(readCdText(cdio_.get(), toc_)),
          sectors_(cdio_.get(), CdReading::Paranoia), device_(std::move(device))
    {
    }

    const CdToc& toc() const override { return toc_; }
    const CdText& text() const override { return text_; }

    CdReadResult readAudio(std::int32_t firstSector, int sectors, std::int16_t* out,
                           const std::atomic<bool>& stop) override
    {
        if (!cdio_ || cdio_get_media_changed(cdio_.get()) == 1) return CdReadResult::Gone;
        const std::optional<int> silent = sectors_.read(firstSector, sectors, out, stop);
        if (!silent) return CdReadResult::Stopped;
        if (*silent == 0) {
            unreadableRun_ = 0;
            return CdReadResult::Ok;
        }
        unreadableRun_ = *silent == sectors ? unreadableRun_ + *silent : 0;
        if (unreadableRun_ >= UnreadableSectorsBeforeGone || cdio_get_media_changed(cdio_.get()) == 1)
            return CdReadResult::Gone;
        return CdReadResult::Skipped;
    }

    void openTray() override
    {
        // Let go of the disc first: ejecting through our own handle would free it under paranoia.
        sectors_.release();
        cdio_.reset();
        if (cdio_eject_media_drive(device_.constData()) != DRIVER_OP_SUCCESS)
            throw NumberedError(err::NotAvailable, "The drive's tray did not open.");
    }

private:
    CdioHandle cdio_;
    CdToc toc_;
    CdText text_;
    SectorReader sectors_;
    QByteArray device_;
    int unreadableRun_ = 0;
};

std::optional<driver_id_t> imageDriverFor(const QString& suffix)
{
    const QString s = suffix.toLower();
    if (s == "cue" || s == "bin") return DRIVER_BINCUE;
    if (s == "toc") return DRIVER_CDRDAO;
    if (s == "nrg") return DRIVER_NRG;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<CdMedium> openCdImage(const QString& path, CdReading reading)
{
    silenceLibcdio();
    const QFileInfo image(path);
    if (!image.exists()) badImage("The disc image is missing.");
    if (!image.isFile()) badImage("The disc image is not a file.");
    const std::optional<driver_id_t> driver = imageDriverFor(image.suffix());
    if (!driver) badImage("This is not a disc image (.cue, .bin, .toc or .nrg).");
    if (image.suffix().toLower() == "cue") checkCueFiles(image);

    CdioHandle cdio(cdio_open(QFile::encodeName(image.absoluteFilePath()).constData(), *driver));
    if (!cdio) badImage("The disc image cannot be opened.");
    const std::optional<CdToc> toc = readToc(cdio.get());
    if (!toc || !everyTrackHasSectors(*toc)) badImage("The disc image is shorter than its table of contents.");

    // Watch the file the sectors come from, so that a removed image ends playback.
    QByteArray dataPath = QFile::encodeName(image.absoluteFilePath());
    if (const char* source = cdio_get_arg(cdio.get(), "source")) {
        const QFileInfo data(image.dir(), QFile::decodeName(source));
        if (data.exists()) dataPath = QFile::encodeName(data.absoluteFilePath());
    }
    struct stat identity {};
    if (::stat(dataPath.constData(), &identity) != 0 || !S_ISREG(identity.st_mode))
        badImage("The disc image's data file is not a file.");
    if (*driver == DRIVER_BINCUE && identity.st_size % SectorBytes != 0)
        badImage("The disc image's data file is cut short.");
    return std::make_unique<CdImage>(std::move(cdio), *toc, reading, std::move(dataPath), identity);
}

std::unique_ptr<CdMedium> openCdDrive(const QString& device)
{
    silenceLibcdio();
    QByteArray name = QFile::encodeName(device);
    CdioHandle cdio(cdio_open(name.constData(), DRIVER_DEVICE));
    if (!cdio) throw NumberedError(err::DriverLoad, "The CD drive cannot be opened.");
    // A drive that answers but has no table of contents holds no disc: the drive
    // itself is fine, so this is "not open" rather than a driver that failed to load.
    const std::optional<CdToc> toc = readToc(cdio.get());
    if (!toc || !everyTrackHasSectors(*toc)) throw NumberedError(err::DeviceNotOpen, "There is no disc in the drive.");
    return std::make_unique<CdDrive>(std::move(cdio), *toc, std::move(name));
}

std::unique_ptr<CdMedium> openCdSource(const QString& setting)
{
    silenceLibcdio();
    if (setting.isEmpty()) {
        std::unique_ptr<char, decltype(&cdio_free)> drive(cdio_get_default_device(nullptr), cdio_free);
        if (!drive) throw NumberedError(err::DriverLoad, "There is no CD drive.");
        return openCdDrive(QFile::decodeName(drive.get()));
    }
    const QFileInfo named(setting);
    if (imageDriverFor(named.suffix())) return openCdImage(setting);
    // Drives are device nodes; an ordinary file or folder here is neither drive nor image.
    if (named.isFile() || named.isDir()) badImage("This is not a disc image (.cue, .bin, .toc or .nrg).");
    return openCdDrive(setting);
}

}  // namespace platform
