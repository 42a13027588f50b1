// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder for generated fixtures, removed with the test.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDir {
public:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace testsupport
