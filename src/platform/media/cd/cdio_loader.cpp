// SPDX-License-Identifier: GPL-3.0-or-later
// The program's way to libcdio: the disc-reading module, loaded with the first disc opened.
// It sits beside the program in the build, and in the library folder once installed.
#include "platform/media/cd/cdio_module.h"
#include "platform/runtime/library_symbols.h"
#include "platform/runtime/numbered_error.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {
namespace {

std::optional<CdioModule> loadModule()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& folder : {here, here + QStringLiteral("/" CDPLAYER_MODULE_DIR_FROM_PROGRAM)}) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/libcdplayer-cdio.so"));
        auto module = openFunctionTable<CdioModule>(path.constData(), [](void* library, CdioModule& table) {
            const CdioModule* (*entry)() = nullptr;
            if (!resolve(library, CDPLAYER_CDIO_MODULE_ENTRY, entry)) return false;
            table = *entry();
            return true;
        });
        if (module) return module;
        const char* why = dlerror();
        qCDebug(errorDetails) << path << (why ? why : "has no " CDPLAYER_CDIO_MODULE_ENTRY);
    }
    return std::nullopt;
}

// Loaded once, on the first call from any thread, and kept for the rest of the run.
const CdioModule& module()
{
    static const std::optional<CdioModule> loaded = loadModule();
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
