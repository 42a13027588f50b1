// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the arrangement of the panel.

#include "window/cdplayer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using platform::False16;
using platform::True16;

// Clears the device flags, lays out the idle panel, sets the volume bar's maximum and the starting
// CD volume, moves the window to the top-left corner, and then writes that volume through the
// mixer.
void cdplayer::Form_Load()
{
    MMControl1->setNotify(false);
    MMControl1->setWait(false);
    state.IsCD = False16;
    state.IsWave = False16;
    state.IsMidi = False16;
    // ResetPanel takes a Bool16 reference, so the flag needs a named variable and cannot be passed
    // as a literal.
    Bool16 full = True16;
    ResetPanel(full);
    prgVolume->setMax(2000.0f);
    state.CdVolume = 50000;
    state.OpenDialog = &CommonDialog1;
    move(0, 0);
    // Sends CdVolume, just set to 50000, using the mixer handle and control that state already
    // holds.
    MIXER_SetVolume(state.hMixer, state.VolumeControl, state.CdVolume);
}

// Every call closes the media control, hides the load button and the time box, and empties and
// disables the track list. Only then does the mode-specific part run.
void cdplayer::ResetPanel(Bool16& full)
{
    MMControl1->setCommand("Close");
    cmdcdLoad->hide();
    cboTrack->clear();
    cboTrack->setEnabled(false);
    txtTimeRun->hide();
    if (full) {
        MMControl1->show();
        cmdDeviceCDPlayer->setEnabled(true);
        cmdDeviceWave->setEnabled(true);
        cmdDeviceMidi->setEnabled(true);
        lblDevice->setText("");
        // cboTrack is hidden here as well as disabled above, so the idle panel shows neither the
        // list nor the volume controls.
        for (QWidget* w :
             std::initializer_list<QWidget*>{prgVolume, cmdVolInc, cmdVolDec, cboTrack, lblTotalTrack, lblDuration,
                                             lblDurationValue, lbltimerun, lbltrackno, lblvolume})
            w->hide();
    }
    // Written as a second if, not as an else. Nothing changes full in between, so exactly one of
    // the two branches runs.
    if (!full) {
        cmdDeviceCDPlayer->setEnabled(false);
        cmdDeviceWave->setEnabled(false);
        cmdDeviceMidi->setEnabled(false);
        lblDuration->show();
        lblDurationValue->setText("");
        lblDurationValue->show();
        lbltimerun->show();
        lblTotalTrack->hide();
        lbltrackno->hide();
        lblvolume->hide();
        // The track list is shown here but stays disabled by the steps at the top. CD_ShowVolume
        // refreshes the bar once it is visible.
        if (state.IsCD) {
            lblTotalTrack->show();
            cboTrack->show();
            lblDurationValue->setText("");
            lblDurationValue->show();
            lbltimerun->show();
            lbltrackno->show();
            lblvolume->show();
            cmdVolInc->setText("+");
            cmdVolDec->setText("-");
            cmdVolInc->show();
            cmdVolDec->show();
            prgVolume->show();
            CD_ShowVolume();
        }
    }
}
