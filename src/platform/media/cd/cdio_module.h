// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the disc-reading module (libcdplayer-cdio.so, built from cdio_medium.cpp) hands the
// program: its three ways to open a disc. The module and the program are built together,
// so the table needs no version of its own.

#include "platform/media/cd/cd_medium.h"

namespace platform {

struct CdioModule {
    std::unique_ptr<CdMedium> (*openSource)(const QString& driveOrImage);
    std::unique_ptr<CdMedium> (*openImage)(const QString& path, CdReading reading);
    std::unique_ptr<CdMedium> (*openDrive)(const QString& device);
};

}  // namespace platform

// The module's one exported symbol.
#define CDPLAYER_CDIO_MODULE_ENTRY "cdplayer_cdio_module"
