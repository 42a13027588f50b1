// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media control: a row of transport buttons over one open media device,
// driven by properties and command texts. It knows nothing of the window:
// its events leave as signals.

#include "platform/media/device/mci_device.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPushButton;

namespace platform {

class MediaControl : public QWidget {
    Q_OBJECT
public:
    enum class Button { Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject };
    static constexpr int ButtonCount = 9;
    static QString buttonName(Button button);

    explicit MediaControl(QWidget* parent = nullptr);
    ~MediaControl() override;

    // Properties written by the window.
    void setDeviceType(const QString& type) { deviceType_ = type; }
    QString DeviceType() const { return deviceType_; }
    void setFileName(const QString& name) { fileName_ = name; }
    QString FileName() const { return fileName_; }
    void setCommand(const QString& command);  // runs the command text
    void setNotify(bool notify) { notify_ = notify; }
    void setWait(bool wait) { wait_ = wait; }
    bool Notify() const { return notify_; }
    bool Wait() const { return wait_; }
    void setTo(std::int32_t to) { to_ = to; }
    std::int32_t To() const { return to_; }
    void setTimeFormat(int format);
    int TimeFormat() const { return timeFormat_; }
    void setTrack(std::int32_t track);
    std::int32_t Track() const;
    void setUpdateInterval(int ms);
    int UpdateInterval() const { return updateInterval_; }
    // For a listener whose read-out changes only when the position crosses offsetMs + k * stepMs:
    // while the device plays and the interval is shorter than the step, StatusUpdate comes just
    // after each crossing rather than every interval, so the read-out turns on time without
    // waking the window in between. After a command or news from the device the next one comes
    // within the interval, as before. A step of 0 (the default) times every update by the interval.
    void setUpdateStep(int stepMs, int offsetMs);
    void setAutoEnable(bool on);
    bool AutoEnable() const { return autoEnable_; }

    // Read-only properties; each raises DeviceNotOpen when nothing is open.
    MciMode Mode() const;
    std::int32_t Length() const;         // of the media, in the time format
    std::int32_t Position() const;       // in the time format
    std::int32_t Start() const;          // start of the media, in the time format
    std::int32_t Tracks() const;
    std::int32_t TrackLength() const;    // of Track
    std::int32_t TrackPosition() const;  // start of Track
    // The same in milliseconds, whatever the time format.
    std::int64_t PositionMs() const;
    std::int64_t LengthMs() const;
    std::int64_t TrackStartMs(int track) const;
    std::int64_t TrackLengthMs(int track) const;
    // The track (from 1) that holds a position.
    int TrackAtMs(std::int64_t ms) const;
    // What the media says of itself (track 0: the whole disc); empty when nothing is open.
    MediaText Text(int track) const;

    // Moves to `ms` as Back and Step do: kept within the media, playing goes on from there.
    void moveTo(std::int64_t ms);

    // Presses a button as a user would: its event first, then, unless
    // cancelled, the control's own action and its completed event.
    void press(Button button);
    QPushButton* button(Button button) const { return buttons_[static_cast<int>(button)]; }
    bool isOpen() const { return device_ != nullptr; }

signals:
    void PrevClick(bool& cancel);
    void NextClick(bool& cancel);
    void PlayClick(bool& cancel);
    void PauseClick(bool& cancel);
    void BackClick(bool& cancel);
    void StepClick(bool& cancel);
    void StopClick(bool& cancel);
    void RecordClick(bool& cancel);
    void EjectClick(bool& cancel);
    void PrevCompleted(int errorCode);
    void NextCompleted(int errorCode);
    void StatusUpdate();
    // A device failed on its own, or a button's own action failed.
    void Failure(int errorNumber);

private:
    MciDevice& device() const;
    void runCommand(const QString& command);
    void open();
    void close();
    void eject();
    void prev(bool byButton);
    void next();
    void stepBy(std::int64_t ms);
    void seekKeepingPlay(std::int64_t ms);
    void emitClick(Button button, bool& cancel);
    void ownAction(Button button);
    void onDeviceEvent(unsigned generation, DeviceEvent event, int errorNumber);
    void followDevice();
    void refreshButtons();
    bool aimedAtPosition() const;
    void scheduleUpdate(bool soon);
    void onUpdateTimer();
    std::int32_t toFormat(std::int64_t ms) const;
    std::int32_t durationToFormat(std::int64_t ms) const;
    std::int64_t fromFormat(std::int32_t value) const;

    std::unique_ptr<MciDevice> device_;
    unsigned generation_ = 0;
    std::vector<std::int64_t> trackStarts_;
    QString deviceType_;
    QString fileName_;
    bool notify_ = false;
    bool wait_ = false;
    bool autoEnable_ = true;
    std::int32_t to_ = 0;
    int timeFormat_ = 0;
    std::int32_t track_ = 1;
    int updateInterval_ = 0;
    int updateStepMs_ = 0;
    int updateOffsetMs_ = 0;
    bool updateAimed_ = false;  // the timer is set for the next crossing, not the interval
    QTimer updateTimer_;
    QElapsedTimer lastPrevPress_;
    std::array<QPushButton*, ButtonCount> buttons_{};
};

}  // namespace platform
