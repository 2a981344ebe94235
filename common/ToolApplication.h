#pragma once
// The application object of a command-line tool of the kit (korvane-convert, korvane-results,
// korvane-take). A tool speaks the user's language: its messages are English in the code and
// translated for a Russian locale, with Qt's own. A tool says everything itself, on stderr and naming
// the file; Qt's own notes (a missing runtime folder, font warnings) would only stand among them, so
// only its errors are passed on, under the tool's name. A PDF is laid out with Qt's fonts, which need
// a GUI application; such a tool never shows a window, so when any argument names a .pdf it runs
// offscreen, never needing a display.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <memory>

struct SaveResult;

enum class ToolDisplay {
    OffscreenForPdf, // korvane-convert, korvane-results: a GUI application, offscreen, when a .pdf is named
    OwnWindows,      // korvane-take: a core application, turned into one with windows when it needs them
};

[[nodiscard]] std::unique_ptr<QCoreApplication> toolApplication(int& argc, char** argv, const QString& name,
                                                                const QString& version,
                                                                ToolDisplay display = ToolDisplay::OffscreenForPdf);

// Installs the tools' and Qt's translations for the system's locale into `app`: toolApplication does,
// and a tool that replaces its application object with one that shows windows does again.
void speakTheUsersLanguage(QCoreApplication& app);

// Says `message` on stderr under the tool's name, as one line, and gives back `status` to end with.
int say(const QString& message, int status);

// Why a system call failed (its errno), in the user's language: the file layer's words for the cause,
// and for a cause it has none for, the error's own name (ENAMETOOLONG) for whoever looks after the
// computer. The system's own text is not used: it is in the system's language, not the user's.
[[nodiscard]] QString systemErrorText(int error);

// What became of a file a failed save meant to replace ("cannot be written (why); nothing was
// changed"), to follow its name: that nothing was changed only when it is byte for byte as it was,
// and that it is damaged when its old content could not be put back.
[[nodiscard]] QString unsavedText(const SaveResult& saved);

// Adds -h, --help and -v, --version (Qt's own help option would offer its own options too, which no
// tool takes), then parses the application's arguments; --help and --version print and end the
// program. False, after saying what is wrong under the tool's name, on a usage error.
[[nodiscard]] bool parseToolArguments(QCommandLineParser& parser);
