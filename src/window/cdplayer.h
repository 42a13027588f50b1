// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's one window: its controls, its state record and every handler
// and procedure of the program. Handlers are defined in the room of their
// subsystem: window/, playback/, volume/.

#include "platform/media/media_control.h"
#include "platform/runtime/runtime.h"
#include "platform/sound/mixer.h"
#include "platform/widgets/common_dialog.h"
#include "platform/widgets/progress_bar.h"

#include <QMainWindow>

#include <cstdint>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

using platform::Bool16;

// The whole state of the player, owned by the window.
struct PlayerState {
    // Form_Load clears all three flags. ResetPanel reads only IsCD: when the panel is set up for
    // an opened device, the track list, the volume label, the +/- buttons and the volume bar are
    // shown only if IsCD is set.
    Bool16 IsCD = platform::False16;
    Bool16 IsWave = platform::False16;
    Bool16 IsMidi = platform::False16;
    std::int16_t TrackCount = 0;
    std::int16_t CurrentTrack = 0;
    // Form_Load sets this to 50000 and writes it to the mixer at once, while prgVolume's maximum
    // is set to 2000.0, so the bar's scale is not the scale of this value.
    std::int32_t CdVolume = 0;
    // The handle and control that MIXER_SetVolume and MIXER_GetVolume receive. Form_Load passes
    // them exactly as they stand when it runs.
    platform::HMIXER hMixer = 0;
    platform::MIXERCONTROL VolumeControl{};
    std::int32_t MixerResult = 0;
    std::uint32_t hWaveOut = 0;
    std::int32_t WaveVolume = 0;
    std::int32_t WaveWork = 0;
    std::int16_t WaveLeft = 0;
    std::int16_t WaveRight = 0;
    double LeftValue = 0.0;
    double RightValue = 0.0;
    QString WaveLevel;
    // Form_Load points this at the window's own CommonDialog1, so it does not own the dialog and
    // is valid only while the window lives.
    platform::CommonDialog* OpenDialog = nullptr;
};

// Controls and state are public. The tests read state, lblDevice, MMControl1 and the labels
// directly, and they call ResetPanel themselves.
class cdplayer : public QMainWindow {
    Q_OBJECT
public:
    explicit cdplayer(QWidget* parent = nullptr);
    ~cdplayer() override;

    PlayerState state;

    // Controls, named as the window's design names them.
    QGroupBox* Frame1 = nullptr;
    QLabel* lblDevice = nullptr;
    QPushButton* cmdDeviceCDPlayer = nullptr;
    QPushButton* cmdDeviceWave = nullptr;
    QPushButton* cmdDeviceMidi = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdExit = nullptr;
    platform::MediaControl* MMControl1 = nullptr;
    QPushButton* cmdcdLoad = nullptr;
    // CommonDialog1 is held by value, unlike the other controls, which are pointers.
    // state.OpenDialog stores its address.
    platform::CommonDialog CommonDialog1;
    QGroupBox* Frame2 = nullptr;
    QLabel* lblDuration = nullptr;
    QLabel* lblDurationValue = nullptr;
    QLabel* lbltimerun = nullptr;
    QLineEdit* txtTimeRun = nullptr;
    QLabel* lbltrackno = nullptr;
    QComboBox* cboTrack = nullptr;
    QLabel* lblTotalTrack = nullptr;
    QLabel* lblvolume = nullptr;
    platform::ProgressBar* prgVolume = nullptr;
    QPushButton* cmdVolDec = nullptr;
    QPushButton* cmdVolInc = nullptr;
    QMenu* file = nullptr;
    QAction* exit = nullptr;
    QMenu* help = nullptr;
    QAction* About = nullptr;

    // Start-up and panel (window/).
    void Form_Load();
    // With full true the panel returns to idle and the device buttons are enabled. With full false
    // it is laid out for a device that has just been opened. Both modes first close the media
    // control.
    void ResetPanel(Bool16& full);

    // Closing and About (window/).
    void Form_QueryUnload(Bool16& Cancel, int UnloadMode);
    void cmdExit_Click();
    void exit_Click();
    void About_Click();
    static QString AboutText();

    // Time text, error messages, read-outs (playback/).
    static QString FormatTime(std::int32_t ms);
    static QString MciErrorText(int number);
    void ShowMciError();
    void CD_ShowTrackInfo();
    void CD_ShowPosition();
    void FILE_ShowPosition();

    // CD loading and track choice (playback/).
    void cmdDeviceCDPlayer_Click();
    void CD_Prepare();
    void cmdCDLoad_Click();
    void mmControl1_PrevClick(Bool16& Cancel);
    void cbotrack_click();

    // Files (playback/).
    void cmdDeviceWave_Click();
    void cmdDeviceMidi_Click();
    void FILE_Open();

    // Transport events (playback/).
    void mmControl1_PlayClick(Bool16& Cancel);
    void mmControl1_PauseClick(Bool16& Cancel);
    void mmControl1_StopClick(Bool16& Cancel);
    void cmdStop_Click();
    void mmControl1_EjectClick(Bool16& Cancel);
    void mmControl1_NextCompleted(std::int32_t ErrorCode);
    void mmControl1_PrevCompleted(std::int32_t ErrorCode);
    void MMControl1_StatusUpdate();
    void mmControl1_Failure(int errorNumber);

    // Volume (volume/).
    Bool16 MIXER_Open();
    Bool16 MIXER_GetControl(platform::HMIXER hMixer, std::uint32_t componentType, std::uint32_t controlType,
                            platform::MIXERCONTROL& control);
    Bool16 MIXER_SetVolume(platform::HMIXER hMixer, const platform::MIXERCONTROL& control, std::int32_t value);
    Bool16 MIXER_GetVolume(platform::HMIXER hMixer, const platform::MIXERCONTROL& control, std::int32_t& value);
    void MIXER_Close();
    void CD_VolumeUp();
    void CD_VolumeDown();
    void CD_ShowVolume();
    void cmdVolInc_Click();
    void cmdVolDec_Click();
    Bool16 WAVE_GetVolume();
    void WAVE_VolumeUp();
    void WAVE_VolumeDown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    // Shared by Form_Query_Unload and cmdExit_Click. exit_Click does not call it.
    void DeviceShutdown();
    void ShowTrackInList(int track);
    void WaveStepBy(int step);
    bool placedAtCorner_ = false;
    bool loading_ = false;
};
