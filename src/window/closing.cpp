// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving the program, and the About box.

#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"
#include "platform/widgets/message_box.h"

#include <QCoreApplication>

using platform::Ignore;

// Pauses the device, sets the update interval to 0, seeks back to Start() and closes, in that
// order. The Seek command uses the target that setTo sets one step earlier.
void cdplayer::DeviceShutdown()
{
    Ignore([&] { MMControl1->setCommand("pause"); });
    Ignore([&] { MMControl1->setUpdateInterval(0); });
    Ignore([&] { MMControl1->setTo(MMControl1->Start()); });
    Ignore([&] { MMControl1->setCommand("Seek"); });
    Ignore([&] { MMControl1->setCommand("close"); });
}

void cdplayer::Form_QueryUnload(Bool16& Cancel, int UnloadMode)
{
    (void)Cancel;
    (void)UnloadMode;
    DeviceShutdown();
}

void cdplayer::cmdExit_Click()
{
    DeviceShutdown();
    // The window is closed before the event loop is told to exit with code 0. Each call runs in
    // its own Ignore wrapper.
    Ignore([&] { close(); });
    Ignore([&] { QCoreApplication::exit(0); });
}

// Only calls close(). This handler does not call DeviceShutdown or QCoreApplication::exit.
void cdplayer::exit_Click() { close(); }

QString cdplayer::AboutText()
{
    // QChar(13), a carriage return, separates the four lines of the About text.
    return QStringLiteral("Copyright (C) 2026 The Mavo Cd Player developers") + QChar(13) +
           QStringLiteral("Contact: mavo-cdplayer@example.org") + QChar(13) +
           QStringLiteral("This program is freeware") + QChar(13) + QStringLiteral("Made in Portugal :-)");
}

void cdplayer::About_Click() { platform::MsgBox(AboutText()); }
