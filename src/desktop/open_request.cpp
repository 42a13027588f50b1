// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/open_request.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>

namespace desktop {

namespace {

using Device = OpenRequest::Device;

bool isDiscImage(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return suffix == "cue" || suffix == "toc" || suffix == "nrg";
}

bool isBlockDevice(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode);
}

// The device comes from what the file holds, not from its name.
Device deviceByContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Device::None;
    const QByteArray head = file.read(12);
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") return Device::Wave;
    if (head.startsWith("MThd")) return Device::Midi;
    return Device::None;
}

OpenRequest forPath(const QString& path)
{
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    if (isBlockDevice(absolute)) return {Device::Cd, absolute};
    if (!file.isFile()) return {Device::None, absolute};
    if (isDiscImage(file)) return {Device::Cd, absolute};
    return {deviceByContent(absolute), absolute};
}

// cdda://sr0 is what desktops pass for the disc in /dev/sr0; cdda:///dev/sr0 names the node itself.
OpenRequest forCdda(const QUrl& url)
{
    if (!url.host().isEmpty()) return {Device::Cd, "/dev/" + url.host()};
    const QString path = url.path();
    return {Device::Cd, path == "/" ? QString() : path};
}

}  // namespace

OpenRequest openRequestFor(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == "file") return forPath(url.toLocalFile());
    if (scheme == "cdda") return forCdda(url);
    return {Device::None, url.toString()};
}

OpenRequest openRequestFor(const QString& argument)
{
    // A URI has a scheme; anything else is a file name, taken as it is.
    const QUrl url(argument, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "file" || scheme == "cdda" || argument.contains("://"))) return openRequestFor(url);
    return forPath(argument);
}

}  // namespace desktop
