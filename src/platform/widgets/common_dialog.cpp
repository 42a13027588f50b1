// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/common_dialog.h"

#include "platform/runtime/numbered_error.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <utility>

namespace platform {

namespace {
// Function-local statics, created on first use and kept for the whole run.
CommonDialog::Answerer& answerer()
{
    static CommonDialog::Answerer a;
    return a;
}

std::optional<QString>& nextAnswer()
{
    static std::optional<QString> a;
    return a;
}

std::optional<QString> askUser(const CommonDialog& dialog)
{
    // The real dialog, shown only when neither a queued answer nor an answerer is set.
    QFileDialog box(QApplication::activeWindow(), dialog.DialogTitle, CommonDialog::startFolder());
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = dialog.nameFilters();
    box.setNameFilters(filters);
    // FilterIndex counts from 1, and a value outside the list keeps the dialog's default filter.
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    // Cancel, or an accept with no file, counts as no answer.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return box.selectedFiles().first();
}
}  // namespace

QString CommonDialog::startFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The Music folder is used only if it exists, otherwise the home folder.
    if (!music.isEmpty() && QDir(music).exists()) return music;
    return QDir::homePath();
}

QStringList CommonDialog::nameFilters() const
{
    QStringList result;
    const QStringList parts = Filter.split('|');
    // Takes the parts in pairs and drops a lone last part: "Wave|*.wav;*.wv" gives "Wave (*.wav
    // *.wv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        result << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return result;
}

void CommonDialog::ShowOpen()
{
    std::optional<QString> chosen;
    // A queued answer comes before the answerer and the real dialog, and std::exchange empties it
    // so it is used once.
    if (nextAnswer())
        chosen = std::exchange(nextAnswer(), std::nullopt);
    else
        chosen = answerer() ? answerer()(*this) : askUser(*this);
    if (chosen) {
        filename = *chosen;
        return;
    }
    // On cancel, filename keeps its old value; an error is raised only when CancelError is set.
    if (CancelError) throw NumberedError(err::DialogCancelled);
}

void CommonDialog::setOpenFileAnswerer(Answerer a) { answerer() = std::move(a); }

void CommonDialog::answerNextOpen(const QString& fileName) { nextAnswer() = fileName; }

void CommonDialog::forgetNextAnswer() { nextAnswer().reset(); }

}  // namespace platform
