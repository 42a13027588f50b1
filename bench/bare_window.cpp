// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up: a bare Qt 6 Widgets window of the player's size,
// with a title and an empty menu bar, and nothing else.

#include "startup_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare Qt window");
    window.menuBar()->addMenu("&File");
    auto* client = new QWidget(&window);  // owned by the window
    client->setFixedSize(342, 239);
    window.setCentralWidget(client);
    bench::StartupProbe probe(window);
    window.show();
    return QApplication::exec();
}
