// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuzzers' inputs go through the same file-opening code the player uses: each
// input is written to a file in a folder of its own, kept for the whole run.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline const QTemporaryDir& workDir()
{
    static const QTemporaryDir dir(QDir::tempPath() + "/cdplayer-fuzz.XXXXXX");
    if (!dir.isValid()) std::abort();
    return dir;
}

inline QString writeInput(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = workDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    return path;
}

}  // namespace fuzz
