#include "ToolApplication.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

QString& toolName() {
    static QString name;
    return name;
}

void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s: %s\n", qPrintable(toolName()), qPrintable(message));
}

} // namespace

bool parseToolArguments(QCommandLineParser& parser) {
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s (see --help)\n", qPrintable(toolName()), qPrintable(parser.errorText()));
        return false;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    return true;
}

std::unique_ptr<QCoreApplication> toolApplication(int& argc, char** argv, const QString& name, const QString& version) {
    toolName() = name;
    qInstallMessageHandler(quietQt);
    bool pdf = false;
    for (int i = 1; i < argc; ++i)
        pdf = pdf || QString::fromLocal8Bit(argv[i]).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (pdf)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        pdf ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    return app;
}
