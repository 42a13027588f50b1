// SPDX-License-Identifier: GPL-3.0-or-later
// The media control's events and the window's Stop button.

#include "window/cdplayer.h"

#include "platform/media/device/time_format.h"
#include "platform/runtime/application.h"
#include "platform/runtime/error_modes.h"
#include "platform/runtime/numbered_error.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using platform::False16;
using platform::Ignore;
using platform::IgnoreTest;

void cdplayer::mmControl1_PlayClick(Bool16& Cancel)
{
    (void)Cancel;
    // A file's read-out shows whole seconds, rounded (FILE_ShowPosition): it turns as the position
    // passes each half second, and is refreshed just then rather than on every tick in between.
    MMControl1->setUpdateStep(state.IsCD ? 0 : 1000, 500);
    if (state.IsCD) {
        txtTimeRun->setText("[0]  00:00");
        if (MMControl1->Track() <= 1) MMControl1->setTrack(1);
        ShowTrackInList(MMControl1->Track());
        state.CurrentTrack = platform::ToInt16(platform::TextValue(cboTrack->currentText()));
        CD_ShowTrackInfo();
        MMControl1->setUpdateInterval(1000);
        cboTrack->setEnabled(false);
    } else {
        MMControl1->setUpdateInterval(50);
    }
    MMControl1->setCommand("play");
}

void cdplayer::mmControl1_PauseClick(Bool16& Cancel)
{
    (void)Cancel;
    MMControl1->setUpdateInterval(0);
}

void cdplayer::mmControl1_StopClick(Bool16& Cancel)
{
    (void)Cancel;
    Ignore([&] { MMControl1->setUpdateInterval(0); });
    if (IgnoreTest([&] { return state.IsCD != 0; })) {
        Ignore([&] { lblDurationValue->setText(""); });
        Ignore([&] { ShowTrackInList(1); });
        Ignore([&] { txtTimeRun->hide(); });
        Ignore([&] { MMControl1->setCommand("pause"); });
        Ignore([&] { MMControl1->setTo(MMControl1->Start()); });
        Ignore([&] { MMControl1->setCommand("Seek"); });
        Ignore([&] { MMControl1->setCommand("close"); });
    } else {
        Ignore([&] { MMControl1->setCommand("CLOSE"); });
        Ignore([&] { MMControl1->setEnabled(true); });
        Ignore([&] { MMControl1->setCommand("STOP"); });
        platform::EndApplication();
    }
    Ignore([&] {
        Bool16 full = platform::True16;
        ResetPanel(full);
    });
    Ignore([&] { state.IsCD = False16; });
    Ignore([&] { state.IsWave = False16; });
    Ignore([&] { state.IsMidi = False16; });
}

void cdplayer::cmdStop_Click()
{
    if (state.IsCD || state.IsWave || state.IsMidi) {
        Bool16 cancel = False16;
        mmControl1_StopClick(cancel);
    }
}

void cdplayer::mmControl1_EjectClick(Bool16& Cancel)
{
    (void)Cancel;
    platform::OnErrorGoTo(
        [&] {
            MMControl1->setUpdateInterval(0);
            MMControl1->setCommand("Eject");
            MMControl1->setCommand("Close");
        },
        // A drive whose tray did not open has let the disc go all the same: told like any device failure.
        [&] { mmControl1_Failure(platform::currentErrorNumber()); });
}

void cdplayer::mmControl1_NextCompleted(std::int32_t ErrorCode)
{
    (void)ErrorCode;
    if (state.IsCD) {
        ShowTrackInList(platform::ToInt16(MMControl1->Track()));
        CD_ShowTrackInfo();
        txtTimeRun->setText("[0]  00:00");
    }
    MMControl1->setUpdateInterval(1000);
}

void cdplayer::mmControl1_PrevCompleted(std::int32_t ErrorCode)
{
    (void)ErrorCode;
    QString readout;
    if (state.IsCD) {
        ShowTrackInList(platform::ToInt16(MMControl1->Track()));
        CD_ShowTrackInfo();
        readout = "[0]  00:00";
    } else {
        MMControl1->setTo(MMControl1->Start());
        MMControl1->setCommand("Seek");
        readout = "    " + QStringLiteral("00:00");
    }
    txtTimeRun->setText(readout);
    MMControl1->setUpdateInterval(1000);
}

void cdplayer::MMControl1_StatusUpdate()
{
    if (state.IsCD) {
        const int k = MMControl1->Position() & 0xFF;
        if (state.CurrentTrack != k) {
            ShowTrackInList(k);
            state.CurrentTrack = platform::ToInt16(platform::TextValue(cboTrack->currentText()));
            CD_ShowTrackInfo();
        }
        CD_ShowPosition();
    } else {
        FILE_ShowPosition();
    }
}

void cdplayer::mmControl1_Failure(int errorNumber)
{
    // The device went away under us (or a button's own action failed): stop
    // the read-out ticking against it and say why. A device that is gone leaves
    // the panel idle and no device chosen, as after a failed open, so that a
    // device can be chosen again and Stop does nothing.
    const bool gone = !MMControl1->isOpen();
    if (gone) Ignore([&] { MMControl1->setUpdateInterval(0); });
    platform::OnErrorGoTo([&] { throw platform::NumberedError(errorNumber); }, [&] { ShowMciError(); });
    if (gone) {
        Bool16 full = platform::True16;
        ResetPanel(full);
        state.IsCD = False16;
        state.IsWave = False16;
        state.IsMidi = False16;
    }
}
