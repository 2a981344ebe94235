#pragma once
// The application object of a command-line tool of the kit (korvane-convert, korvane-results). A tool
// says everything itself, on stderr and naming the file; Qt's own notes (a missing runtime folder,
// font warnings) would only stand among them, so only its errors are passed on, under the tool's
// name. A PDF is laid out with Qt's fonts, which need a GUI application; a tool never shows a
// window, so when any argument names a .pdf it runs offscreen, never needing a display.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <memory>

[[nodiscard]] std::unique_ptr<QCoreApplication> toolApplication(int& argc, char** argv, const QString& name,
                                                                const QString& version);

// Parses the application's arguments; --help and --version print and end the program. False, after
// saying what is wrong under the tool's name, on a usage error.
[[nodiscard]] bool parseToolArguments(QCommandLineParser& parser);
