// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open-file dialog, with the members the window uses. Tests can answer it
// without a modal loop through setOpenFileAnswerer; a file opened from outside the
// window (command line, drop, the desktop's player controls) answers it once.

#include <QString>

#include <functional>
#include <optional>

namespace platform {

class CommonDialog {
public:
    bool CancelError = false;  // true: cancelling raises error 32755
    QString DialogTitle;
    QString Filter;  // pairs of description and pattern separated by "|"
    int FilterIndex = 1;
    int Flags = 0;
    QString filename;

    // Shows the modal open dialog; sets `filename` on OK.
    void ShowOpen();

    // The folder the dialog starts in: the user's Music folder, else home.
    static QString startFolder();

    // The dialog's name filters built from `Filter`, e.g. "(*.wav) (*.wav)".
    QStringList nameFilters() const;

    // Answers dialogs in place of the user: return a file name, or nothing to cancel.
    using Answerer = std::function<std::optional<QString>(const CommonDialog&)>;
    static void setOpenFileAnswerer(Answerer answerer);

    // The next dialog that opens is answered with `fileName` and not shown; later ones ask again.
    static void answerNextOpen(const QString& fileName);
    // Drops an answer that no dialog took.
    static void forgetNextAnswer();
};

}  // namespace platform
