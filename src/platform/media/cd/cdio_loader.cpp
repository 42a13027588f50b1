// SPDX-License-Identifier: GPL-3.0-or-later
// The program's way to libcdio: the disc-reading module, loaded with the first disc opened.
// It sits beside the program in the build, and in the library folder once installed.
#include "platform/media/cd/cdio_module.h"
#include "platform/runtime/numbered_error.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>

namespace platform {
namespace {

Q_LOGGING_CATEGORY(cdioLoading, "cdplayer.cdio")

constexpr const char* ModuleName = "libcdplayer-cdio.so";

const CdioModule* loadModule()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& folder : {here, here + QStringLiteral("/" CDPLAYER_MODULE_DIR_FROM_PROGRAM)}) {
        QLibrary library(folder + QLatin1Char('/') + QLatin1String(ModuleName));
        if (!library.load()) {
            qCDebug(cdioLoading) << library.errorString();
            continue;
        }
        using Entry = const CdioModule* (*)();
        if (const auto entry = reinterpret_cast<Entry>(library.resolve(CDPLAYER_CDIO_MODULE_ENTRY))) return entry();
        qCDebug(cdioLoading) << library.errorString();
    }
    return nullptr;
}

// Loaded once, on the first call from any thread, and kept for the rest of the run.
const CdioModule& module()
{
    static const CdioModule* const loaded = loadModule();
    if (!loaded) throw NumberedError(err::DriverLoad, "The disc-reading module cannot be loaded.");
    return *loaded;
}

}  // namespace

std::unique_ptr<CdMedium> openCdSource(const QString& driveOrImage) { return module().openSource(driveOrImage); }

std::unique_ptr<CdMedium> openCdImage(const QString& path, CdReading reading)
{
    return module().openImage(path, reading);
}

std::unique_ptr<CdMedium> openCdDrive(const QString& device) { return module().openDrive(device); }

}  // namespace platform
