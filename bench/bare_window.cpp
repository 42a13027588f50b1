// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up: a bare Qt 6 Widgets window of the player's size,
// with a title and an empty menu bar, and nothing else.
// With the argument "stay" it stays open and reports nothing: the floor for memory and CPU.

#include "startup_probe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare Qt window");
    window.menuBar()->addMenu("&File");
    auto* client = new QWidget(&window);  // owned by the window
    client->setFixedSize(342, 239);
    window.setCentralWidget(client);
    std::unique_ptr<bench::StartupProbe> probe;
    if (argc < 2 || std::strcmp(argv[1], "stay") != 0) probe = std::make_unique<bench::StartupProbe>(window);
    window.show();
    return QApplication::exec();
}
