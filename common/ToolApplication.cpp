#include "ToolApplication.h"

#include "RecordFile.h"
#include "Translations.h"

#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString& toolName() {
    static QString name;
    return name;
}

void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        say(message, 0);
}

class Tool {
    Q_DECLARE_TR_FUNCTIONS(Tool)
};

// The command-line parser's own words, translated with the tools' own: a tool's help and usage errors
// are then whole in Russian also where Qt's translations (qt6-translations-l10n) are not installed.
[[maybe_unused]] constexpr const char* ParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "[options]"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
};

} // namespace

void speakTheUsersLanguage(QCoreApplication& app) {
    const QLocale locale = QLocale::system();
    loadQtTranslations(app, locale);
    loadToolTranslations(app, locale,
                         QCoreApplication::applicationDirPath() + QStringLiteral("/" KIT_TRANSLATIONS_FROM_BIN));
}

int say(const QString& message, int status) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(toolName()), qPrintable(message));
    return status;
}

QString systemErrorText(int error) {
    const FileCause cause = fileCauseOf(error);
    const char* name = error != 0 && cause == FileCause::Other ? ::strerrorname_np(error) : nullptr;
    return name ? QStringLiteral("%1 (%2)").arg(fileCauseText(cause), QLatin1String(name)) : fileCauseText(cause);
}

QString unsavedText(const SaveResult& saved) {
    if (saved.error == FileError::Damaged)
        return Tool::tr("cannot be written (%1), and its old content could not be put back: the file is damaged; "
                        "restore it from a copy")
            .arg(fileCauseText(saved.cause));
    return Tool::tr("cannot be written (%1); nothing was changed").arg(fileCauseText(saved.cause));
}

bool parseToolArguments(QCommandLineParser& parser) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, Tool::tr("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     Tool::tr("Show the version and exit."));
    parser.addOptions({help, version});
    if (!parser.parse(QCoreApplication::arguments())) {
        say(Tool::tr("%1 (see --help)").arg(parser.errorText()), 0);
        return false;
    }
    // The usage line names the tool as it is called from the PATH, not by the path it was started from.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        const QString started = QCoreApplication::arguments().constFirst();
        const qsizetype at = text.indexOf(started);
        if (at >= 0 && at < text.indexOf(QLatin1Char('\n')))
            text.replace(at, started.size(), toolName());
        std::fputs(qPrintable(text), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(toolName()), qPrintable(QCoreApplication::applicationVersion()));
        std::exit(0);
    }
    return true;
}

std::unique_ptr<QCoreApplication> toolApplication(int& argc, char** argv, const QString& name, const QString& version,
                                                  ToolDisplay display) {
    toolName() = name;
    qInstallMessageHandler(quietQt);
    bool pdf = false;
    for (int i = 1; i < argc && display == ToolDisplay::OffscreenForPdf; ++i)
        pdf = pdf || QString::fromLocal8Bit(argv[i]).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (pdf)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        pdf ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    speakTheUsersLanguage(*app);
    return app;
}
