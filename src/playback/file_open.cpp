// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing a wave or MIDI file and opening it.

#include "window/cdplayer.h"

#include "platform/media/device/time_format.h"
#include "platform/runtime/error_modes.h"
#include "platform/runtime/numbered_error.h"

#include <QLabel>
#include <QLineEdit>

using platform::False16;
using platform::True16;

// Each device button leaves exactly one of the three device flags set, and it writes the label
// text before opening because FILE_Open reads "WaveAudio" from the label to choose the dialog's
// title, its filter and the media device type.
void cdplayer::cmdDeviceWave_Click()
{
    state.IsCD = False16;
    state.IsWave = True16;
    state.IsMidi = False16;
    lblDevice->setText("WaveAudio");
    FILE_Open();
}

// Same as the wave button, with "Sequencer" as the label text that FILE_Open turns into the MIDI
// filter and device type.
void cdplayer::cmdDeviceMidi_Click()
{
    state.IsCD = False16;
    state.IsWave = False16;
    state.IsMidi = True16;
    lblDevice->setText("Sequencer");
    FILE_Open();
}

void cdplayer::FILE_Open()
{
    bool opened = false;
    // Any error raised in the first lambda jumps to the second; `opened` turns true only after
    // every open step has run, so on a cancel or a failure the duration read-out below is skipped.
    platform::OnErrorGoTo(
        [&] {
            Bool16 full = False16;
            ResetPanel(full);
            MMControl1->setUpdateInterval(0);
            platform::CommonDialog& dialog = *state.OpenDialog;
            // With CancelError set, cancelling the dialog raises an error; the handler recognises
            // it as DialogCancelled and shows no message for it.
            dialog.CancelError = true;
            if (lblDevice->text() == "WaveAudio") {
                dialog.DialogTitle = "WaveAudio";
                dialog.Filter = "(*.wav)|*.wav";
            } else if (lblDevice->text() == "Sequencer") {
                dialog.DialogTitle = "Sequencer";
                dialog.Filter = "(*.mid)|*.mid";
            }
            dialog.FilterIndex = 1;
            dialog.Flags = 0;
            dialog.filename = "";
            dialog.Flags = 0;
            dialog.ShowOpen();
            // The label is upper-cased here, so the checks that follow compare against upper case;
            // the device buttons write mixed case again before their next FILE_Open call, so the
            // check at the top still matches.
            lblDevice->setText(lblDevice->text().toUpper());
            if (lblDevice->text() == "WAVEAUDIO") MMControl1->setDeviceType("WaveAudio");
            if (lblDevice->text() == "SEQUENCER") MMControl1->setDeviceType("Sequencer");
            MMControl1->setFileName(dialog.filename);
            MMControl1->setCommand("Open");
            MMControl1->setUpdateInterval(1000);
            // Milliseconds make Length() below and Position() in FILE_ShowPosition come back in
            // the unit FormatTime expects.
            MMControl1->setTimeFormat(platform::TimeFormatMilliseconds);
            opened = true;
        },
        [&] {
            Bool16 full = True16;
            ResetPanel(full);
            // A cancelled or failed open leaves no device active, so Stop does nothing afterwards.
            state.IsCD = False16;
            state.IsWave = False16;
            state.IsMidi = False16;
            if (platform::currentErrorNumber() != platform::err::DialogCancelled) ShowMciError();
        });
    if (!opened) return;
    lblDurationValue->setText(FormatTime(MMControl1->Length()));
    // The four leading spaces match FILE_ShowPosition's prefix, so the text does not shift when
    // ticking starts.
    txtTimeRun->setText("    " + QStringLiteral("00:00"));
    txtTimeRun->show();
}
