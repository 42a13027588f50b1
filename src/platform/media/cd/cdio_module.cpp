// SPDX-License-Identifier: GPL-3.0-or-later
// The disc-reading module's entry point (see cdio_module.h).
#include "platform/media/cd/cdio_module.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const platform::CdioModule* cdplayer_cdio_module()
{
    static const platform::CdioModule module{&platform::openCdSource, &platform::openCdImage, &platform::openCdDrive};
    return &module;
}
