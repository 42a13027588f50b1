// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/outside_open.h"

#include "platform/media/cd/cd_medium.h"
#include "platform/runtime/error_modes.h"
#include "platform/runtime/numbered_error.h"
#include "platform/widgets/common_dialog.h"
#include "platform/widgets/message_box.h"
#include "window/cdplayer.h"

#include <QPointer>
#include <QPushButton>

namespace desktop {

namespace {

using Device = OpenRequest::Device;
using Button = platform::MediaControl::Button;

void showInvalidFilename(cdplayer& window)
{
    // InvalidFilename is raised as a numbered error in the first callable, with the window's
    // ShowMciError given as the second, all wrapped in ReportUntrapped.
    platform::ReportUntrapped([&] {
        platform::OnErrorGoTo([] { throw platform::NumberedError(platform::err::InvalidFilename); },
                              [&] { window.ShowMciError(); });
    });
}

// A null result, from Device::None, is what openFromOutside treats as an invalid file name.
QPushButton* deviceButton(cdplayer& window, Device device)
{
    switch (device) {
    case Device::Wave: return window.cmdDeviceWave;
    case Device::Midi: return window.cmdDeviceMidi;
    case Device::Cd: return window.cmdDeviceCDPlayer;
    case Device::None: break;
    }
    return nullptr;
}

}  // namespace

bool panelIdle(const cdplayer& window)
{
    // Idle is read from the panel itself: all three device buttons must be enabled.
    return window.cmdDeviceCDPlayer->isEnabled() && window.cmdDeviceWave->isEnabled() &&
           window.cmdDeviceMidi->isEnabled();
}

bool openFromOutside(cdplayer& window, const OpenRequest& request)
{
    // This is the only false return; every other path returns true, even when nothing ends up
    // playing.
    if (!panelIdle(window)) return false;
    QPushButton* button = deviceButton(window, request.device);
    if (!button) {
        showInvalidFilename(window);
        return true;
    }
    // The CD source is set globally and kept; for WAV and MIDI the path becomes the answer that
    // the next open dialog gives without asking.
    if (request.device == Device::Cd)
        platform::setCdSource(request.path);  // this disc for the rest of the run
    else
        platform::CommonDialog::answerNextOpen(request.path);
    // The window may be gone after the click, so it is checked before MMControl1 is touched.
    QPointer<cdplayer> alive(&window);
    button->click();  // runs the button's handler to its end, message boxes included
    // Cleared after the click, so an unused answer cannot fill a dialog the user opens later.
    platform::CommonDialog::forgetNextAnswer();
    if (!alive) return true;
    QPushButton* play = window.MMControl1->button(Button::Play);
    // Play is pressed only when the open succeeded and Play is enabled, so a cancelled or failed
    // open stops here.
    if (window.MMControl1->isOpen() && play->isEnabled()) play->click();
    return true;
}

}  // namespace desktop
